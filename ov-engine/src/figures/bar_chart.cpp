// Bar positions, scale and thinning rules of the one bar-chart primitive.
#include "ov/figures/bar_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ov/figures/labels.h"
#include "ov/figures/svg.h"

namespace ov::figures {
namespace {

// Series g takes class g % 4, so a fifth series repeats the first series' class and its legend
// swatch.
constexpr std::string_view BAR_CLASSES[] = {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"};
// Value labels are written only while the bar count, series times categories, stays at or below
// this; for example 2 series over 8 categories still get labels, 2 over 9 do not.
constexpr size_t VALUE_LABEL_BARS = 16;
// Category labels are thinned so that roughly this many show at most.
constexpr size_t CATEGORY_LABELS = 14;

}  // namespace

std::string bar_chart(std::span<const std::string> labels, std::span<const BarSeries> series,
                      std::span<const size_t> highlighted, std::string_view x_label, std::string_view y_label,
                      std::string_view heading) {
  // The scan below counts a present NaN as a value for `any` but keeps NaN out of the range, while
  // infinite values do enter mn and mx.
  const size_t n = labels.size();
  double mn = std::numeric_limits<double>::infinity(), mx = -mn;
  bool any = false;
  for (const BarSeries& s : series)
    for (const std::optional<double>& v : s.values)
      if (v) {
        any = true;
        if (!std::isnan(*v)) {
          mn = std::min(mn, *v);
          mx = std::max(mx, *v);
        }
      }
  // A missing value (an empty optional) is skipped, so a chart whose values are all missing yields
  // the empty string.
  if (n == 0 || !any) return std::string();
  // mn can exceed mx here only when every present value is NaN, and the range then collapses to
  // 0..0 to be padded below.
  if (mn > mx) mn = mx = 0;  // only NaN values

  // A logarithmic scale is chosen only when every value is positive and the largest is over 10000
  // times the smallest; values 2 and 50000 give ratio 25000, so the range becomes about 1.54 to
  // 65000.
  bool log = mn > 0 && mx / mn > 10000;
  double low, high;
  if (log) {
    low = mn / 1.3;
    high = mx * 1.3;
  } else {
    // The linear range always takes in zero; when t equals u (all values zero) it is padded by 1
    // on each side, giving -1..1.
    double t = std::max(mx, 0.0), u = std::min(mn, 0.0);
    if (!(t > u && std::isfinite(t - u))) {
      const double pad = u == 0 ? 1 : std::fabs(u) * 0.1;
      t += pad;
      u -= pad;
    }
    // A 6% margin goes on each side; values 0..50 give m = 3 and a range of -3..53.
    const double m = 0.06 * (t - u);
    low = u - m;
    high = t + m;
  }
  const Axis ya = Axis::y(low, high, log);
  std::string out;
  // The reservation only estimates the output size per bar; the string still grows as needed.
  out.reserve(2048 + 160 * n * std::max<size_t>(series.size(), 1));
  draw_axes(out, std::nullopt, ya, x_label, y_label, heading);

  // Each category owns an equal slot of the 408-pixel plot width; 4 categories give 102 pixels
  // each.
  const double band = 408.0 / static_cast<double>(n);
  const size_t k = std::max<size_t>(series.size(), 1);
  // The bars of one category share 78% of its slot, each at most 60 pixels; 4 categories and 2
  // series give 0.78 * 102 / 2 = 39.78.
  const double w = std::min(0.78 * band / static_cast<double>(k), 60.0);
  auto pixel = [&](double v) { return ya.map(v); };
  // A log scale has no zero, so its bars grow from the plot bottom; linear bars grow from the
  // pixel of zero.
  const double baseline = log ? PLOT_BOTTOM : pixel(0);
  // step is n / 14 rounded up; 30 categories give step 3, labelling categories 0, 3, 6 and so on.
  const size_t step = std::max<size_t>((n + CATEGORY_LABELS - 1) / CATEGORY_LABELS, 1);
  const size_t label_chars = n < 9 ? 12 : 6;
  const bool value_labels = k * n <= VALUE_LABEL_BARS;

  for (size_t i = 0; i < n; ++i) {
    const double xi = (static_cast<double>(i) + 0.5) * band + PLOT_LEFT;
    for (size_t g = 0; g < series.size(); ++g) {
      // A series shorter than the labels, or with a missing value, leaves an empty gap, but its
      // slot in the group stays reserved.
      if (i >= series[g].values.size() || !series[g].values[i]) continue;
      const double v = *series[g].values[i];
      // The group of k bars is centred on the category centre; with k = 2 and w = 39.78 the bars
      // start at xi - 39.78 and at xi.
      const double x = xi - static_cast<double>(k) * w / 2 + static_cast<double>(g) * w;
      const double p = pixel(v);
      // An SVG rect extends downward from y, so the smaller of the two coordinates is its top on
      // either side of the baseline.
      const double top = std::min(p, baseline);
      // A floor of half a pixel keeps a bar for a value at the baseline visible.
      const double height = std::max(std::fabs(p - baseline), 0.5);
      const double width = std::max(w - 1, 1.0);
      std::string_view cls = BAR_CLASSES[g % 4];
      // Highlighting applies only to a single series; highlighted categories keep the first class
      // and all others take ovp-b4, while with several series `highlighted` is ignored.
      if (series.size() == 1 && !highlighted.empty())
        cls = std::find(highlighted.begin(), highlighted.end(), i) != highlighted.end() ? "ovp-b" : "ovp-b4";
      out += "<rect class=\"";
      out += cls;
      out += "\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(top) + "\" width=\"" + fixed1(width) + "\" height=\"" +
             fixed1(height) + "\"/>";
      if (value_labels) {
        // On a linear scale a negative bar is labelled 13 pixels below its lower end, any other
        // bar 4 pixels above its top, and neither label goes above y = 55.
        const double y = !log && v < 0 ? std::max(top + height + 13, 55.0) : std::max(top - 4, 55.0);
        out += "<text class=\"ovp-bt\" x=\"" + fixed1(x + w / 2) + "\" y=\"" + fixed1(y) +
               "\" text-anchor=\"middle\">" + xml_escape(figure_number(v)) + "</text>";
      }
    }
    if (i % step == 0)
      out += "<text class=\"ovp-t\" x=\"" + fixed1(xi) + "\" y=\"298\" text-anchor=\"middle\">" +
             xml_escape(shorten_label(labels[i], label_chars)) + "</text>";
  }
  // A legend is drawn only for two or more series.
  if (series.size() >= 2) {
    std::vector<LegendEntry> entries;
    for (size_t g = 0; g < series.size(); ++g) entries.push_back({series[g].name, BAR_CLASSES[g % 4]});
    draw_legend(out, entries);
  }
  return out;
}

std::string bar_chart_one(std::span<const std::string> labels, const BarSeries& series,
                          std::span<const size_t> highlighted, std::string_view x_label, std::string_view y_label,
                          std::string_view heading) {
  // The single series is viewed as a span of length one over the caller's object.
  return bar_chart(labels, std::span<const BarSeries>(&series, 1), highlighted, x_label, y_label, heading);
}

}  // namespace ov::figures
