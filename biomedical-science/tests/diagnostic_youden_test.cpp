// The Youden cut-off: exact comparison of J, the highest cut-off among equal maxima, and the
// refusal when no cut-off separates the groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/diagnostic_tests/youden.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(DiagnosticYouden, BestCutOff) {
  struct Case {
    const char* name;
    PyValue pos, neg;
    std::string expected;
  };
  // J is sensitivity + specificity - 1, with scores at or above the cut-off counted as positive.
  // In the worked example at 0.55, J = 4/5 + 5/6 - 1 = 0.6333. The int/float case reaches J = 0.5
  // both at 5 (sensitivity 1/2, specificity 1) and at 2 (sensitivity 1, specificity 1/2), and the
  // higher cut-off wins.
  const std::vector<Case> cases = {
      {"worked example", FLOATS({0.9, 0.8, 0.7, 0.55, 0.4}), FLOATS({0.6, 0.45, 0.4, 0.3, 0.2, 0.1}),
       "{'threshold': 0.55, 'sensitivity': 0.8, 'specificity': 0.833333333333, 'J': 0.633333333333}"},
      {"whole-number scores", FLOATS({12, 15, 18, 22, 25, 30}), FLOATS({8, 10, 11, 14, 16, 19, 21}),
       "{'threshold': 22.0, 'sensitivity': 0.5, 'specificity': 1.0, 'J': 0.5}"},
      {"equal J at 3 and 1: the higher wins", FLOATS({3, 1}), FLOATS({2, 0}),
       "{'threshold': 3.0, 'sensitivity': 0.5, 'specificity': 1.0, 'J': 0.5}"},
      // 1/2 - 2/10 and 2/2 - 7/10 are both 3/10, but the second is 0.30000000000000004 in floats.
      {"a tie only exact fractions see", FLOATS({10, 4}), FLOATS({20, 19, 9, 8, 7, 6, 5, 3, 2, 1}),
       "{'threshold': 10.0, 'sensitivity': 0.5, 'specificity': 0.8, 'J': 0.3}"},
      {"complete separation: the lowest diseased score", FLOATS({0.9, 0.8}), FLOATS({0.1, 0.2}),
       "{'threshold': 0.8, 'sensitivity': 1.0, 'specificity': 1.0, 'J': 1.0}"},
      {"a score in both lists, int and float alike", LIST({I(5), F(2.0)}), LIST({I(2), F(1.0)}),
       "{'threshold': 5.0, 'sensitivity': 0.5, 'specificity': 1.0, 'J': 0.5}"},
      {"a cut-off beyond 12 digits comes back rounded", FLOATS({1.0000000000001, 0.3}), FLOATS({0.5}),
       "{'threshold': 1.0, 'sensitivity': 0.5, 'specificity': 1.0, 'J': 0.5}"},
      {"repeated scores", FLOATS({0.9, 0.9, 0.9, 0.2}), FLOATS({0.2, 0.2, 0.1}),
       "{'threshold': 0.9, 'sensitivity': 0.75, 'specificity': 1.0, 'J': 0.75}"},
  };
  // Output is rounded to 12 significant digits, so the cut-off 1.0000000000001 prints as 1.0.
  for (const Case& c : cases) EXPECT_EQ(describe(bmed_dx_youden_cutoff(c.pos, c.neg)), c.expected) << c.name;
}

TEST(DiagnosticYouden, RefusalsInOrder) {
  const std::string empty = "give at least one score in each group";
  const std::string score = "every score must be a finite number";
  const std::string separate = "the scores do not separate the groups (no cut-off with positive Youden index)";
  struct Case {
    PyValue pos, neg;
    std::string message;
  };
  // Empty lists are refused before any score is read, even when the other list holds NaN. In the
  // last three cases no cut-off gives J above 0; for example, equal single scores give J = 1 + 0 -
  // 1 = 0 at 1.0.
  const std::vector<Case> cases = {
      {FLOATS({}), FLOATS({NAN}), empty},
      {FLOATS({1}), FLOATS({}), empty},
      {FLOATS({1, NAN}), FLOATS({1}), score},
      {FLOATS({1}), FLOATS({-INFINITY}), score},
      {FLOATS({1.0}), FLOATS({1.0}), separate},
      {FLOATS({0.1, 0.2}), FLOATS({0.2, 0.3}), separate},
      {FLOATS({0.1, 0.2}), FLOATS({0.5, 0.9}), separate},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(refusal_text(bmed_dx_youden_cutoff(cases[i].pos, cases[i].neg)), cases[i].message) << i;
}

}  // namespace
}  // namespace bms
