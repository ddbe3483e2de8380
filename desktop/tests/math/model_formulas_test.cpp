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
      if (cap.cond_math[i]) expect_sets(fonts(), *cap.cond_math[i], CONDITION_SIZE, key + " cond_math " + std::to_string(i));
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

}  // namespace
}  // namespace desktop::math_test
