// The text prefix figure and its helpers: which texts qualify, the spread prefix lengths and
// their labels, the line over one text and the grid over two.
#include "ov/figures/text_prefix.h"

#include <gtest/gtest.h>

#include <tuple>

#include "figure_test_pack.h"
#include "kinds_test_pack.h"
#include "ov/figures/grids.h"
#include "ov/figures/line_chart.h"
#include "ov/figures/planner.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

using testing::kinds_calls;
using testing::kinds_dispatch_count;
using testing::kinds_test_pack;

// Wraps a string as a text input value.
engine::InputValue text(std::string t) { return engine::InputValue::str(std::move(t)); }

// Builds a context without evaluating anything: a SOLVED outcome holds the given rows, each value
// parsed from JSON text and dereferenced, so every row must be valid JSON.
FigureContext context(const engine::Pack& pack, std::string_view key, engine::InputList inputs,
                      std::vector<std::tuple<std::string, std::string, std::string>> rows) {
  engine::Outcome o = engine::new_outcome(engine::SOLVED, "");
  for (auto& [symbol, value, unit] : rows) o.values.push_back({symbol, *json::read(value), unit});
  return build_context(pack, key, inputs, o);
}

// The budget is the fourth argument, and the clock always returns a default TimePoint, so elapsed
// time never grows during a test.
Sampler sampler_for(const engine::Pack& pack, std::string_view key, uint64_t budget) {
  return make_sampler(pack, std::string(key), std::nullopt, budget, std::nullopt, [] { return TimePoint{}; });
}

TEST(SpreadPositions, SpreadsLengthsFromOneToTheWhole) {
  struct Case {
    size_t a, k;
    std::vector<size_t> out;
  };
  // Traced: 10 and 4 step by 3 to give 1, 4, 7, 10; a count at or above the length gives every
  // length; a count of 0 or 1 gives only the whole length; 4 and 3 give 1, 2, 4; a length of 0
  // gives nothing.
  const Case cases[] = {{10, 4, {1, 4, 7, 10}}, {5, 40, {1, 2, 3, 4, 5}}, {7, 1, {7}},        {7, 0, {7}},
                        {3, 6, {1, 2, 3}},      {4, 3, {1, 2, 4}},        {400, 2, {1, 400}}, {0, 3, {}}};
  for (const Case& c : cases) EXPECT_EQ(spread_positions(c.a, c.k), c.out) << c.a << " " << c.k;
}

TEST(PrefixLabels, KeepTheLastLettersOfLongPrefixes) {
  const std::vector<char32_t> word = text::code_points("abcdéfgh");
  const std::vector<size_t> lengths{1, 6, 7};
  // Lengths up to 6 are shown whole; 7 is shown as two dots and its last four code points, with é
  // counted as one.
  EXPECT_EQ(prefix_labels(lengths, word), (std::vector<std::string>{"a", "abcdéf", "..défg"}));
}

TEST(NextTextInput, YieldsLettersAndSpacesOfThreeTo400Characters) {
  struct Case {
    std::string value;
    bool eligible;
  };
  // Accepted texts have 3 to 400 characters of letters and plain spaces, counted as code points,
  // so the three characters of 日本語 qualify; digits, hyphens, tabs, emoji and the no-break space do
  // not.
  const Case cases[] = {{"ab", false},
                        {"ab cd", true},
                        {"café", true},
                        {"日本語", true},
                        {"a1b", false},
                        {"a-b", false},
                        {"a\tbc", false},
                        {"abc🙂", false},
                        {std::string(400, 'x'), true},
                        {std::string(401, 'x'), false},
                        {"a\u00a0bc", false}};
  for (const Case& c : cases) {
    const FigureContext ctx = context(kinds_test_pack(), "k_pair", {{"a", text(c.value)}}, {{"score", "1", ""}});
    // The scan starts at 0 and yields at most 2 texts.
    TextInputScan scan{&ctx, 0, 2};
    EXPECT_EQ(next_text_input(scan).has_value(), c.eligible) << c.value;
  }
  // a count of 2 yields two of three; a list value and an undeclared input are passed over
  const FigureContext three = context(kinds_test_pack(), "k_pair",
                                      {{"zz", text("undeclared")},
                                       {"a", engine::InputValue{engine::InputValue::Json{*json::read("[1, 2]")}}},
                                       {"b", text("first")},
                                       {"c", text("second")},
                                       {"a", text("third")}},
                                      {{"score", "1", ""}});
  TextInputScan scan{&three, 0, 2};
  // Each call continues the same scan: zz is not declared and the first a holds a list, so b and c
  // are the two found.
  std::optional<TextInputFound> one = next_text_input(scan), two = next_text_input(scan);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->name + "=" + one->text + " " + two->name + "=" + two->text, "b=first c=second");
  // The count of 2 is used up, so the second a is not reached even though it qualifies.
  EXPECT_FALSE(next_text_input(scan));
  // a text input of another capability's type word is not a text here
  const FigureContext numbers = context(kinds_test_pack(), "k_roots", {{"c", text("abc")}}, {{"disc", "1", ""}});
  TextInputScan none{&numbers, 0, 2};
  EXPECT_FALSE(next_text_input(none));
}

TEST(TextPrefixFigure, FollowsTheAnswerOverGrowingPrefixes) {
  const FigureContext ctx = context(kinds_test_pack(), "k_prefix", {{"word", text("banana")}}, {{"score", "9", ""}});
  Sampler s = sampler_for(kinds_test_pack(), "k_prefix", 40);
  // The call log is shared across tests, so it is cleared to list only this figure's evaluations.
  kinds_calls().clear();
  std::optional<FigureSketch> f = text_prefix_figure(s, ctx);
  ASSERT_TRUE(f.has_value());
  // Only the five shorter prefixes are evaluated; the full word's score of 9 comes from the
  // context's answer.
  EXPECT_EQ(kinds_calls(), (std::vector<std::string>{"b", "ba", "ban", "bana", "banan"}));
  EXPECT_EQ(f->title, "Word score for growing prefixes of word");
  EXPECT_EQ(f->caption,
            "Word score for the first 1, 2, ... letters of word; the last point is your full input (score = 9).");
  // The expected body is drawn directly: x is the prefix length, and the last point, (6, 9), is
  // the user's answer and carries the marker.
  LineSeries series;
  for (auto [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 9}})
    series.points.push_back(PlotPoint::at(x, y));
  LineChartArgs args;
  args.series = std::span<const LineSeries>(&series, 1);
  args.x_label = "Length of the prefix of word";
  args.x_lo = 1;
  args.x_hi = 6;
  args.y_label = "Word score";
  args.marker = std::pair{6.0, 9.0};
  args.marker_label = "your full input";
  args.heading = ctx.heading_label;
  EXPECT_EQ(f->body, line_chart(args));
  // a few samples spread the lengths; prefixes count characters, not bytes
  const FigureContext accents =
      context(kinds_test_pack(), "k_prefix", {{"word", text("éaéaéaéaéa")}}, {{"score", "25", ""}});
  Sampler four = sampler_for(kinds_test_pack(), "k_prefix", 4);
  kinds_calls().clear();
  ASSERT_TRUE(text_prefix_figure(four, accents).has_value());
  // spread_positions(10, 4) gives the lengths 1, 4, 7 and 10; the tenth is the full input, so a
  // budget of 4 makes three evaluations, cut by code points so that é stays whole.
  EXPECT_EQ(kinds_calls(), (std::vector<std::string>{"é", "éaéa", "éaéaéaé"}));
}

TEST(TextPrefixFigure, NeedsAMovingAnswerAndANumberToFollow) {
  // the answer does not depend on the text
  const FigureContext flat =
      context(testing::figure_test_pack(), "t_flat", {{"note", text("some words")}}, {{"k", "1", ""}});
  Sampler s = sampler_for(testing::figure_test_pack(), "t_flat", 40);
  // The context's k does not change with the note's prefixes, so no figure is drawn.
  EXPECT_FALSE(text_prefix_figure(s, flat));
  // three characters give two evaluations besides the answer itself
  const FigureContext three = context(kinds_test_pack(), "k_prefix", {{"word", text("bcd")}}, {{"score", "3", ""}});
  Sampler t = sampler_for(kinds_test_pack(), "k_prefix", 40);
  kinds_dispatch_count() = 0;
  EXPECT_TRUE(text_prefix_figure(t, three).has_value());
  // Only b and bc are evaluated; bcd is the answer already known.
  EXPECT_EQ(kinds_dispatch_count(), 2);
  // no series entry that is a whole number output
  const FigureContext list =
      context(kinds_test_pack(), "k_prefix", {{"word", text("banana")}}, {{"score", "[1, 2]", ""}});
  // Reuses sampler t; the score here holds a list, not a whole number.
  EXPECT_FALSE(text_prefix_figure(t, list));
}

TEST(TextPrefixFigure, DrawsAGridOverTheFirstTwoTexts) {
  const engine::InputList inputs{{"a", text("abcd")}, {"b", text("xyz")}, {"c", text("ignored")}};
  const FigureContext ctx = context(kinds_test_pack(), "k_pair", inputs, {{"score", "11", ""}});
  Sampler eight = sampler_for(kinds_test_pack(), "k_pair", 8);
  kinds_dispatch_count() = 0;
  // A budget of 8 is refused before any evaluation is made.
  EXPECT_FALSE(text_prefix_figure(eight, ctx));
  EXPECT_EQ(kinds_dispatch_count(), 0);
  Sampler nine = sampler_for(kinds_test_pack(), "k_pair", 9);
  std::optional<FigureSketch> f = text_prefix_figure(nine, ctx);
  ASSERT_TRUE(f.has_value());
  // Three row lengths by three column lengths make nine cells; the bottom-right one is the answer
  // 11, which leaves eight evaluations.
  EXPECT_EQ(kinds_dispatch_count(), 8);
  EXPECT_EQ(f->title, "Pair score for the prefixes of a and b");
  EXPECT_EQ(f->caption,
            "Each cell: pair score for the first letters of a (row, its last letters shown) and of b (column); "
            "the bottom-right cell is your full input.");
  // rows 1, 2, 4 of abcd; columns 1, 2, 3 of xyz; score = 2 len(a) + len(b)
  const std::vector<std::string> rows{"a", "ab", "abcd"}, cols{"x", "xy", "xyz"};
  // For example, row ab with column x gives 2 × 2 + 1 = 5; the third text, c, takes no part.
  EXPECT_EQ(f->body, heat_map_figure({{3, 4, 5}, {5, 6, 7}, {9, 10, 11}}, rows, cols, ctx.heading_label));
}

}  // namespace
}  // namespace ov::figures
