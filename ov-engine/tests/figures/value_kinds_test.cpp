// The complex roots figure (markers, frame, unit circle, trace along a swept input), the matrix
// cells figure and the letter shift figure.
#include "ov/figures/value_kinds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

#include "kinds_test_pack.h"
#include "ov/figures/bar_chart.h"
#include "ov/figures/grids.h"
#include "ov/figures/labels.h"
#include "ov/figures/planner.h"
#include "ov/figures/svg.h"
#include "ov/figures/sweep.h"

namespace ov::figures {
namespace {

using testing::kinds_dispatch_count;
using testing::kinds_test_pack;
using Rows = std::vector<std::tuple<std::string, std::string, std::string>>;

// Counts matches, restarting one character past each, so overlapping matches count too.
size_t occurrences(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool has(const std::string& body, std::string_view part) { return body.find(part) != std::string::npos; }

FigureContext context(std::string_view key, Rows rows, engine::InputList inputs = {}) {
  engine::Outcome o = engine::new_outcome(engine::SOLVED, "");
  for (auto& [symbol, value, unit] : rows) o.values.push_back({symbol, *json::read(value), unit});
  return build_context(kinds_test_pack(), key, inputs, o);
}

Sampler sampler_for(std::string_view key, uint64_t budget) {
  return make_sampler(kinds_test_pack(), std::string(key), std::nullopt, budget, std::nullopt,
                      [] { return TimePoint{}; });
}

// The label is set to the name itself.
PlanInput whole_input(std::string name, double value) {
  PlanInput p;
  p.name = std::move(name);
  p.label = p.name;
  p.value = value;
  return p;
}

// Builds the expected markup for the k-th marker: a circle of radius 6 at the point, with its
// label 9 to the right and 8 above, and each later label 16 lower.
std::string marker(double px, double py, size_t k, std::string_view text) {
  return "<circle class=\"ovp-m\" cx=\"" + fixed1(px) + "\" cy=\"" + fixed1(py) +
         "\" r=\"6\"/><text class=\"ovp-mt\" x=\"" + fixed1(px + 9) + "\" y=\"" +
         fixed1(py - 8 + 16 * static_cast<double>(k)) + "\">" + std::string(text) + "</text>";
}

TEST(ComplexRootsFigure, MarksTheRootsWithoutATrace) {
  const FigureContext ctx = context(
      "k_roots", {{"z1", R"({"re": 1, "im": 1})", ""}, {"z2", R"({"re": 1, "im": -1})", ""}, {"disc", "-4", ""}});
  Sampler s = sampler_for("k_roots", 50);
  std::optional<FigureSketch> f = complex_roots_figure(s, ctx, {});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The roots in the complex plane");
  EXPECT_EQ(f->caption, "Your inputs give z1 = 1 + 1i, z2 = 1 - 1i.");
  // the frame holds 0 to 1 across and -1 to 1 up, one unit equally long both ways
  const double h = 1.16, hx = h * 408 / 234;
  const Axis xa = Axis::x(0.5 - hx, 0.5 + hx), ya = Axis::y(-h, h);
  EXPECT_TRUE(
      has(f->body, marker(xa.map(1), ya.map(1), 0, "z1 = 1 + 1i") + marker(xa.map(1), ya.map(-1), 1, "z2 = 1 - 1i")))
      << f->body;
  // The clip rect is the plot area, 408 by 234 at 96, 44, and the group inside it is empty:
  // without ranked inputs nothing is traced.
  EXPECT_TRUE(has(f->body,
                  "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
                  "<g clip-path=\"url(#CLIPID)\"></g>"));
  // Marking the roots takes no evaluation.
  EXPECT_EQ(s.count, 0u);
  // A context with one output holding only a real part, next to a plain number, gives no figure.
  EXPECT_FALSE(complex_roots_figure(s, context("k_roots", {{"disc", "1", ""}, {"z", R"({"re": 1})", ""}}), {}));
}

TEST(ComplexRootsFigure, DrawsTheUnitCircleForARadiusAndCentresRealRoots) {
  const FigureContext ctx = context("k_roots", {{"z1", R"({"re": 0.25, "im": 0})", ""}, {"rho", "0.5", ""}});
  FigureContext with_radius = ctx;
  // Setting the meaning of rho, outputs[1], to spectral radius brings in the dashed unit circle.
  with_radius.outputs[1].meaning = "spectral radius";
  Sampler s = sampler_for("k_roots", 50);
  std::optional<FigureSketch> f = complex_roots_figure(s, with_radius, {});
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->caption.ends_with(" Dashed: the unit circle."));
  // -1 and 1 on both axes: centred on the origin, 2 units tall
  const double h = 1.16, hx = h * 408 / 234;
  const Axis xa = Axis::x(-hx, hx);
  // The centre, 300.0 and 161.0, is the middle of the plot area (96 + 408 / 2 and 44 + 234 / 2);
  // the radius is one unit on the x axis.
  EXPECT_TRUE(has(f->body, "<circle class=\"ovp-c4\" stroke-dasharray=\"5 4\" cx=\"300.0\" cy=\"161.0\" r=\"" +
                               fixed1(xa.map(1) - xa.map(0)) + "\"/>"))
      << f->body;
  // real roots lie on the middle line
  std::optional<FigureSketch> real = complex_roots_figure(
      s, context("k_roots", {{"a", R"({"re": 2, "im": 0})", ""}, {"b", R"({"re": -1, "im": 0})", ""}}), {});
  ASSERT_TRUE(real.has_value());
  // Both roots have zero imaginary parts and sit at the middle height of 161.0; with no radius
  // output, no dashed circle is drawn.
  EXPECT_EQ(occurrences(real->body, "cy=\"161.0\" r=\"6\""), 2u);
  EXPECT_FALSE(has(real->body, "stroke-dasharray"));
  // five complex outputs: four are marked
  Rows five;
  for (int i = 0; i < 5; ++i) five.emplace_back("z" + std::to_string(i), R"({"re": 1, "im": 2})", "");
  // Only four of the five roots get a marker.
  EXPECT_EQ(occurrences(complex_roots_figure(s, context("k_roots", five), {})->body, "class=\"ovp-m\""), 4u);
}

TEST(ComplexRootsFigure, TracesEachRootAlongTheFirstRankedInput) {
  const engine::InputList inputs{{"c", engine::InputValue::str("2")}};
  const FigureContext ctx =
      context("k_roots", {{"z1", R"({"re": 1, "im": 1})", ""}, {"z2", R"({"re": 1, "im": -1})", ""}}, inputs);
  const std::vector<PlanInput> ranked{whole_input("c", 2)};
  struct Case {
    uint64_t budget;
    size_t points;
  };
  // Budgets of 5, 100 and 200 ask for 5, 30 and 31 sweep points; each run dispatches as many
  // evaluations as there are sweep points, capped by the budget.
  for (const Case& c : {Case{5, 5}, Case{100, 30}, Case{200, 31}}) {
    Sampler s = sampler_for("k_roots", c.budget);
    kinds_dispatch_count() = 0;
    std::optional<FigureSketch> f = complex_roots_figure(s, ctx, ranked);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(static_cast<size_t>(kinds_dispatch_count()),
              std::min<size_t>(sweep_points(ranked[0], c.points).size(), c.budget))
        << c.budget;
    EXPECT_EQ(f->title, "The roots in the complex plane as c varies");
    // One path for each root, with the classes ovp-c and ovp-c2.
    EXPECT_TRUE(has(f->body, "<path class=\"ovp-c\" d=\"M") && has(f->body, "<path class=\"ovp-c2\" d=\"M"));
    const auto [lo, hi] = sweep_range(ranked[0]);
    EXPECT_EQ(f->caption, "Your inputs give z1 = 1 + 1i, z2 = 1 - 1i. The lines trace each root as c runs from " +
                              figure_number(lo) + " to " + figure_number(hi) + " (the other inputs as entered).");
  }
  // no sample left: the markers alone
  Sampler none = sampler_for("k_roots", 1);
  // A budget of 1 already used up by a count of 1 leaves no sweep sample, so only the markers
  // remain.
  none.count = 1;
  std::optional<FigureSketch> f = complex_roots_figure(none, ctx, ranked);
  ASSERT_TRUE(f.has_value());
  EXPECT_FALSE(has(f->body, "<path"));
}

TEST(MatrixCellsFigure, DrawsTheFirstMatrixOfMoreThanOneCell) {
  const FigureContext two = context("k_matrix", {{"edges_seen", "[[1, 2], [3, 4]]", ""},
                                                 {"one", "[[5]]", ""},
                                                 {"M", "[[1, -1], [2, 0.5]]", ""},
                                                 {"A", "[[1, 2, 3]]", ""}});
  // edges_seen comes first but is passed over, and one is a single cell, so M is drawn under the
  // pack's title for it.
  std::optional<FigureSketch> f = matrix_cells_figure(two);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The rotation matrix, as computed (2 x 2)");
  EXPECT_EQ(f->caption, "Each cell is one entry of M for your inputs (row by row; shade by size and sign).");
  const std::vector<std::string> labels{"1", "2"};
  // Rows and columns are both labelled from 1.
  EXPECT_EQ(f->body, heat_map_figure({{1, -1}, {2, 0.5}}, labels, labels, two.heading_label));

  std::optional<FigureSketch> row = matrix_cells_figure(context("k_matrix", {{"A", "[[1, 2]]", ""}}));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->title, "The computed A (1 x 2)");
  // Builds the JSON text of 41 rows of [1, 2].
  std::string rows41 = "[";
  for (int i = 0; i < 41; ++i) rows41 += i ? ",[1, 2]" : "[1, 2]";
  // Rejected: a single cell, 41 rows, and rows of different lengths.
  for (const std::string& value : {std::string("[[5]]"), rows41 + "]", std::string("[[1, 2], [3]]")})
    EXPECT_FALSE(matrix_cells_figure(context("k_matrix", {{"A", value, ""}}))) << value;
  // edges_seen alone gives no figure.
  EXPECT_FALSE(matrix_cells_figure(context("k_matrix", {{"edges_seen", "[[1, 2], [3, 4]]", ""}})));
}

TEST(LetterShiftFigure, CountsEachLetterShiftWithAPositiveRemainder) {
  // Builds a k_shift context with the inputs word and k = 1 and the given coded text as the
  // output, then draws the figure.
  auto shift = [](std::string word, std::string coded) {
    const engine::InputList inputs{{"word", engine::InputValue::str(std::move(word))},
                                   {"k", engine::InputValue::integer(1)}};
    return letter_shift_figure(
        context("k_shift", {{"coded", json::write(json::Value::from_string(coded)), ""}}, inputs));
  };
  // Only the letters a, b and c of the word count; set against B, D and F regardless of case, they
  // moved 1, 2 and 3 places.
  std::optional<FigureSketch> f = shift("a1 b-2 c", "BDF");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "How far each letter of word moves");
  EXPECT_EQ(f->caption,
            "For each letter of word and the same position of coded: how many places along the alphabet "
            "(A to Z, wrapping round) it moved.");
  // Each label joins the input letter and the output letter at that position.
  const std::vector<std::string> labels{"aB", "bD", "cF"};
  const std::string heading = "coded = BDF";
  EXPECT_EQ(f->body, bar_chart_one(labels, BarSeries{"", {1.0, 2.0, 3.0}}, {}, "Letter (in, out)",
                                   "Shift in the alphabet", heading));
  // earlier letters wrap round
  const std::vector<std::string> wrap_labels{"ZA", "BA"};
  // Z to A wraps to 1 and B to A to 25, because the remainder is taken as positive.
  EXPECT_EQ(shift("ZB", "AA")->body, bar_chart_one(wrap_labels, BarSeries{"", {1.0, 25.0}}, {}, "Letter (in, out)",
                                                   "Shift in the alphabet", "coded = AA"));
  // 50 letters: 40 bars and the note; letters outside ASCII are not counted
  const std::string fifty(50, 'x'), fifty_y(50, 'y');
  // é and ö are skipped, which leaves 50 x letters against 50 y letters; only the first 40 get
  // bars, and the caption says so.
  std::optional<FigureSketch> long_text = shift("é" + fifty + "ö", fifty_y);
  ASSERT_TRUE(long_text.has_value());
  EXPECT_TRUE(long_text->caption.ends_with(" it moved (first 40 letters)."));
  EXPECT_EQ(occurrences(long_text->body, "<rect class=\"ovp-b\""), 40u);
  // the output must have as many letters; a single letter is too few
  EXPECT_FALSE(shift("abc", "AB"));
  EXPECT_FALSE(shift("a", "B"));
}

TEST(LetterShiftFigure, TriesTheNextTextInputUntilOneGivesNoText) {
  const Rows answer{{"score", "3", ""}, {"echo", "\"bcd\"", ""}};
  const engine::InputList short_first{{"a", engine::InputValue::str("x")}, {"b", engine::InputValue::str("abc")}};
  // a = x is passed over and b is used.
  std::optional<FigureSketch> f = letter_shift_figure(context("k_pair", answer, short_first));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "How far each letter of b moves");
  const engine::InputList list_first{{"a", engine::InputValue{engine::InputValue::Json{*json::read("[1]")}}},
                                     {"b", engine::InputValue::str("abc")}};
  // With a list value as the first input no figure is drawn, even though b is abc.
  EXPECT_FALSE(letter_shift_figure(context("k_pair", answer, list_first)));
  // an input the capability does not declare is passed over
  const engine::InputList unknown{{"zz", engine::InputValue::str("abc")}};
  // With only an undeclared input there is no text to shift.
  EXPECT_FALSE(letter_shift_figure(context("k_pair", answer, unknown)));
}

}  // namespace
}  // namespace ov::figures
