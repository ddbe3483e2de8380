// The line chart: up to four curves over one x range with optional shading bands by a category
// text, a robust (or logarithmic) y range, and the user's point as a labelled marker.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/figures/svg.h"

namespace ov::figures {

struct LineSeries {
  std::string label;
  std::vector<PlotPoint> points;  // x increasing
};

struct ShadePoint {
  double x = 0;
  std::optional<std::string> text;
};

struct LineChartArgs {
  std::span<const LineSeries> series;
  std::span<const ShadePoint> shade;
  std::string_view x_label;
  double x_lo = 0;
  double x_hi = 1;
  std::string_view y_label;
  std::optional<std::pair<double, double>> marker;
  std::string_view marker_label;
  std::string_view heading;
  bool pad = false;
  bool log_x = false;
};

// The SVG body; the clip path's id is the placeholder CLIPID that wrap_svg replaces.
std::string line_chart(const LineChartArgs& args);

}  // namespace ov::figures
