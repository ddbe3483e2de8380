// Classification of diagnostic scores at a cut-off: the 2x2 counts with sensitivity and
// specificity, and the score-list check that the ROC and Youden procedures share.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/diagnostic_tests/scores_check.h"
#include "bms/procedures/diagnostic_tests/threshold.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// These are the shared worked-example scores: five diseased and six non-diseased.
const PyValue EXAMPLE_POS = FLOATS({0.9, 0.8, 0.7, 0.55, 0.4});
const PyValue EXAMPLE_NEG = FLOATS({0.6, 0.45, 0.4, 0.3, 0.2, 0.1});

// Expected texts are Python's repr of the rounded output dict, so the counts must be ints.
TEST(DiagnosticThreshold, CountsAndProportions) {
  struct Case {
    const char* name;
    PyValue pos, neg, threshold;
    std::string expected;
  };
  // A score at or above the cut-off counts as positive, and -0.0 equals 0.0. At 0.5, diseased 0.9,
  // 0.8, 0.7 and 0.55 are TP and 0.4 is FN, so sensitivity is 4/5. Among the non-diseased, 0.6 is
  // FP and the other five are TN, so specificity is 5/6.
  const std::vector<Case> cases = {
      {"worked example", EXAMPLE_POS, EXAMPLE_NEG, F(0.5),
       "{'sensitivity': 0.8, 'specificity': 0.833333333333, 'TP': 4, 'FN': 1, 'TN': 5, 'FP': 1}"},
      {"whole-number scores, a diseased score on the cut-off", FLOATS({12, 15, 18, 22, 25, 30}),
       FLOATS({8, 10, 11, 14, 16, 19, 21}), F(15),
       "{'sensitivity': 0.833333333333, 'specificity': 0.571428571429, 'TP': 5, 'FN': 1, 'TN': 4, 'FP': 3}"},
      {"cut-off 0.79", EXAMPLE_POS, EXAMPLE_NEG, F(0.79),
       "{'sensitivity': 0.4, 'specificity': 1.0, 'TP': 2, 'FN': 3, 'TN': 6, 'FP': 0}"},
      {"equal to the cut-off in both lists", FLOATS({0.5}), FLOATS({0.5}), F(0.5),
       "{'sensitivity': 1.0, 'specificity': 0.0, 'TP': 1, 'FN': 0, 'TN': 0, 'FP': 1}"},
      {"above every score", EXAMPLE_POS, EXAMPLE_NEG, F(2.0),
       "{'sensitivity': 0.0, 'specificity': 1.0, 'TP': 0, 'FN': 5, 'TN': 6, 'FP': 0}"},
      {"at the lowest score", EXAMPLE_POS, EXAMPLE_NEG, F(0.1),
       "{'sensitivity': 1.0, 'specificity': 0.0, 'TP': 5, 'FN': 0, 'TN': 0, 'FP': 6}"},
      {"an int threshold against float scores", EXAMPLE_POS, EXAMPLE_NEG, I(0),
       "{'sensitivity': 1.0, 'specificity': 0.0, 'TP': 5, 'FN': 0, 'TN': 0, 'FP': 6}"},
      {"-0.0 is at or above the cut-off 0.0", FLOATS({-0.0, 1.0, -1.0}), FLOATS({0.0, -2.0}), F(0.0),
       "{'sensitivity': 0.666666666667, 'specificity': 0.5, 'TP': 2, 'FN': 1, 'TN': 1, 'FP': 1}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(bmed_dx_threshold_sensitivity_specificity(c.pos, c.neg, c.threshold)), c.expected) << c.name;
}

TEST(DiagnosticThreshold, RefusalsInOrder) {
  const std::string empty = "give at least one score in each group";
  const std::string score = "every score must be a finite number";
  const std::string threshold = "the threshold must be a finite number";
  struct Case {
    PyValue pos, neg, threshold;
    std::string message;
  };
  // The first case has both lists empty and a NaN threshold, yet it gets the emptiness message.
  // The fourth mixes an infinite score with a NaN threshold, yet it gets the score message. So the
  // checks run emptiness, then scores, then threshold. Booleans and strings are rejected both as
  // scores and as the threshold.
  const std::vector<Case> cases = {
      {FLOATS({}), FLOATS({}), F(NAN), empty},
      {FLOATS({}), EXAMPLE_NEG, F(0.5), empty},
      {EXAMPLE_POS, FLOATS({}), F(0.5), empty},
      {FLOATS({0.5, INFINITY}), FLOATS({NAN}), F(NAN), score},
      {FLOATS({0.5}), FLOATS({0.1, -INFINITY}), F(0.5), score},
      {FLOATS({0.5}), FLOATS({NAN}), F(0.5), score},
      {LIST({B(true)}), FLOATS({0.1}), F(0.5), score},
      {LIST({S("0.5")}), FLOATS({0.1}), F(0.5), score},
      {EXAMPLE_POS, EXAMPLE_NEG, F(INFINITY), threshold},
      {EXAMPLE_POS, EXAMPLE_NEG, F(NAN), threshold},
      {EXAMPLE_POS, EXAMPLE_NEG, B(false), threshold},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The case index labels a failure, since these cases carry no names.
    EXPECT_EQ(refusal_text(bmed_dx_threshold_sensitivity_specificity(c.pos, c.neg, c.threshold)), c.message) << i;
  }
}

TEST(DiagnosticScoresCheck, PassesIntsAndFloatsAndNamesNothingElse) {
  // A pass returns None. Ints, negatives and 1e308 are all accepted as finite scores.
  EXPECT_EQ(describe(_scores_check(LIST({I(3), F(-2.5)}), LIST({F(1e308)}))), "None");
  EXPECT_EQ(describe(_scores_check(FLOATS({1.0}), FLOATS({1.0}))), "None");
  // The first list being empty decides before anything is asked of the second.
  EXPECT_EQ(refusal_text(_scores_check(FLOATS({}), I(7))), "give at least one score in each group");
  // None as a score is refused like any other non-number.
  EXPECT_EQ(refusal_text(_scores_check(LIST({NONE()}), FLOATS({1.0}))), "every score must be a finite number");
}

}  // namespace
}  // namespace bms
