// The figure document and drawing primitives: the stylesheet, the document around a sketch,
// ids and slugs, escaping, tick rules, curve paths and legends.
#include "ov/figures/svg.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ov::figures {
namespace {

// Each search restarts one past the last match, so overlapping matches are counted too.
size_t occurrences(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Stylesheet, IsTheFixedText) {
  // The size and both ends pin the stylesheet, so any change to its classes shows up here.
  EXPECT_EQ(STYLESHEET.size(), 1230u);
  EXPECT_TRUE(STYLESHEET.starts_with(".ovp-g{stroke:#8a879455;stroke-width:1}.ovp-f{fill:none;stroke:#8a8794}"));
  EXPECT_TRUE(STYLESHEET.ends_with(".ovp-ht{fill:#7f7c8a;font-family:ui-monospace,Menlo,Consolas,monospace}"));
}

TEST(WrapSvg, WritesTheWholeDocument) {
  std::vector<Figure> figures;
  // The caption suffix brings its own leading space and is appended after the sketch's caption;
  // CLIPID in the body is a placeholder.
  wrap_svg(" Your inputs: a = 1.", "k-x", figures,
           FigureSketch{"T & <t>", "<g id=\"CLIPID\"/><use href=\"#CLIPID\"/>", "Say \"it's\"."});
  ASSERT_EQ(figures.size(), 1u);
  const Figure& f = figures[0];
  // Figures are numbered from 1 in the order added: key "k-x" gives the slug "k-x-live-1" and the
  // ids "ovr-k-x-1-t", "-d" and "-k".
  EXPECT_EQ(f.slug, "k-x-live-1");
  EXPECT_EQ(f.title, "T & <t>");
  EXPECT_EQ(f.caption, "Say \"it's\". Your inputs: a = 1.");
  // Inside the document the title and caption are escaped and each CLIPID becomes the figure's
  // "-k" id, while the Figure fields keep the raw texts.
  const std::string want =
      "<svg class=\"ovp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"ovr-k-x-1-t\" "
      "aria-describedby=\"ovr-k-x-1-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" "
      "font-size=\"12\" width=\"520\" height=\"340\"><style>" +
      std::string(STYLESHEET) +
      "</style><title id=\"ovr-k-x-1-t\">T &amp; &lt;t&gt;</title><desc id=\"ovr-k-x-1-d\">Say &quot;it's&quot;. Your "
      "inputs: a = 1.</desc><g id=\"ovr-k-x-1-k\"/><use href=\"#ovr-k-x-1-k\"/></svg>";
  EXPECT_EQ(f.svg, want);

  wrap_svg("", "k-x", figures, FigureSketch{"b", "CLIPID", "c"});
  EXPECT_EQ(figures[1].slug, "k-x-live-2");
  // The second figure's ids use 2, and its single CLIPID is replaced exactly once.
  EXPECT_EQ(occurrences(figures[1].svg, "ovr-k-x-2-k"), 1u);
  // A missing sketch adds no figure and uses no number.
  wrap_svg("", "k-x", figures, std::nullopt);
  EXPECT_EQ(figures.size(), 2u);
  wrap_svg("", "k-x", figures, FigureSketch{"3", "", ""});
  wrap_svg("", "k-x", figures, FigureSketch{"4", "", ""});
  wrap_svg("", "k-x", figures, FigureSketch{"5", "", ""});
  // Only four figures are kept; the fifth call adds nothing, so "4" stays last.
  ASSERT_EQ(figures.size(), 4u);
  EXPECT_EQ(figures[3].title, "4");
}

TEST(XmlEscape, EscapesMarkupButNotApostrophes) {
  EXPECT_EQ(xml_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  // An ampersand is escaped even when it already begins an entity, so escaping twice is not
  // harmless.
  EXPECT_EQ(xml_escape("&amp;"), "&amp;amp;");
}

TEST(NiceTicks, PicksRoundSteps) {
  auto lin = [](double lo, double hi) { return nice_ticks(Axis::x(lo, hi)); };
  auto log = [](double lo, double hi) { return nice_ticks(Axis::x(lo, hi, true)); };
  // From 0 to 1 there are six ticks at step 0.2; the last one is only near 1, hence EXPECT_NEAR.
  const std::vector<double> unit = lin(0, 1);
  ASSERT_EQ(unit.size(), 6u);
  EXPECT_NEAR(unit[5], 1.0, 1e-12);
  // From 0 to 13 the step is 2, and the ticks stop at 12, inside the range.
  EXPECT_EQ(lin(0, 13), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
  // From -0.7 to 0.2 the ticks run from -0.6 to 0.2 by 0.2, and the fourth is exactly 0.
  const std::vector<double> neg = lin(-0.7, 0.2);
  ASSERT_EQ(neg.size(), 5u);
  EXPECT_EQ(neg[3], 0.0);
  EXPECT_NEAR(neg[0], -0.6, 1e-12);
  // A zero-width range, or one with an infinite end, falls back to the low value alone.
  EXPECT_EQ(lin(5, 5), std::vector<double>{5});
  EXPECT_EQ(lin(1, std::numeric_limits<double>::infinity()), std::vector<double>{1});
  // On log axes, 2 to 8 gives a single tick at 4. 1e-6 to 1e6 takes every third decade, five
  // ticks, and 1 to 1e5 takes every decade, six.
  EXPECT_EQ(log(2, 8), std::vector<double>{4});
  const std::vector<double> decades = log(1e-6, 1e6);
  ASSERT_EQ(decades.size(), 5u);
  EXPECT_DOUBLE_EQ(decades[0], 1e-6);
  EXPECT_DOUBLE_EQ(decades[2], 1);
  EXPECT_DOUBLE_EQ(decades[4], 1e6);
  EXPECT_EQ(log(1, 1e5).size(), 6u);
}

TEST(PathData, LiftsThePenAtGapsAndPoles) {
  // The plot area runs from x 96 to 504 and from y 278 at the bottom to 44 at the top. On x 0..4
  // each unit is 102 px, so x=1 lands at 198.
  const Axis xa = Axis::x(0, 4), ya = Axis::y(-1000, 1000);
  const std::vector<PlotPoint> pole = {PlotPoint::at(1, -1000), PlotPoint::at(2, 1000)};
  // The curve jumps from the bottom to the top of the y range between neighbors, and both points
  // start with M, so no line is drawn across the jump.
  EXPECT_EQ(path_data(pole, xa, ya), "M198.0,278.0 M300.0,44.0");
  // y=10 on -1000..1000 sits 10/2000 of 234 px above the middle line at 161, which gives 159.8.
  // The empty point lifts the pen, so x=3 starts a new M.
  const std::vector<PlotPoint> gap = {PlotPoint::at(0, 0), PlotPoint::at(1, 10), PlotPoint{}, PlotPoint::at(3, 20)};
  EXPECT_EQ(path_data(gap, xa, ya), "M96.0,161.0 L198.0,159.8 M402.0,158.7");
  const Axis logy = Axis::y(1, 100, true);
  const std::vector<PlotPoint> nonpositive = {PlotPoint::at(1, 10), PlotPoint::at(2, 0), PlotPoint::at(3, 100)};
  // The 0 can't be placed on a log y axis, so it is skipped and the pen lifts. 10 lands midway at
  // 161 and 100 at the top, 44.
  EXPECT_EQ(path_data(nonpositive, xa, logy), "M198.0,161.0 M402.0,44.0");
  // A path made only of empty points writes nothing.
  EXPECT_EQ(path_data(std::vector<PlotPoint>{PlotPoint{}}, xa, ya), "");
}

// Coordinates take a shortcut past std::to_chars; every text must still be the one it writes.
TEST(Fixed1, WritesWhatToCharsWritesWithOneDecimal) {
  auto reference = [](double x) {
    // 352 characters hold the longest fixed form of a double, its 309 integer digits plus sign,
    // point and one decimal.
    char buf[352];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
  };
  const double inf = std::numeric_limits<double>::infinity();
  // These values pin signed zeros, ties, subnormals, powers of two around 2^31 and 2^-60, 1e20,
  // the infinities and NaN.
  for (double x :
       {0.0,    -0.0,    0.05,   -0.05,  0.25,    0.75,       -0.25,   0.15,    2.5,  3.5, 99.95, 999.95,
        1e-300, -1e-300, 5e-324, 0x1p31, -0x1p31, 0x1p31 - 1, 0x1p-60, 0x1p-61, 1e20, inf, -inf,  std::nan("")})
    EXPECT_EQ(fixed1(x), reference(x)) << x;
  // The double just below 198.05 must round down to 198.0 by its exact binary value.
  EXPECT_EQ(fixed1(198.04999999999998), "198.0");
  // A negative value that rounds to zero keeps its minus sign.
  EXPECT_EQ(fixed1(-0.01), "-0.0");
  // A fixed seed keeps every run the same.
  std::mt19937_64 g(7);
  for (int i = 0; i < 200000; ++i) {
    double x = 0;
    switch (i % 4) {
      case 0: x = std::uniform_real_distribution<double>(-600, 600)(g); break;
      // Multiples of 0.05 put x on or next to a tie at the first decimal.
      case 1: x = static_cast<double>(static_cast<int64_t>(g() % 200000) - 100000) / 20.0; break;  // ties
      // A fraction in (-1, 1) is scaled by a power of two from 2^-64 to 2^35.
      case 2: x = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(g), static_cast<int>(g() % 100) - 64); break;
      // Raw bit patterns also reach NaNs, infinities and subnormals.
      default: x = std::bit_cast<double>(g());
    }
    const std::string want = reference(x);
    // Stops at the first mismatch, so one fault is reported once rather than many thousands of
    // times.
    if (fixed1(x) != want) {
      ADD_FAILURE() << x << " gives " << fixed1(x) << ", not " << want;
      break;
    }
  }
}

TEST(DrawAxes, WritesGridFrameLabelsAndHeading) {
  std::string out;
  // With only an x axis the output holds vertical grid lines from 44 to 278, tick labels at y 298,
  // the frame, and the axis label centered at (300, 326). The heading comes last, at (96, 20).
  draw_axes(out, Axis::x(0, 10), std::nullopt, "Mass (kg)", "", "BMI = 22.86");
  EXPECT_TRUE(
      out.starts_with("<line class=\"ovp-g\" x1=\"96.0\" y1=\"44\" x2=\"96.0\" y2=\"278\"/><text class=\"ovp-t\" "
                      "x=\"96.0\" y=\"298\" text-anchor=\"middle\">0</text>"));
  EXPECT_NE(out.find("<rect class=\"ovp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>"), std::string::npos);
  EXPECT_NE(out.find("<text class=\"ovp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">Mass (kg)</text>"),
            std::string::npos);
  EXPECT_TRUE(out.ends_with("<text class=\"ovp-mt\" x=\"96\" y=\"20\">BMI = 22.86</text>"));
  std::string y;
  // The y tick label sits at x 90, right-aligned, 5 px below its grid line. The long y label is
  // cut to 31 characters plus "..." before escaping, so "<" counts as one, and it is drawn rotated
  // about (16, 161).
  draw_axes(y, std::nullopt, Axis::y(0, 1), "", "A y label <longer than thirty-four chars>", "");
  EXPECT_NE(
      y.find("<line class=\"ovp-g\" x1=\"96\" y1=\"278.0\" x2=\"504\" y2=\"278.0\"/><text class=\"ovp-t\" x=\"90\" "
             "y=\"283.0\" text-anchor=\"end\">0</text>"),
      std::string::npos);
  EXPECT_NE(y.find("transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">A y label &lt;longer than "
                   "thirty-f...</text>"),
            std::string::npos);
}

TEST(DrawLegend, ShowsTheLastFourRightAligned) {
  const std::vector<LegendEntry> entries = {{"one", "ovp-b"},    {"two", "ovp-b2"}, {"", "ovp-b3"},
                                            {"three", "ovp-b4"}, {"four", "ovp-b"}, {"five", "ovp-b2"}};
  std::string out;
  // Of six entries only four swatches are drawn and "one" never appears. Drawing starts from the
  // last entry, "five", at the right, with its swatch at 454 and its text 16 px further along.
  draw_legend(out, entries);
  EXPECT_EQ(occurrences(out, "<rect"), 4u);
  EXPECT_EQ(out.find(">one<"), std::string::npos);
  EXPECT_TRUE(
      out.starts_with("<rect class=\"ovp-b2\" x=\"454.0\" y=\"28\" width=\"12\" height=\"10\"/><text "
                      "class=\"ovp-lt\" x=\"470.0\" y=\"37\">five</text>"));
}

TEST(Shorteners, CutTheTailOrTheHead) {
  // The tail is kept, and ".." counts toward the limit: 8 characters cut to 6 give ".." plus the
  // last 4.
  EXPECT_EQ(shorten_tail("abcdefgh", 6), "..efgh");
  EXPECT_EQ(shorten_tail("abcdef", 6), "abcdef");
  // The limit counts characters rather than bytes: nine é become ".." and six é.
  EXPECT_EQ(shorten_tail("ééééééééé", 8), "..éééééé");
  std::string heading;
  // An empty heading writes nothing at all.
  draw_heading(heading, "");
  EXPECT_EQ(heading, "");
}

}  // namespace
}  // namespace ov::figures
