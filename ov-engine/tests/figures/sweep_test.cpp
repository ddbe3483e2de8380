// Sweep points and the sweep figure: grids by the scalar's flags, zooming into the part of a
// range that answers, slow values, constant answers, and shading by a text answer.
#include "ov/figures/sweep.h"

#include <gtest/gtest.h>

#include "figure_test_pack.h"
#include "ov/figures/planner.h"

namespace ov::figures {
namespace {

using testing::figure_test_pack;
using testing::frozen_clock;

// Builds a PlanInput from the value and the flags these tests vary, then returns sweep_points for
// n points; name, label, min and signed_ keep their defaults.
std::vector<double> points(double v, size_t n, bool positive = false, bool integer = false,
                           std::optional<double> spread = {}, std::optional<std::vector<double>> presets = {},
                           std::optional<double> max = {}) {
  PlanInput p;
  p.value = v;
  p.positive = positive;
  p.integer = integer;
  p.spread = spread;
  p.preset_values = std::move(presets);
  p.max = max;
  return sweep_points(p, n);
}

TEST(SweepPoints, FollowTheScalarsKind) {
  // v = 4 gives the plain range 1 to 7
  EXPECT_EQ(points(4, 5), (std::vector<double>{1, 2.5, 4, 5.5, 7}));
  // With max 2.5 the top end is cut to 2.5 and the bottom stays at 0.5, so five points step by 0.5
  // and the user's 2 falls on the grid.
  EXPECT_EQ(points(2, 5, false, false, {}, {}, 2.5), (std::vector<double>{0.5, 1, 1.5, 2, 2.5}));
  // The range 0.75 to 5 (its top cut by max) in four steps of 1.0625 misses the user's 3, so 3 is
  // inserted in order and six values come back for five asked.
  EXPECT_EQ(points(3, 5, false, false, {}, {}, 5), (std::vector<double>{0.75, 1.8125, 2.875, 3, 3.9375, 5}));
  // A positive scalar is spread geometrically: for 5 and three points the values are 0.5, 5 and
  // 50, each a factor of ten apart.
  const std::vector<double> geometric = points(5, 3, true);
  ASSERT_EQ(geometric.size(), 3u);
  EXPECT_DOUBLE_EQ(geometric[0], 0.5);
  EXPECT_DOUBLE_EQ(geometric[1], 5);
  EXPECT_DOUBLE_EQ(geometric[2], 50);
  // an integer from 0 to 100 in 41 points: stride 3, 34 values 0 to 99, plus the user's 50
  PlanInput wide;
  wide.value = 50;
  wide.integer = true;
  wide.signed_ = true;
  wide.min = 0;
  wide.max = 100;
  const std::vector<double> ints = sweep_points(wide, 41);
  ASSERT_EQ(ints.size(), 35u);
  // Index 16 holds 16 × 3 = 48, the last stride value below 50, and the inserted 50 comes right
  // after it, before 51.
  EXPECT_EQ(ints[16], 48);
  EXPECT_EQ(ints[17], 50);
  EXPECT_EQ(ints.back(), 99);
  // A spread of 0.5 steps from 2 by 0.5 each way, from -2 to 6: 17 values although 41 were asked.
  std::vector<double> spread = points(2, 41, false, false, 0.5);
  ASSERT_EQ(spread.size(), 17u);
  EXPECT_EQ(spread.front(), -2);
  EXPECT_EQ(spread.back(), 6);
  // Presets that already contain the user's 2 come back in the order given.
  EXPECT_EQ(points(2, 41, false, false, {}, std::vector<double>{3, 1, 2}), (std::vector<double>{3, 1, 2}));
  // When the user's 5 is not among the presets, they are sorted and 5 is added in its place.
  EXPECT_EQ(points(5, 41, false, false, {}, std::vector<double>{3, 1, 2}), (std::vector<double>{1, 2, 3, 5}));
  // NaN and infinite presets are dropped, which leaves 3 and the added 5.
  EXPECT_EQ(points(5, 41, false, false, {}, std::vector<double>{3, std::nan(""), INFINITY}),
            (std::vector<double>{3, 5}));
  // An empty preset list yields only the user's value.
  EXPECT_EQ(points(5, 41, false, false, {}, std::vector<double>{}), (std::vector<double>{5}));
}

TEST(SweepPoints, StrideThroughWholeNumbers) {
  PlanInput p;
  p.value = 10;
  p.integer = true;
  p.min = 0;
  p.max = 100;
  p.spread = 50;  // a spread takes precedence: 10 - 50k, cut to [0, 100]
  // Of the steps of 50 from 10, only 10 and 60 lie inside [0, 100].
  EXPECT_EQ(sweep_points(p, 4), (std::vector<double>{10, 60}));
  p.spread.reset();
  // range -10 to 30, cut at 0: 31 values in strides of 4
  const std::vector<double> stride = sweep_points(p, 8);
  // The user's 10 is off the stride of 4, so it is inserted between 8 and 12.
  EXPECT_EQ(stride, (std::vector<double>{0, 4, 8, 10, 12, 16, 20, 24, 28}));
}

// Evaluates the inputs once through a fresh sampler and builds the figure context from that
// outcome; if evaluation gives nothing, the test is marked failed but goes on with an empty
// Outcome.
FigureContext context_for(std::string_view key, engine::InputList inputs) {
  Sampler s =
      make_sampler(figure_test_pack(), std::string(key), std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  std::optional<engine::Outcome> base = eval_sample(s, inputs);
  EXPECT_TRUE(base.has_value()) << key;
  return build_context(figure_test_pack(), key, inputs, base ? *base : engine::Outcome{});
}

// Makes a PlanInput with only name, value and label set, so no positive, integer or range flag
// applies.
PlanInput whole(std::string name, double v, std::string label) {
  PlanInput p;
  p.name = std::move(name);
  p.value = v;
  p.label = std::move(label);
  return p;
}

TEST(SweepFigure, ZoomsIntoTheAnsweringPartAndCountsTheRest) {
  const FigureContext ctx = context_for("t_window", {{"x", engine::InputValue::str("4.5")}});
  PlanInput p = whole("x", 4.5, "position");
  p.responders = {QuantityRef::whole("y")};
  // A separate sampler goes to sweep_figure, so its count shows how many evaluations the sweep
  // itself made.
  Sampler s = make_sampler(figure_test_pack(), "t_window", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  s.cost = 2000;
  // 9 points from 1.125 to 7.875 answer only at 4.5; the zoom adds 24 between 3.66 and 5.34
  std::optional<FigureSketch> f = sweep_figure(s, ctx, p, 9);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "Height of the arc as position varies");
  EXPECT_TRUE(
      f->caption.starts_with("Height of the arc as x runs from 4.061 to 4.939, every other input as you entered "
                             "it (15 solutions). Marked: your x = 4.5 gives y = 0.5."))
      << f->caption;
  // The first pass adds 8 to the count, not 9, so one of its nine points is not evaluated through
  // the sampler; the zoom adds its 24.
  EXPECT_EQ(s.count, 8u + 24u);
}

TEST(SweepFigure, CountsFailedValuesInsideTheRange) {
  const FigureContext ctx = context_for("t_holes", {{"x", engine::InputValue::str("4.5")}});
  PlanInput p = whole("x", 4.5, "position");
  p.responders = {QuantityRef::whole("y")};
  Sampler s = make_sampler(figure_test_pack(), "t_holes", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  s.cost = 2000;
  // 3 of the first 9 points answer; the zoom fills 1.97 to 7.03 with 24 more
  std::optional<FigureSketch> f = sweep_figure(s, ctx, p, 9);
  ASSERT_TRUE(f.has_value());
  // The 17 solved and 12 failed values make the 29 inside the reported range, which is narrower
  // than the 1.97 to 7.03 the zoom filled.
  EXPECT_NE(f->caption.find("as x runs from 2.171 to 6.829, every other input as you entered it (17 solutions). Values "
                            "in this range where the inputs admit no answer (12 of 29) are left out."),
            std::string::npos)
      << f->caption;
  // the curve breaks at every gap
  EXPECT_GT(std::count(f->body.begin(), f->body.end(), 'M'), 2);
}

TEST(SweepFigure, CountsSlowValuesInsideTheRange) {
  const FigureContext ctx = context_for("t_slow", {{"x", engine::InputValue::str("1")}});
  PlanInput p = whole("x", 1, "work");
  p.positive = true;
  p.responders = {QuantityRef::whole("y")};
  Sampler s = make_sampler(figure_test_pack(), "t_slow", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  s.cost = 3000;
  // 0.1 to 10 geometrically: 5.62 takes too long, 10 answers
  std::optional<FigureSketch> f = sweep_figure(s, ctx, p, 9);
  ASSERT_TRUE(f.has_value());
  // The geometric range for 1 is 0.1 to 10; of its nine points, eight solve and one is counted as
  // too slow.
  EXPECT_NE(f->caption.find("(8 solutions). 1 value that would take too long to compute here is left out."),
            std::string::npos)
      << f->caption;
}

TEST(SweepFigure, DrawsNothingForAConstantAnswer) {
  const FigureContext ctx = context_for("t_line", {{"x", engine::InputValue::str("1")}});
  PlanInput p = whole("unused", 1, "nothing");
  p.responders = {QuantityRef::whole("y")};
  Sampler s = make_sampler(figure_test_pack(), "t_line", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  s.cost = 2000;
  // Sweeping an input named unused leaves y the same at every point, so no figure is returned.
  EXPECT_FALSE(sweep_figure(s, ctx, p, 9).has_value());
  // With neither responders nor a response text there is nothing to plot either.
  PlanInput none = whole("x", 1, "abscissa");
  EXPECT_FALSE(sweep_figure(s, ctx, none, 9).has_value());
}

TEST(SweepFigure, ShadesByATextAnswerAlone) {
  const FigureContext ctx =
      context_for("t_verdict", {{"x", engine::InputValue::str("1")}, {"y", engine::InputValue::str("1")}});
  PlanInput p = whole("x", 1, "first score");
  // With a response_text and no responders, the figure shades by that text output and draws no
  // line.
  p.response_text = "verdict";
  Sampler s = make_sampler(figure_test_pack(), "t_verdict", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  s.cost = 2000;
  std::optional<FigureSketch> f = sweep_figure(s, ctx, p, 9);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "Verdict as first score varies");
  EXPECT_TRUE(f->caption.ends_with("(9 solutions). Shaded by verdict: low, high.")) << f->caption;
  EXPECT_EQ(f->body.find("<path"), std::string::npos);
  // Searching for ovp-m with its closing quote finds a marker circle without also matching the
  // ovp-mt label class.
  EXPECT_EQ(f->body.find("ovp-m\""), std::string::npos);
  EXPECT_NE(f->body.find("<rect class=\"ovp-s2\""), std::string::npos);
}

TEST(SweepFigure, SearchesOutwardForAWideInteger) {
  const FigureContext ctx = context_for("t_count", {{"n", engine::InputValue::integer(5)}});
  PlanInput p = whole("n", 5, "count");
  p.integer = true;
  // With min 1 the outward search from 5 cannot go below 1, so once 1 is reached only larger
  // values are tried.
  p.wide_integer = true;
  p.min = 1;
  p.responders = {QuantityRef::whole("k")};
  Sampler s = make_sampler(figure_test_pack(), "t_count", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  s.cost = 2000;
  std::optional<FigureSketch> f = sweep_figure(s, ctx, p, 9);
  ASSERT_TRUE(f.has_value());
  // 4, 6, 3, 7, 2, 8, 1, 9, 10, ... until 16 solved: 1 to 16
  EXPECT_NE(f->caption.find("as n runs from 1 to 16, every other input as you entered it (16 solutions)."),
            std::string::npos)
      << f->caption;
  // The value 5 itself is not in the search order above, so sixteen solutions take fifteen
  // evaluations.
  EXPECT_EQ(s.count, 15u);
}

}  // namespace
}  // namespace ov::figures
