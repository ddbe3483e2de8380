// The figure kinds that read the answer or evaluate a few choices: named values, the answers
// side by side, the series figure, the choice figure, and their titles.
#include "ov/figures/kinds.h"

#include <gtest/gtest.h>

#include <tuple>

#include "figure_test_pack.h"
#include "ov/figures/planner.h"

namespace ov::figures {
namespace {

using testing::figure_test_pack;
using testing::frozen_clock;

// Counts overlapping matches, because each search restarts one character past the last hit.
size_t occurrences(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A text that fails to parse records a test failure and yields a default json::Value.
json::Value parse(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Each tuple holds a symbol, the value's JSON text, a unit and a meaning, in that order. Outputs
// are added in tuple order.
FigureContext context(std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows) {
  FigureContext ctx;
  for (auto& [symbol, value, unit, meaning] : rows) ctx.outputs.push_back({symbol, unit, meaning, parse(value)});
  return ctx;
}

// Phrases that start with "The" or "the" are capitalised and followed by ", as computed". Others
// follow "The computed", with "Plasma" lowered but the all-capital "AUC" kept. A bare "the" counts
// as an ordinary phrase. Eighty characters are cut to 67 plus three dots.
TEST(ComputedTitle, PutsThePhraseBehindTheComputedOrBeforeAsComputed) {
  EXPECT_EQ(computed_title("The odds ratio"), "The odds ratio, as computed");
  EXPECT_EQ(computed_title("the AUC"), "The AUC, as computed");
  EXPECT_EQ(computed_title("Plasma level"), "The computed plasma level");
  EXPECT_EQ(computed_title("AUC"), "The computed AUC");
  EXPECT_EQ(computed_title("the"), "The computed the");
  EXPECT_EQ(computed_title(std::string(80, 'x')), "The computed " + std::string(67, 'x') + "...");
}

TEST(NamedValuesFigure, DrawsTheNumericEntriesOfTheFirstMapping) {
  const FigureContext ctx =
      context({{"z", R"({"re": 1, "im": 2})", "", ""},
               {"g", R"({"alpha": 1, "a_long_group_name": 2.5, "label": "text"})", "mg", "per group"}});
  // The z mapping, holding only re and im, is passed over, and g is drawn. Its text entry is
  // skipped, leaving two bars, and the long key is cut to ten characters. The same context gives a
  // figure when the second argument is 2 but none when it is 3.
  std::optional<FigureSketch> f = named_values_figure(ctx, 2);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The computed per group");
  EXPECT_EQ(f->caption, "Per group for your inputs: alpha 1, a_long_group_name 2.5.");
  EXPECT_EQ(occurrences(f->body, "<rect class=\"ovp-b\""), 2u);
  EXPECT_NE(f->body.find(">a_long_...</text>"), std::string::npos);
  EXPECT_FALSE(named_values_figure(ctx, 3).has_value());
  // A mapping with re next to some other key is still drawn.
  EXPECT_TRUE(named_values_figure(context({{"r", R"({"re": 1, "x": 2})", "", ""}}), 1).has_value());
  std::string big = "{";
  for (int i = 0; i < 31; ++i) big += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
  // A mapping of 31 numeric entries gives no figure.
  EXPECT_FALSE(named_values_figure(context({{"big", big + "}", "", ""}}), 1).has_value());
}

TEST(AnswersFigure, GroupsOutputsOfOneUnit) {
  const FigureContext three =
      context({{"conc", "2.5", "mg/L", "concentration"}, {"k", "0.1", "1/h", ""}, {"t_half", "6.9", "h", ""}});
  // The three outputs all have different units. The call gives no figure with 2 but draws the
  // single answer with 1.
  EXPECT_FALSE(answers_figure(three, 2).has_value());
  std::optional<FigureSketch> one = answers_figure(three, 1);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->title, "The computed concentration");
  EXPECT_EQ(one->caption, "The answer for your inputs: conc (concentration) = 2.5.");
  EXPECT_NE(one->body.find(">Value (mg/L)</text>"), std::string::npos);

  const FigureContext lengths = context({{"dur", "3", "s", ""},
                                         {"len1", "1", "m", ""},
                                         {"len2", "2", "m", ""},
                                         {"w", "1", "kg", ""},
                                         {"v", "2", "kg", ""}});
  // Only the two outputs in metres are grouped, in the order given. An output with an empty
  // meaning is captioned with its symbol in both places.
  std::optional<FigureSketch> two = answers_figure(lengths, 2);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->title, "The computed values side by side");
  EXPECT_EQ(two->caption, "Every answer of one unit for your inputs: len1 (len1) = 1; len2 (len2) = 2.");

  std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows;
  for (int i = 0; i < 15; ++i) rows.emplace_back("q" + std::to_string(i), std::to_string(i + 1), "1", "");
  rows.emplace_back("text", "\"5\"", "1", "");
  // Fifteen unit-"1" numbers and a string give 12 bars, and the caption stops before q12. Unit "1"
  // leaves the axis label without a unit.
  std::optional<FigureSketch> many = answers_figure(context(rows), 2);
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(occurrences(many->body, "class=\"ovp-bt\""), 12u);
  EXPECT_NE(many->body.find(">Value</text>"), std::string::npos);
  EXPECT_EQ(many->caption.find("q12"), std::string::npos);
}

TEST(SeriesFigure, PlotsListsAgainstAnIncreasingList) {
  const FigureContext ctx =
      context({{"t", "[0, 1, 2, 4, 8]", "h", "time"}, {"conc", "[10, 7.4, 5.5, 3.0, 0.9]", "mg/L", "concentration"}});
  // t rises and serves as the abscissa, and the title is built from the two meanings.
  std::optional<FigureSketch> f = series_figure(ctx);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "Concentration against time");
  EXPECT_EQ(f->caption, "The computed conc plotted against t (5 points, from your inputs).");
  // Each of the five points gets a marker of radius 3.5.
  EXPECT_EQ(occurrences(f->body, "r=\"3.5\""), 5u);
  EXPECT_EQ(occurrences(f->body, "<line class=\"ovp-g\" x1=\""), 5u + 5u + 6u);  // drop lines and the grids
}

TEST(SeriesFigure, DrawsEveryEntryWhenNothingIsAnAbscissa) {
  // whole numbers only: both lists qualify as abscissas but neither has a fractional partner
  const FigureContext whole = context({{"n", "[1, 2, 3, 4]", "", ""}, {"m", "[5, 7, 9, 11]", "", ""}});
  std::optional<FigureSketch> bars = series_figure(whole);
  ASSERT_TRUE(bars.has_value());
  EXPECT_EQ(bars->caption, "Every entry of n, m as computed for your inputs (4 entries, n first: 1, 2, 3, 4).");
  EXPECT_EQ(occurrences(bars->body, "<rect class=\"ovp-b\""), 4u + 1u);  // the bars of n and its legend swatch
  EXPECT_EQ(occurrences(bars->body, "<rect class=\"ovp-b2\""), 4u + 1u);
  // A one-entry list alone gives no figure.
  EXPECT_FALSE(series_figure(context({{"one", "[1]", "", ""}})).has_value());
  std::string long_list = "[";
  for (int i = 0; i < 41; ++i) long_list += (i ? ", " : "") + std::to_string(i * 0.5);
  // Halves make xs fractional, so its 41 entries are drawn as a line. The caption lists the first
  // eight and then an ellipsis.
  std::optional<FigureSketch> line = series_figure(context({{"one", "[1]", "", ""}, {"xs", long_list + "]", "s", ""}}));
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->body.find("<path class=\"ovp-c\""), std::string::npos);
  EXPECT_TRUE(line->caption.ends_with("(41 entries: 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, ...)."));
  const FigureContext related = context(
      {{"conc_a", "[1.5, 2]", "mg", ""}, {"conc_b", "[2.5, 3]", "mg", ""}, {"names", R"(["left", "right"])", "", ""}});
  // The two mg lists are drawn as bars with their unit on the axis. The string list supplies the
  // entry labels, such as "right".
  std::optional<FigureSketch> pair = series_figure(related);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->title, "The computed conc_a, conc_b");
  EXPECT_EQ(pair->caption,
            "Every entry of conc_a, conc_b as computed for your inputs (2 entries, conc_a first: 1.5, 2).");
  EXPECT_NE(pair->body.find(">right</text>"), std::string::npos);
  EXPECT_NE(pair->body.find(">Value (mg)</text>"), std::string::npos);
}

TEST(ChoiceFigure, ComparesTheChoicesOfTheFirstInputThatMatters) {
  const engine::InputList inputs = {{"x", engine::InputValue::str("2")},
                                    {"flag", engine::InputValue::str("True ")},
                                    {"mode", engine::InputValue::str("low")}};
  // The trailing space in "True " is part of the input as entered.
  Sampler s = make_sampler(figure_test_pack(), "t_choice", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  std::optional<engine::Outcome> base = eval_sample(s, inputs);
  ASSERT_TRUE(base.has_value());
  const FigureContext ctx = build_context(figure_test_pack(), "t_choice", inputs, *base);
  // Only the evaluations made by choice_figure are counted from here.
  const uint64_t before = s.count;
  std::optional<FigureSketch> f = choice_figure(s, ctx);
  ASSERT_TRUE(f.has_value());
  // The flag is tried first with its other value, but the result does not change, so mode is
  // chosen. Its other two choices cost two more evaluations.
  EXPECT_EQ(s.count, before + 1 + 2);  // "false" for the flag (no difference), then mid and high
  EXPECT_EQ(f->title, "Result for each choice of mode of use");
  EXPECT_EQ(f->caption,
            "Result for every choice of mode, every other input as you entered it (highlighted: your choice). "
            "low: 2; mid: 4; high: 8.");
  // Only the entered choice, low, gets the ovp-b box; mid and high get ovp-b4.
  EXPECT_EQ(occurrences(f->body, "<rect class=\"ovp-b\" "), 1u);
  EXPECT_EQ(occurrences(f->body, "<rect class=\"ovp-b4\" "), 2u);
}

}  // namespace
}  // namespace ov::figures
