// Restricted mean survival time: the area under the Kaplan-Meier steps against Python's float
// arithmetic, with tau before, at and beyond event times, and the refusals in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/restricted_mean.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
const Vec WT = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const Vec WE = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct Case {
  Vec times, events;
  double tau;
  std::string expected;
};

std::string run(const Case& c) {
  return describe(bmed_restricted_mean_survival_time(PyValue::new_float_list(c.times),
                                                     PyValue::new_float_list(c.events), F(c.tau)));
}

TEST(SurvivalRmst, AreaUnderTheSteps) {
  const std::vector<Case> cases = {
      {WT, WE, 20, "{'RMST': 16.1165266106}"},
      {WT, WE, 5, "{'RMST': 5.0}"},
      // The drop at 22 = tau is not applied: the tau-20 value plus 2 * S(16).
      {WT, WE, 22, "{'RMST': 17.3714285714}"},
      // Beyond the last time the curve keeps its value after 23.
      {WT, WE, 40, "{'RMST': 25.5282913165}"},
      {{2, 3, 3, 5, 8, 9, 12, 15}, {1, 0, 1, 1, 0, 1, 1, 0}, 10, "{'RMST': 7.175}"},
      {{3, 5, 8}, {0, 0, 0}, 6, "{'RMST': 6.0}"},
      {{1, 2, 3}, {1, 1, 1}, 5, "{'RMST': 2.0}"},
      // The censoring at 2 is at risk there: rows (2, 3, 1) and (4, 1, 1).
      {{2, 2, 4}, {1, 0, 1}, 5, "{'RMST': 3.33333333333}"},
      {{0, 2, 3}, {1, 0, 1}, 4, "{'RMST': 2.0}"},
      {{0.3, 0.1, 0.7, 0.2}, {1, 1, 0, 1}, 0.65, "{'RMST': 0.3125}"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.tau;
}

TEST(SurvivalRmst, RefusalsInOrder) {
  const std::string tau = "refused: tau must be a positive number";
  const std::vector<Case> cases = {
      {{6, 7, 10}, {1, 1}, 0, "refused: give one event indicator per time (times)"},
      {{6, NAN}, {1, 1}, 0, "refused: times must be finite and >= 0"},
      {{6, 7}, {1, 9}, 0, "refused: event indicators are 1 (event) or 0 (censored)"},
      {WT, WE, 0, tau},
      {WT, WE, -3, tau},
      {WT, WE, INFINITY, tau},
      {WT, WE, NAN, tau},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
