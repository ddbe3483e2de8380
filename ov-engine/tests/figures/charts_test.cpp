// The line chart's ranges, bands and marker, and the bar chart's scales, bars and thinning.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ov/figures/bar_chart.h"
#include "ov/figures/line_chart.h"

namespace ov::figures {
namespace {

// Counts overlapping matches, because each search restarts one character after the last hit: "aaa"
// holds "aa" twice.
size_t occurrences(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The tick labels under the plot, in order.
std::vector<std::string> x_ticks(const std::string& body) {
  std::vector<std::string> out;
  // Captures only labels drawn centred at y 298, the row under the plot, so y-axis labels and
  // legend texts never match. The static regex is compiled once and reused by every test.
  static const std::regex tick(R"(<text class="ovp-t" x="[^"]*" y="298" text-anchor="middle">([^<]*)</text>)");
  for (std::sregex_iterator it(body.begin(), body.end(), tick), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// Each (x, y) pair becomes one PlotPoint, kept in the given order.
LineSeries line(std::string label, std::vector<std::pair<double, double>> xy) {
  LineSeries s{std::move(label), {}};
  for (auto [x, y] : xy) s.points.push_back(PlotPoint::at(x, y));
  return s;
}

// With pad off, the axis starts exactly at x_lo, so the tick at 2 sits on the frame's left edge at
// x 96.
TEST(LineChart, KeepsTheXRangeUnlessPadded) {
  const std::vector<LineSeries> two = {line("a", {{2, 1}, {10, 2}}), line("b", {{2, 2}, {10, 3}})};
  LineChartArgs args;
  args.series = two;
  args.x_lo = 2;
  args.x_hi = 10;
  const std::string exact = line_chart(args);
  EXPECT_EQ(x_ticks(exact), (std::vector<std::string>{"2", "4", "6", "8", "10"}));
  // the first grid line stands on the frame's left edge
  EXPECT_NE(exact.find("<line class=\"ovp-g\" x1=\"96.0\" y1=\"44\""), std::string::npos);
  args.pad = true;  // 0.48 each side: from 1.52 to 10.48
  const std::string padded = line_chart(args);
  // The frame runs from 96 to 504 (408 wide, as the band test shows), so the tick at 2 lands at 96
  // + 408 × 0.48 / 8.96 = 117.9.
  EXPECT_NE(padded.find("<line class=\"ovp-g\" x1=\"117.9\" y1=\"44\""), std::string::npos);  // the tick at 2
  // The prefix also matches longer classes such as ovp-b2, so every legend swatch is counted
  // whatever its colour.
  EXPECT_EQ(occurrences(exact, "<rect class=\"ovp-b"), 2u);                                   // legend for two series
  // Both curves share a single clip-path reference, however many series there are.
  EXPECT_EQ(occurrences(exact, "clip-path=\"url(#CLIPID)\""), 1u);
}

TEST(LineChart, WidensADegenerateXRange) {
  // Both points share x 5, so neither the arguments nor the data give the axis any width.
  const std::vector<LineSeries> one = {line("a", {{5, 1}, {5, 2}})};
  LineChartArgs args;
  args.series = one;
  args.x_lo = 5;
  args.x_hi = 5;
  // 4.5 to 5.5, then 6 % more on each side: 4.44 to 5.56, ticks 4.6 to 5.4
  EXPECT_EQ(x_ticks(line_chart(args)), (std::vector<std::string>{"4.6", "4.8", "5", "5.2", "5.4"}));
}

TEST(LineChart, TrimsOutliersAndGoesLogarithmicOverThreeDecades) {
  std::vector<std::pair<double, double>> pts;
  // Nineteen points lie on y = x, and the last point is an outlier at y 1000.
  for (int i = 1; i <= 19; ++i) pts.push_back({i, i});
  pts.push_back({20, 1000});
  const std::vector<LineSeries> trimmed = {line("a", pts)};
  LineChartArgs args;
  args.series = trimmed;
  args.x_lo = 1;
  args.x_hi = 20;
  const std::string body = line_chart(args);
  // the range [1, 35] with 6 % margins: ticks 0 to 30 in tens, nothing near 1000
  EXPECT_NE(body.find(">30</text>"), std::string::npos);
  EXPECT_EQ(body.find(">40</text>"), std::string::npos);
  EXPECT_EQ(body.find(">1000</text>"), std::string::npos);
  EXPECT_EQ(occurrences(body, "<circle"), 0u);  // 20 points get no dots

  // The values 0.01 to 100 span four decades, which is more than three, so the y axis turns
  // logarithmic with a tick at each power of ten.
  const std::vector<LineSeries> wide = {line("a", {{1, 0.01}, {2, 100}})};
  args.series = wide;
  const std::string log = line_chart(args);
  for (std::string_view tick : {">0.01</text>", ">0.1</text>", ">1</text>", ">10</text>", ">100</text>"})
    EXPECT_NE(log.find(tick), std::string::npos) << tick;
}

TEST(LineChart, ShadesBandsByText) {
  // Consecutive points with the same text form one band: band A covers 1 to 2 and band B covers 3
  // to 4.
  const std::vector<ShadePoint> shade = {{1, "A"}, {2, "A"}, {3, "B"}, {4, "B"}};
  LineChartArgs args;
  args.shade = shade;
  args.x_lo = 1;
  args.x_hi = 4;
  const std::string body = line_chart(args);
  // The range 1 to 4 maps to 96 to 504, which is 136 per unit. Band A therefore ends at 300, which
  // is x 2.5, halfway between the last A point and the first B point. Bands alternate between
  // ovp-s and ovp-s2, fill the plot height from 44 to 278, and are followed by one legend swatch
  // per band.
  EXPECT_TRUE(
      body.starts_with("<rect class=\"ovp-s\" x=\"96.0\" y=\"44\" width=\"204.0\" height=\"234\"/>"
                       "<rect class=\"ovp-s2\" x=\"300.0\" y=\"44\" width=\"204.0\" height=\"234\"/>"
                       "<rect class=\"ovp-s\" x=\"104\" y=\"245.0\" width=\"12\" height=\"10\"/><text class=\"ovp-lt\" "
                       "x=\"120\" y=\"254.0\">A</text><rect class=\"ovp-s2\" x=\"104\" y=\"261.0\" width=\"12\" "
                       "height=\"10\"/><text class=\"ovp-lt\" x=\"120\" y=\"270.0\">B</text>"));
  EXPECT_EQ(body.find("clipPath"), std::string::npos);  // no y values: no curves
}

TEST(LineChart, PlacesTheMarkerLabel) {
  // The y values 0 to 100 get 6 % margins, giving −6 to 106 over the 234 rows from 44 to 278. So y
  // 50 maps to 44 + 56 / 112 × 234 = 161.
  const std::vector<LineSeries> one = {line("a", {{0, 0}, {10, 100}})};
  LineChartArgs args;
  args.series = one;
  args.x_lo = 0;
  args.x_hi = 10;
  args.marker = std::pair{5.0, 50.0};
  const std::string forty(40, 'm');
  args.marker_label = forty;  // 360 wide: neither side fits, centred at 300
  std::string body = line_chart(args);
  // The centred label sits 10 above the marker's centre.
  EXPECT_NE(body.find("<circle class=\"ovp-m\" cx=\"300.0\" cy=\"161.0\" r=\"6\"/><text class=\"ovp-mt\" x=\"300.0\" "
                      "y=\"151.0\" text-anchor=\"middle\">"),
            std::string::npos);
  // x 1 maps to 96 + 40.8 = 136.8, and y 97 maps to 44 + 9 / 112 × 234 = 62.8, too close to the
  // top for a label above.
  args.marker = std::pair{1.0, 97.0};  // near the top: the label goes below
  args.marker_label = "y = 97";
  body = line_chart(args);
  EXPECT_NE(body.find("text-anchor=\"start\">y = 97</text>"), std::string::npos);
  // Below the marker, the label starts 10 right of the centre and 22 down from it: 146.8 and 84.8.
  EXPECT_NE(body.find("cy=\"62.8\" r=\"6\"/><text class=\"ovp-mt\" x=\"146.8\" y=\"84.8\""), std::string::npos);
}

TEST(BarChart, ScalesThroughZeroOrLogarithmically) {
  const std::vector<std::string> two = {"a", "b"};
  // No labels, or only missing values, yield an empty body.
  EXPECT_EQ(bar_chart_one({}, BarSeries{"", {1.0}}, {}, "", "", ""), "");
  EXPECT_EQ(bar_chart_one(two, BarSeries{"", {std::nullopt, std::nullopt}}, {}, "", "", ""), "");
  // all zeros: -1.12 to 1.12, bars of height 0.5 on the zero line
  const std::string zeros = bar_chart_one(two, BarSeries{"", {0.0, 0.0}}, {}, "", "", "");
  // Zero values still get bars 0.5 high, starting on the zero line at y 161, the middle of the
  // plot.
  EXPECT_EQ(occurrences(zeros, "height=\"0.5\""), 2u);
  EXPECT_NE(zeros.find("y=\"161.0\" width="), std::string::npos);
  // ratio above 10000: logarithmic, bars standing on the bottom edge
  const std::string log = bar_chart_one(two, BarSeries{"", {1.0, 100000.0}}, {}, "", "", "");
  // The log ticks include 1000 and, written in exponent form, 1e+05.
  EXPECT_NE(log.find(">1e+05</text>"), std::string::npos);
  EXPECT_NE(log.find(">1000</text>"), std::string::npos);
  // A ratio of exactly 10000 is not above the limit, so the scale stays linear and passes through
  // 0.
  const std::string lin = bar_chart_one(two, BarSeries{"", {1.0, 10000.0}}, {}, "", "", "");
  EXPECT_NE(lin.find(">0</text>"), std::string::npos);
  // a negative bar hangs from zero with its label 13 below its bottom
  const std::string neg = bar_chart_one(two, BarSeries{"", {-1.0, 1.0}}, {}, "", "", "");
  // With −1 to 1 widened to ±1.12, one unit is 117 / 1.12 = 104.5 pixels. So the bar runs from 161
  // down to 265.5, and its label sits at 278.5.
  EXPECT_NE(
      neg.find("<rect class=\"ovp-b\" x=\"168.0\" y=\"161.0\" width=\"59.0\" height=\"104.5\"/><text class=\"ovp-bt\" "
               "x=\"198.0\" y=\"278.5\" text-anchor=\"middle\">-1</text>"),
      std::string::npos);
}

TEST(BarChart, ThinsLabelsAndHighlights) {
  std::vector<std::string> labels;
  BarSeries s;
  for (int i = 0; i < 20; ++i) {
    labels.push_back("category" + std::to_string(i));
    s.values.push_back(i + 1.0);
  }
  // With twenty bars, the value labels are dropped. Only every other category label is shown, each
  // cut to its first three letters.
  const std::string many = bar_chart_one(labels, s, {}, "", "", "");
  EXPECT_EQ(occurrences(many, "class=\"ovp-bt\""), 0u);
  EXPECT_EQ(occurrences(many, ">cat...</text>"), 10u);
  const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
  const std::vector<BarSeries> three = {
      {"x", {1.0, 2.0, 3.0, 4.0, 5.0}}, {"y", {1.0, 2.0, 3.0, 4.0, 5.0}}, {"z", {1.0, 2.0, 3.0, 4.0, 5.0}}};
  const std::string grouped = bar_chart(five, three, {}, "", "", "");
  EXPECT_EQ(occurrences(grouped, "class=\"ovp-bt\""), 15u);
  // The 408-wide frame split into five groups gives 81.6 per group.
  EXPECT_EQ(occurrences(grouped, "width=\"20.2\""), 15u);  // min(0.78 * 81.6 / 3, 60) - 1
  EXPECT_EQ(occurrences(grouped, "class=\"ovp-lt\""), 3u);
  const std::vector<size_t> highlights = {2, 5};
  std::vector<std::string> six = {"a", "b", "c", "d", "e", "f"};
  // Indices 2 and 5 are highlighted and keep ovp-b, while the other four bars use ovp-b4.
  const std::string marked = bar_chart_one(six, BarSeries{"", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}}, highlights, "", "", "");
  EXPECT_EQ(occurrences(marked, "<rect class=\"ovp-b\" "), 2u);
  EXPECT_EQ(occurrences(marked, "<rect class=\"ovp-b4\" "), 4u);
  // A single unnamed series draws no legend.
  EXPECT_EQ(occurrences(marked, "ovp-lt"), 0u);
  // fewer values than labels: the missing positions draw nothing
  EXPECT_EQ(occurrences(bar_chart_one(six, BarSeries{"", {1.0}}, {}, "", "", ""), "<rect class=\"ovp-b\""), 1u);
}

}  // namespace
}  // namespace ov::figures
