// The truth-table figure over assignments and over formulas (rows, rings, joint column, budget
// checks, spellings of truth values) and the genotype figure (bars per genotype, the 3 by 3
// grid, which texts are genotypes).
#include "ov/figures/truth_kinds.h"

#include <gtest/gtest.h>

#include <tuple>

#include "figure_test_pack.h"
#include "kinds_test_pack.h"
#include "ov/figures/bar_chart.h"
#include "ov/figures/grids.h"
#include "ov/figures/planner.h"

namespace ov::figures {
namespace {

using testing::kinds_calls;
using testing::kinds_dispatch_count;
using testing::kinds_test_pack;
using Rows = std::vector<std::tuple<std::string, std::string, std::string>>;

// True when part occurs anywhere in body.
bool has(const std::string& body, std::string_view part) { return body.find(part) != std::string::npos; }

engine::InputValue text(std::string t) { return engine::InputValue::str(std::move(t)); }

// Builds a SOLVED context from JSON rows, always on kinds_test_pack; every row value must parse.
FigureContext context(std::string_view key, engine::InputList inputs, Rows rows) {
  engine::Outcome o = engine::new_outcome(engine::SOLVED, "");
  for (auto& [symbol, value, unit] : rows) o.values.push_back({symbol, *json::read(value), unit});
  return build_context(kinds_test_pack(), key, inputs, o);
}

// The sampler's clock always returns a default TimePoint, so time never counts against it.
Sampler sampler_for(std::string_view key, uint64_t budget) {
  return make_sampler(kinds_test_pack(), std::string(key), std::nullopt, budget, std::nullopt,
                      [] { return TimePoint{}; });
}

// Fixture for tests that read the shared dispatch counter and call log; both persist between
// tests, so SetUp resets them to start each test from zero.
class TruthKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    kinds_dispatch_count() = 0;
    kinds_calls().clear();
  }
};

TEST(TruthReplacement, KeepsTheSpellingOfTheValue) {
  struct Case {
    std::string_view value;
    bool bit;
    std::string_view out;
  };
  // With bit false, each true spelling maps to the false one in the same style (True to False, T
  // to F, TRUE to FALSE, 1 to 0), and the mixed tRUE becomes lower-case false; with bit true, a
  // true value stays as it is and a false one becomes the matching true one.
  const Case cases[] = {{"True", false, "False"}, {"T", false, "F"}, {"TRUE", false, "FALSE"}, {"1", false, "0"},
                        {"tRUE", false, "false"}, {"t", true, "t"},  {"0", true, "1"},         {"f", true, "t"},
                        {"false", true, "true"},  {"F", true, "T"},  {"FALSE", true, "TRUE"},  {"1", true, "1"}};
  for (const Case& c : cases) EXPECT_EQ(truth_replacement(c.value, c.bit), c.out) << c.value << " " << c.bit;
}

TEST(SubstituteVariables, WritesEachOccurrenceByItsBit) {
  const std::string f = "(p and not q) or p_2";
  const std::optional<Formula> read = read_formula(f);
  ASSERT_TRUE(read.has_value());
  const std::vector<std::string> vars{"p", "p_2", "q"};
  // Bit i of the mask belongs to vars[i]: 0b101 sets p and q and clears p_2, and p_2 is replaced
  // as one name, not as p followed by _2.
  EXPECT_EQ(substitute_variables(f, read->occurrences, vars, 0b101, "1", "0"), "(1 and not 1) or 0");
  // 0b010 sets only p_2, written with the true and false texts given.
  EXPECT_EQ(substitute_variables(f, read->occurrences, vars, 0b010, "true", "false"), "(false and not false) or true");
  // a name missing from the list counts as false
  const std::vector<std::string> only_q{"q"};
  // Only q is listed, at bit 0, and the mask 1 sets it; p and p_2 become 0.
  EXPECT_EQ(substitute_variables(f, read->occurrences, only_q, 1, "1", "0"), "(0 and not 1) or 0");
}

TEST_F(TruthKinds, TabulatesAnAssignmentRowByRow) {
  const FigureContext ctx = context("k_logic", {{"values", text("p = 1, q = 0")}}, {{"holds", "true", ""}});
  Sampler s = sampler_for("k_logic", 10);
  std::optional<FigureSketch> f = truth_table_figure(s, ctx);
  ASSERT_TRUE(f.has_value());
  // Three calls cover the assignments 00, 01 and 11; the user's own p = 1, q = 0 is not evaluated
  // again.
  EXPECT_EQ(kinds_calls(), (std::vector<std::string>{"p = 0, q = 0", "p = 0, q = 1", "p = 1, q = 1"}));
  EXPECT_EQ(f->title, "Truth table: holds for every value of p, q");
  EXPECT_EQ(f->caption,
            "Whether p and not q holds for each of the 4 assignments of 0 and 1 to p, q, each computed with that "
            "assignment as values and your other inputs as entered; 1 of 4 give a nonzero value. Ringed row: your "
            "values (p = 1, q = 0) gives holds = 1.");
  const std::vector<std::string> names{"p", "q"};
  // Rows run 00, 01, 10, 11, so the single 1 is the third row, index 2: the user's assignment,
  // which the caption rings.
  const std::vector<TruthColumn> columns{{"holds", {0.0, 0.0, 1.0, 0.0}}};
  EXPECT_EQ(f->body, truth_table_grid(names, columns, true, 2, ctx.heading_label));
  // three evaluations are needed
  Sampler short_budget = sampler_for("k_logic", 2);
  kinds_dispatch_count() = 0;
  // A budget of 2 cannot cover the three evaluations, so the figure is refused before any
  // dispatch.
  EXPECT_FALSE(truth_table_figure(short_budget, ctx));
  EXPECT_EQ(kinds_dispatch_count(), 0);
}

TEST_F(TruthKinds, DrawsFiveAssignedNamesAsAKarnaughMap) {
  const std::string values = "p = True, q = F, r = 1, s = TRUE, t = tRUE";
  const FigureContext ctx = context("k_logic", {{"values", text(values)}}, {{"holds", "true", ""}});
  Sampler s = sampler_for("k_logic", 40);
  std::optional<FigureSketch> f = truth_table_figure(s, ctx);
  ASSERT_TRUE(f.has_value());
  // Five names give 32 assignments; 31 are dispatched, because the user's own is already known.
  EXPECT_EQ(kinds_dispatch_count(), 31);
  // The all-false assignment keeps each spelling: True becomes False, F stays, 1 becomes 0, TRUE
  // becomes FALSE and tRUE becomes false.
  EXPECT_EQ(kinds_calls()[0], "p = False, q = F, r = 0, s = FALSE, t = false");
  EXPECT_TRUE(has(f->caption, " to p, q, r, s, t (cells ordered as a Karnaugh map), each computed"));
  EXPECT_TRUE(
      has(f->caption, ". Ringed cell: your values (p = True, q = F, r = 1, s = TRUE, t =...) gives holds = 1."));
  // With p and q fixed, the other three names take 2^3 = 8 values.
  EXPECT_TRUE(has(f->caption, "; 8 of 32 give a nonzero value."));  // p true and q false
  EXPECT_TRUE(has(f->body, "<rect class=\"ovp-k\""));
  EXPECT_EQ(f->title, "Truth table: holds for every value of p, q, r, s, t");
}

TEST_F(TruthKinds, GivesAFormulaThatMovesTheAnswerItsOwnColumn) {
  const FigureContext ctx = context("k_formula", {{"f", text("p and not q")}},
                                    {{"sat", "false", ""}, {"witness", R"({"p": true, "q": 0})", ""}});
  Sampler s = sampler_for("k_formula", 20);
  std::optional<FigureSketch> f = truth_table_figure(s, ctx);
  ASSERT_TRUE(f.has_value());
  // The bare values 1 and 0 are evaluated first, then the formula with each of the four
  // assignments substituted.
  EXPECT_EQ(kinds_calls(),
            (std::vector<std::string>{"1", "0", "0 and not 0", "0 and not 1", "1 and not 0", "1 and not 1"}));
  EXPECT_EQ(f->title, "Truth table of f over p, q");
  EXPECT_EQ(f->caption,
            "Every assignment of true (1) and false (0) to p, q (4 rows), each computed with the variables of f "
            "replaced by those values. Column f: the formula's value in that row; 1 of 4 rows make it true. Ringed: "
            "witness (p = 1, q = 0).");
  const std::vector<std::string> vars{"p", "q"};
  const std::vector<TruthColumn> columns{{"f", {0.0, 0.0, 1.0, 0.0}}};
  // Row index 2, p = 1 and q = 0, is the witness that the caption rings.
  EXPECT_EQ(f->body, truth_table_grid(vars, columns, true, 2, ctx.heading_label));
}

TEST_F(TruthKinds, AddsTheJointColumnForTwoFormulas) {
  const FigureContext ctx = context("k_formula", {{"f", text("p and not q")}, {"g", text("q or r")}},
                                    {{"sat", "false", ""}, {"witness", R"({"x": true})", ""}});
  Sampler s = sampler_for("k_formula", 60);
  std::optional<FigureSketch> f = truth_table_figure(s, ctx);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(
      f->caption,
      "Every assignment of true (1) and false (0) to p, q, r (8 rows), each computed with the variables of f and g "
      "replaced by those values. Columns f, g: each formula's value in that row; column sat (both formulas "
      "hold): the answer for that row's values alone; 1 of 8 rows give true.");
  // the budget reserves a column for each marked formula and the joint one before testing
  Sampler tight = sampler_for("k_formula", 17);
  std::optional<FigureSketch> g = truth_table_figure(tight, ctx);
  ASSERT_TRUE(g.has_value());
  // With a budget of 17 the figure is still drawn, but its caption describes only the joint sat
  // column, without the columns for f and g.
  EXPECT_TRUE(has(g->caption, "replaced by those values. column sat (both formulas hold)")) << g->caption;
}

TEST_F(TruthKinds, LeavesOutWhatItCannotTabulate) {
  struct Case {
    std::string_view key;
    engine::InputList inputs;
    Rows rows;
  };
  // The first case holds seven distinct names across f and g: a, b, c, d, e, f1 and g1.
  const Case cases[] = {
      // seven variables
      {"k_formula", {{"f", text("a and b and c and d")}, {"g", text("e or f1 or g1")}}, {{"sat", "true", ""}}},
      // no boolean output
      {"k_formula", {{"f", text("p and q")}}, {{"sat", "1", ""}}},
      // formulas the capability cannot read in any row
      {"k_formula", {{"f", text("p and (")}}, {{"sat", "true", ""}}},
      // no text input at all
      {"k_roots", {{"c", text("2")}}, {{"disc", "1", ""}}},
      // a text that is neither an assignment nor a formula
      {"k_formula", {{"f", text("hello")}}, {{"sat", "true", ""}}},
      {"k_formula", {{"f", text("p ∧ ¬ q ∨ 🙂")}}, {{"sat", "true", ""}}},
  };
  for (const Case& c : cases) {
    // Each case gets a budget of 400, so a refusal comes from the inputs, not from the budget.
    Sampler s = sampler_for(c.key, 400);
    EXPECT_FALSE(truth_table_figure(s, context(c.key, c.inputs, c.rows))) << c.key;
  }
  // six variables make an 8 by 8 map
  const FigureContext six =
      context("k_formula", {{"f", text("a and b and c")}, {"g", text("d or e or f1")}}, {{"sat", "true", ""}});
  Sampler s = sampler_for("k_formula", 400);
  std::optional<FigureSketch> f = truth_table_figure(s, six);
  ASSERT_TRUE(f.has_value());
  // Six variables give 2^6 = 64 cells, an 8 by 8 map, drawn without the per-formula columns.
  EXPECT_TRUE(has(f->caption, "(64 cells, ordered as a Karnaugh map)"));
  EXPECT_FALSE(has(f->caption, "Columns"));
}

TEST_F(TruthKinds, VariesEachGeneOfTheLastGenotypeAndTheFirstGeneOfTwo) {
  const FigureContext ctx =
      context("k_genes", {{"p1", text("AaBb")}, {"p2", text(" aaBb ")}}, {{"share", "0.375", ""}});
  Sampler s = sampler_for("k_genes", 40);
  const std::vector<FigureSketch> f = genotype_figure(s, ctx);
  ASSERT_EQ(f.size(), 2u);
  // The bars try each of the two genes of p2 in three genotypes, six bars; two are the user's own
  // aa and Bb, so four are evaluated. The 3 by 3 grid adds its nine cells less the user's own,
  // eight more: 12 in all.
  EXPECT_EQ(kinds_dispatch_count(), 12);
  const std::vector<std::string> bars{"AA", "Aa", "aa", "BB", "Bb", "bb"};
  // Indices 2 and 4 are aa and Bb, the user's own genotypes for the two genes of p2.
  const std::vector<size_t> own{2, 4};
  EXPECT_EQ(f[0].body, bar_chart_one(bars, BarSeries{"", {0.625, 0.5, 0.375, 0.5, 0.375, 0.25}}, own,
                                     "Genotype of one gene of p2", "Share of dominant alleles", ctx.heading_label));
  EXPECT_EQ(f[0].title, "Share of dominant alleles for each genotype of each gene of p2");
  EXPECT_EQ(
      f[0].caption,
      "Each bar: share of dominant alleles with one gene of p2 changed to the genotype under it, every other gene "
      "and input as you entered them. Highlighted: your p2 = aaBb, which gives share = 0.375.");
  const std::vector<std::string> rows{"p1 AA", "p1 Aa", "p1 aa"}, cols{"p2 AA", "p2 Aa", "p2 aa"};
  // The cell for p1 Aa and p2 aa, row 1 and column 2, holds the answer 0.375.
  EXPECT_EQ(f[1].body, heat_map_figure({{0.75, 0.625, 0.5}, {0.625, 0.5, 0.375}, {0.5, 0.375, 0.25}}, rows, cols,
                                       ctx.heading_label));
  EXPECT_EQ(f[1].title, "Share of dominant alleles for every genotype of the first gene of p1 and p2");
  EXPECT_EQ(
      f[1].caption,
      "Each cell: share of dominant alleles with the first gene of p1 (row) and of p2 (column) as labelled, every "
      "other gene and input as you entered them (your p1 = AaBb, p2 = aaBb; share = 0.375).");
  // the user's own cell reuses the answer
  EXPECT_EQ(std::count(kinds_calls().begin(), kinds_calls().end(), "AaBb|aaBb"), 0);
  // with 7 evaluations left after the bars the grid is not drawn
  Sampler eleven = sampler_for("k_genes", 11);
  // Eleven evaluations pay for the four bars and leave seven, one short of the grid's eight.
  EXPECT_EQ(genotype_figure(eleven, ctx).size(), 1u);
}

TEST_F(TruthKinds, FindsGenotypesOnlyInPairedLetterTexts) {
  auto sketches = [](std::string p1, std::string p2) {
    Sampler s = sampler_for("k_genes", 40);
    return genotype_figure(
        s, context("k_genes", {{"p1", text(std::move(p1))}, {"p2", text(std::move(p2))}}, {{"share", "0.5", ""}}));
  };
  // Rejected pairs: different genes, different lengths, an odd letter count, digits, a pair of
  // different letters, nine genes, a non-ASCII letter and empty texts.
  for (auto [p1, p2] : std::vector<std::pair<std::string, std::string>>{{"AaBb", "AaCc"},
                                                                        {"AaBb", "Aa"},
                                                                        {"Aab", "aab"},
                                                                        {"A1", "a1"},
                                                                        {"Ab", "ab"},
                                                                        {"AaBbCcDdEeFfGgHhIi", "AaBbCcDdEeFfGgHhIi"},
                                                                        {"Äa", "aa"},
                                                                        {"", ""}})
    EXPECT_TRUE(sketches(p1, p2).empty()) << p1 << " " << p2;
  const std::vector<FigureSketch> f = sketches("aA", "aA");
  ASSERT_FALSE(f.empty());
  // A pair written aA is accepted and shown in the order typed.
  EXPECT_TRUE(has(f[0].body, ">aA</text>"));
  EXPECT_TRUE(has(f[0].caption, "Highlighted: your p2 = aA"));
  // Eight genes are still accepted, and both figures are drawn.
  EXPECT_EQ(sketches("AaBbCcDdEeFfGgHh", "aaBbCcDdEeFfGgHh").size(), 2u);  // eight genes
}

}  // namespace
}  // namespace ov::figures
