// The line chart's ranges, bands, curves, dots, legend and marker, in painting order.
#include "ov/figures/line_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ov/figures/labels.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

// Styles are picked by series index mod 4, so a fifth curve reuses the first curve's classes.
constexpr std::string_view CURVE_CLASSES[] = {"ovp-c", "ovp-c2", "ovp-c3", "ovp-c4"};
constexpr std::string_view DOT_CLASSES[] = {"ovp-d", "ovp-d2", "ovp-d3", "ovp-d4"};
constexpr std::string_view SWATCH_CLASSES[] = {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"};
constexpr std::string_view SHADE_CLASSES[] = {"ovp-s", "ovp-s2", "ovp-s3", "ovp-s4"};
// Dots are drawn only for series with at most 12 present points or when padding is on, and only
// over the first 64 present points.
constexpr size_t DOTTED_SERIES_POINTS = 12;
constexpr size_t MAX_DOTS = 64;
constexpr size_t BAND_LEGEND_ROWS = 4;
constexpr size_t BAND_LABEL_CHARS = 40;
constexpr size_t MARKER_LABEL_CHARS = 40;
constexpr double MARGIN = 0.06;

// Widens an empty, reversed or NaN range or an overflowing span: d is 1 at zero, else a tenth of
// |lo|, so 50..50 becomes 45..55 and 0..0 becomes -1..1.
void widen_degenerate(double& lo, double& hi) {
  if (!(lo < hi) || !std::isfinite(hi - lo)) {
    const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
  }
}

// Six percent of the span on each side: 0..100 becomes -6..106.
void add_margin(double& lo, double& hi) {
  const double m = MARGIN * (hi - lo);
  lo -= m;
  hi += m;
}

Axis x_axis_of(const LineChartArgs& a) {
  // A log axis needs a positive range of nonzero width, so a degenerate range is always linear and
  // its log padding is a factor of 1.3.
  const bool log = a.log_x && 0 < a.x_lo && a.x_lo < a.x_hi;
  const bool margin = a.x_lo == a.x_hi || a.pad;
  double lo = a.x_lo, hi = a.x_hi;
  if (log) {
    if (margin) {
      lo /= 1.3;
      hi *= 1.3;
    }
  } else {
    widen_degenerate(lo, hi);
    if (margin) add_margin(lo, hi);
  }
  return Axis::x(lo, hi, log);
}

Axis y_axis_of(std::vector<double> ys, const std::optional<std::pair<double, double>>& marker) {
  // Missing answers arrive as NaN and are dropped; with none left the range is built from 0 alone.
  std::erase_if(ys, [](double v) { return std::isnan(v); });
  if (ys.empty()) ys.push_back(0);
  const auto [min_it, max_it] = std::minmax_element(ys.begin(), ys.end());
  const double mn = *min_it, mx = *max_it;
  // Positive values over three decades apart go on a log axis padded by 1.3: 0.5..2000 gives
  // 0.385..2600.
  if (mx / mn > 1000 && mn > 0) return Axis::y(mn / 1.3, (mx > mn ? mx : 10 * mn) * 1.3, true);
  double lo = mn, hi = mx;
  // With ten or more values outliers are cut: for 1..10 plus 1000, p10 is 2, p90 is 10, and 999
  // exceeds 8 × 8, so the range becomes 1..18, never past the true extremes.
  if (ys.size() >= 10) {
    std::vector<double> sorted = ys;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double p10 = sorted[n / 10], p90 = sorted[9 * n / 10];
    const double spread = p90 - p10;
    if (p90 > p10 && mx - mn > 8 * spread) {
      lo = std::max(mn, p10 - spread);
      hi = std::min(mx, p90 + spread);
      // The clipped range is widened to include the marker so the user's point stays visible.
      if (marker && !std::isnan(marker->second)) {
        lo = std::min(lo, marker->second);
        hi = std::max(hi, marker->second);
      }
    }
  }
  widen_degenerate(lo, hi);
  add_margin(lo, hi);
  return Axis::y(lo, hi, false);
}

void draw_bands(std::string& out, std::span<const ShadePoint> shade, const Axis& xa) {
  std::vector<std::string> distinct;
  auto class_of = [&](const std::string& t) {
    auto it = std::find(distinct.begin(), distinct.end(), t);
    size_t index = static_cast<size_t>(it - distinct.begin());
    if (it == distinct.end()) distinct.push_back(t);
    return SHADE_CLASSES[index % 4];
  };
  const size_t n = shade.size();
  // Consecutive points with equal text form one band; points without text leave a gap.
  for (size_t i = 0; i < n;) {
    if (!shade[i].text) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < n && shade[j + 1].text == shade[i].text) ++j;
    // A band edge lies halfway to the neighbouring point, or at the point itself at either end,
    // then is clipped to the plot sides.
    const double start = i == 0 ? shade[i].x : (shade[i - 1].x + shade[i].x) / 2;
    const double end = j + 1 == n ? shade[j].x : (shade[j].x + shade[j + 1].x) / 2;
    const double left = std::max(xa.map(start), PLOT_LEFT);
    const double right = std::min(xa.map(end), PLOT_RIGHT);
    // Colours follow the order in which texts first appear; a band too narrow to draw still puts
    // its text in the legend.
    const std::string_view cls = class_of(*shade[i].text);
    if (right > left) {
      out += "<rect class=\"";
      out += cls;
      out += "\" x=\"" + fixed1(left) + "\" y=\"44\" width=\"" + fixed1(right - left) + "\" height=\"234\"/>";
    }
    i = j + 1;
  }
  if (distinct.empty()) return;
  const size_t rows = std::min(distinct.size(), BAND_LEGEND_ROWS);
  // At most four rows, stacked so the last sits at y 270: three rows sit at 238, 254 and 270.
  for (size_t r = 0; r < rows; ++r) {
    const double y = 270 - 16.0 * static_cast<double>(rows - 1) + 16.0 * static_cast<double>(r);
    out += "<rect class=\"";
    out += SHADE_CLASSES[r % 4];
    out += "\" x=\"104\" y=\"" + fixed1(y - 9) +
           "\" width=\"12\" height=\"10\"/><text class=\"ovp-lt\" x=\"120\" y=\"" + fixed1(y) + "\">" +
           xml_escape(shorten_label(distinct[r], BAND_LABEL_CHARS)) + "</text>";
  }
}

void draw_marker(std::string& out, std::pair<double, double> marker, std::string_view marker_label, const Axis& xa,
                 const Axis& ya) {
  const double mx = xa.map(marker.first), my = ya.map(marker.second);
  const std::string label = shorten_label(marker_label, MARKER_LABEL_CHARS);
  const double w = 9.0 * static_cast<double>(text::char_count(label));
  std::string_view anchor;
  double lx;
  // The label, about 9 units per character, goes right of the dot if it fits, else left, else
  // centred near x 300 and clamped inside the plot; the max keeps clamp's lower bound at or below
  // its upper.
  if (mx + 10 + w <= PLOT_RIGHT) {
    anchor = "start";
    lx = mx + 10;
  } else if (mx - 10 - w >= PLOT_LEFT) {
    anchor = "end";
    lx = mx - 10;
  } else {
    anchor = "middle";
    lx = std::clamp(300.0, PLOT_LEFT + w / 2, std::max(PLOT_RIGHT - w / 2, PLOT_LEFT + w / 2));
  }
  // Near the top the label sits below the dot, elsewhere above it.
  const double baseline = my < 74 ? my + 22 : my - 10;
  out += "<circle class=\"ovp-m\" cx=\"";
  append_fixed1(out, mx);
  out += "\" cy=\"";
  append_fixed1(out, my);
  out += "\" r=\"6\"/><text class=\"ovp-mt\" x=\"";
  append_fixed1(out, lx);
  out += "\" y=\"";
  append_fixed1(out, baseline);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\">";
  append_escaped(out, label);
  out += "</text>";
}

}  // namespace

std::string line_chart(const LineChartArgs& a) {
  std::vector<double> ys;
  {
    size_t n = a.marker ? 1 : 0;
    for (const LineSeries& s : a.series) n += s.points.size();
    ys.reserve(n);
  }
  for (const LineSeries& s : a.series)
    for (const PlotPoint& p : s.points)
      if (p.present) ys.push_back(p.y);
  if (a.marker) ys.push_back(a.marker->second);

  const Axis xa = x_axis_of(a);
  std::optional<Axis> ya;
  if (!ys.empty()) ya = y_axis_of(std::move(ys), a.marker);

  std::string out;
  out.reserve(4096);
  // Bands are painted first, so axes, curves and marker lie over them.
  if (!a.shade.empty()) draw_bands(out, a.shade, xa);
  draw_axes(out, xa, ya, a.x_label, a.y_label, a.heading);
  if (!ya) return out;

  // Curves and dots are clipped to the plot rectangle, since the robust y range may leave outliers
  // outside.
  out +=
      "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath><g "
      "clip-path=\"url(#CLIPID)\">";
  for (size_t i = 0; i < a.series.size(); ++i) {
    const LineSeries& s = a.series[i];
    const std::string d = path_data(s.points, xa, *ya);
    if (!d.empty()) {
      out += "<path class=\"";
      out += CURVE_CLASSES[i % 4];
      out += "\" d=\"";
      out += d;
      out += "\"/>";
    }
    const size_t present = static_cast<size_t>(
        std::count_if(s.points.begin(), s.points.end(), [](const PlotPoint& p) { return p.present; }));
    if (!(a.pad || present <= DOTTED_SERIES_POINTS)) continue;
    size_t considered = 0;
    for (const PlotPoint& p : s.points) {
      if (!p.present) continue;
      if (considered++ == MAX_DOTS) break;
      if (ya->log && p.y <= 0) continue;
      const double px = xa.map(p.x), py = ya->map(p.y);
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      out += "<circle class=\"";
      out += DOT_CLASSES[i % 4];
      out += "\" cx=\"";
      append_fixed1(out, px);
      out += "\" cy=\"";
      append_fixed1(out, py);
      out += "\" r=\"3\"/>";
    }
  }
  out += "</g>";
  if (a.series.size() >= 2) {
    std::vector<LegendEntry> entries;
    for (size_t i = 0; i < a.series.size(); ++i) entries.push_back({a.series[i].label, SWATCH_CLASSES[i % 4]});
    draw_legend(out, entries);
  }
  // The marker is painted last, on top; on a log axis a marker at or below zero is left out.
  if (a.marker && (!ya->log || a.marker->second > 0)) draw_marker(out, *a.marker, a.marker_label, xa, *ya);
  return out;
}

}  // namespace ov::figures
