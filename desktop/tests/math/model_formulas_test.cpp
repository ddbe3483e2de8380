// Every glyph tree of the built-in model index passes the check and sets at the sizes the
// capability pages use, as the self-test requires.
#include <cmath>

#include "desktop/data/index_records.h"
#include "desktop/math/formula.h"
#include "math_fixture.h"

namespace desktop::math_test {
namespace {

class ModelFormulas : public MathTest {};

void expect_sets(const FontSet& fonts, const MathNode& tree, float size, const std::string& what) {
  EXPECT_EQ(check_formula(tree), std::nullopt) << what;
  const auto extent = typeset_formula(fonts, tree, size);
  ASSERT_TRUE(extent.has_value()) << what << ": " << extent.error();
  EXPECT_GT(extent->width, 0) << what;
  EXPECT_GT(extent->ascent + extent->descent, 0) << what;
}

TEST_F(ModelFormulas, EveryEquationAndConditionTreeSets) {
  const ModelIndex& index = model_index(0);
  ASSERT_FALSE(index.caps.empty());
  for (const auto& [key, cap] : index.caps) {
    // Every capability has its equations as a tree, so no page falls back to plain text.
    ASSERT_TRUE(cap.math.has_value()) << key;
    expect_sets(fonts(), *cap.math, EQUATION_SIZE, key + " math");
    for (size_t i = 0; i < cap.cond_math.size(); ++i) {
      if (cap.cond_math[i])
        expect_sets(fonts(), *cap.cond_math[i], CONDITION_SIZE, key + " cond_math " + std::to_string(i));
    }
  }
}

TEST_F(ModelFormulas, EveryEquationFitsAColumnInFiniteLines) {
  const ModelIndex& index = model_index(0);
  for (float column : {700.0f, 420.0f, 80.0f}) {
    for (const auto& [key, cap] : index.caps) {
      const std::vector<MathBox> lines = equation_lines(ctx(), *cap.math, column);
      ASSERT_FALSE(lines.empty()) << key;
      for (const MathBox& line : lines) {
        EXPECT_TRUE(std::isfinite(line.width) && std::isfinite(line.ascent) && std::isfinite(line.descent)) << key;
        EXPECT_GT(line.width, 0) << key;
      }
    }
  }
}

// The geometry of formulas as the page showed them when their pixels were looked at.
TEST_F(ModelFormulas, BodyMassIndexSetsAsOnThePage) {
  const CapData* cap = model_index(0).find_cap("bmed_bmi");
  ASSERT_NE(cap, nullptr);
  const float s = EQUATION_SIZE, script = 0.71f * s, eps = 1e-3f;
  const MathBox box = layout_node(ctx(), *cap->math, {s, s, true});
  std::vector<std::string> texts;
  for (const PlacedRun& r : runs_of(box)) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"BMI", "=", "m", "h", "2"}));

  // BMI, then "=" with a relation's space on both sides, then the fraction.
  const float bmi = run_width("BMI", "math", s), eq = run_width("=", "math", s);
  EXPECT_NEAR(run_named(box, "BMI").x, 0, eps);
  EXPECT_NEAR(run_named(box, "=").x, bmi + 0.28f * s, eps);
  const float frac_x = bmi + 0.28f * s + eq + 0.28f * s;
  const float p = 0.12f * s;
  const float h_squared = run_width("h", "math-it", s) + 0.06f * s + run_width("2", "math", script) + 0.04f * s;
  const float w = std::fmax(run_width("m", "math-it", s), h_squared) + 2 * p;
  EXPECT_NEAR(box.width, frac_x + w, eps);

  // The bar lies on the axis; m is centred over it, h² under it with the 2 raised off the h.
  const MathItem::Rule bar = shapes_of<MathItem::Rule>(box).at(0);
  EXPECT_NEAR((bar.min.y + bar.max.y) / 2, -0.3f * s, eps);
  EXPECT_NEAR(bar.min.x, frac_x + p / 2, eps);
  EXPECT_NEAR(bar.max.x, frac_x + w - p / 2, eps);
  const PlacedRun m = run_named(box, "m"), h = run_named(box, "h"), two = run_named(box, "2");
  EXPECT_NEAR(m.x + m.width / 2, frac_x + w / 2, eps);
  EXPECT_NEAR(h.x, frac_x + (w - h_squared) / 2, eps);
  EXPECT_NEAR(two.x, h.x + h.width + 0.06f * s, eps);
  const float h_baseline = h.top + baseline_of(fonts(), "math-it", s);
  // "h" is a tall letter: the 2 rises with it, 0.74 s less 0.3 s.
  EXPECT_NEAR(two.top + baseline_of(fonts(), "math", script), h_baseline - 0.44f * s, eps);
  // The denominator's top (the raised 2's height) is the display gap below the bar.
  const float denominator_ascent = std::fmax(0.74f * s, 0.44f * s + 0.74f * script);
  EXPECT_NEAR(h_baseline - denominator_ascent - bar.max.y, 0.16f * s, eps);
}

TEST_F(ModelFormulas, OralPeakBreaksIntoItsTwoEquationsInANarrowColumn) {
  const CapData* cap = model_index(0).find_cap("bmed_pk_oral_peak");
  ASSERT_NE(cap, nullptr);
  const MathBox whole = layout_node(ctx(), *cap->math, {EQUATION_SIZE, EQUATION_SIZE, true});
  const std::vector<MathBox> lines = equation_lines(ctx(), *cap->math, 284);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(runs_of(lines[0]).front().text, "t");
  EXPECT_EQ(runs_of(lines[0]).back().text, ",");
  EXPECT_EQ(runs_of(lines[1]).front().text, "C");
  // Both at the full size, and together the whole less the quad where the line broke.
  EXPECT_NEAR(lines[0].width + lines[1].width, whole.width - EQUATION_SIZE, 1e-2f);
  EXPECT_EQ(runs_of(lines[1]).front().size, EQUATION_SIZE);
}

}  // namespace
}  // namespace desktop::math_test
