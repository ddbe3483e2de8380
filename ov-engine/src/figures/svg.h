// The SVG document of every figure (520 by 340, one stylesheet) and the drawing primitives the
// figure kinds share: escaping, axes with their ticks, curve paths, legends and headings. All
// plots share one plot area: x from 96 to 504, y from 44 to 278.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ov/figures/records.h"

namespace ov::figures {

inline constexpr double PLOT_LEFT = 96;
inline constexpr double PLOT_RIGHT = 504;
inline constexpr double PLOT_TOP = 44;
inline constexpr double PLOT_BOTTOM = 278;
inline constexpr size_t MAX_FIGURES = 4;

// The one stylesheet, written into every document unchanged.
extern const std::string_view STYLESHEET;

struct Axis {
  double lo = 0;
  double hi = 1;
  double p0 = PLOT_LEFT;   // pixel of lo
  double p1 = PLOT_RIGHT;  // pixel of hi
  bool log = false;        // maps log10 of the value; lo must be positive

  static Axis x(double lo, double hi, bool log = false) { return {lo, hi, PLOT_LEFT, PLOT_RIGHT, log}; }
  static Axis y(double lo, double hi, bool log = false) { return {lo, hi, PLOT_BOTTOM, PLOT_TOP, log}; }
  double map(double v) const;
};

struct LegendEntry {
  std::string label;
  std::string_view css_class;  // e.g. "ovp-b2"
};

struct PlotPoint {
  bool present = false;
  double x = 0;
  double y = 0;
  static PlotPoint at(double x, double y) { return {true, x, y}; }
};

// A number in fixed notation with one decimal, as every coordinate is written.
std::string fixed1(double x);
void append_fixed1(std::string& out, double x);

std::string xml_escape(std::string_view text);
void append_escaped(std::string& out, std::string_view text);  // xml_escape(text) appended
std::vector<double> nice_ticks(const Axis& axis);
void draw_axes(std::string& out, const std::optional<Axis>& x_axis, const std::optional<Axis>& y_axis,
               std::string_view x_label, std::string_view y_label, std::string_view heading);
std::string path_data(std::span<const PlotPoint> points, const Axis& x_axis, const Axis& y_axis);
void draw_legend(std::string& out, std::span<const LegendEntry> entries);
void draw_heading(std::string& out, std::string_view text);
std::string shorten_tail(std::string_view text, size_t n);

// Whether an attribute of the body holds a number that is not finite ("nan", "inf", with or
// without a sign): a position that the sketch's scale could not place.
bool writes_non_finite(std::string_view body);

// Turns a sketch into figure n of this call (slug "{slug_base}-live-{n}") and appends it while
// fewer than 4 figures exist; true when it was appended. Without a sketch, or with one that
// writes a number that is not finite (a figure that would draw nothing where it claims
// values), nothing happens.
bool wrap_svg(std::string_view caption_suffix, std::string_view slug_base, std::vector<Figure>& figures,
              std::optional<FigureSketch> sketch);

}  // namespace ov::figures
