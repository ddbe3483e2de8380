// Nelson-Aalen cumulative hazard: the exact sum of d/n up to and including t, and the refusals
// in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/nelson_aalen.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
// At 12 the sum is 3/21 + 1/17 + 1/15 = 0.268347, from the event times 6, 7 and 10.
const Vec WT = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const Vec WE = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct Case {
  Vec times, events;
  double t;
  std::string expected;
};

// describe gives {'H_t': ...} or the refusal text.
std::string run(const Case& c) {
  return describe(
      bmed_nelson_aalen_hazard(PyValue::new_float_list(c.times), PyValue::new_float_list(c.events), F(c.t)));
}

// Events at t itself count: for times 1 and 2 that are both events, H(2) = 1/2 + 1/1 = 1.5, and an
// event at 0 adds 1/3 at t = 0.
TEST(SurvivalNelsonAalen, CumulativeHazard) {
  const std::vector<Case> cases = {
      {WT, WE, 12, "{'H_t': 0.268347338936}"},
      // Three tied events at 6 among 21 at risk are one term 3/21.
      {WT, WE, 6, "{'H_t': 0.142857142857}"},
      {WT, WE, 5.9, "{'H_t': 0.0}"},
      {{2, 3, 3, 5, 8, 9, 12, 15}, {1, 0, 1, 1, 0, 1, 1, 0}, 10, "{'H_t': 0.80119047619}"},
      {{1, 2, 3}, {0, 0, 0}, 10, "{'H_t': 0.0}"},
      {{1, 2}, {1, 1}, 1, "{'H_t': 0.5}"},
      {{1, 2}, {1, 1}, 2, "{'H_t': 1.5}"},
      {{0, 2, 3}, {1, 0, 1}, 0, "{'H_t': 0.333333333333}"},
      {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, {1, 1, 1, 1, 1, 1, 1}, 1, "{'H_t': 2.59285714286}"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.t;
}

// The indicator count comes before t, times before indicators, and indicators before t; t must be
// finite and not negative.
TEST(SurvivalNelsonAalen, RefusalsInOrder) {
  const std::string events = "refused: event indicators are 1 (event) or 0 (censored)";
  const std::vector<Case> cases = {
      {{6, 7, 10}, {1, 1}, -1, "refused: give one event indicator per time (times)"},
      {{6, -2}, {1, 0.5}, 1, "refused: times must be finite and >= 0"},
      {{6, 7}, {1, 0.5}, 1, events},
      {{6, 7}, {1, 2}, 1, events},
      {WT, WE, -1, "refused: the time t must be zero or positive"},
      {WT, WE, INFINITY, "refused: the time t must be zero or positive"},
  };
  // Failures report the case index.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
