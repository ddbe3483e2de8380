// Kaplan-Meier survival at a time and the median: the exact product against Python's Fraction
// arithmetic, the inclusive reading at event times, and the refusals in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/km_survival_median.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
const Vec WT = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const Vec WE = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The product 9/10 * 7/9 * 5/7 is exactly one half, which a binary64 product overshoots.
const Vec HT = {1, 2, 2, 3, 3, 4, 4, 4, 4, 4};
const Vec HE = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0};

struct Case {
  Vec times, events;
  double t;
  std::string expected;
};

std::string run(const Case& c) {
  return describe(bmed_km_survival_median(PyValue::new_float_list(c.times), PyValue::new_float_list(c.events), F(c.t)));
}

TEST(SurvivalKmMedian, EstimatesAndMedians) {
  const std::vector<Case> cases = {
      {WT, WE, 12, "{'S_t': 0.752941176471, 'median': 23.0}"},
      {WT, WE, 6, "{'S_t': 0.857142857143, 'median': 23.0}"},
      {WT, WE, 0, "{'S_t': 1.0, 'median': 23.0}"},
      {{2, 3, 3, 5, 8, 9, 12, 15}, {1, 0, 1, 1, 0, 1, 1, 0}, 6, "{'S_t': 0.6, 'median': 9.0}"},
      {HT, HE, 3, "{'S_t': 0.5, 'median': 3.0}"},
      {HT, HE, 2.5, "{'S_t': 0.7, 'median': 3.0}"},
      // A censoring at the event time is at risk there.
      {{6, 6}, {1, 0}, 6, "{'S_t': 0.5, 'median': 6.0}"},
      {{6, 6}, {1, 0}, 100, "{'S_t': 0.5, 'median': 6.0}"},
      // The median comes from the whole curve, whatever t is.
      {{1, 2}, {1, 0}, 0.5, "{'S_t': 1.0, 'median': 1.0}"},
      {{1, 2, 3}, {0, 0, 0}, 2, "{'S_t': 1.0, 'median': None}"},
      {{1, 2, 3}, {1, 1, 1}, 3, "{'S_t': 0.0, 'median': 2.0}"},
      {{1, 2, 3}, {1, 1, 1}, 2.5, "{'S_t': 0.333333333333, 'median': 2.0}"},
      {{1, 2, 3, 4}, {1, 0, 0, 0}, 3, "{'S_t': 0.75, 'median': None}"},
      {{3.7, 1.1, 2.2, 9.9, 4.4, 5.5}, {1, 1, 0, 1, 0, 1}, 5, "{'S_t': 0.625, 'median': 5.5}"},
      {{0, 0, 1}, {1, 0, 0}, 0, "{'S_t': 0.666666666667, 'median': None}"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.t;
}

TEST(SurvivalKmMedian, RefusalsInOrder) {
  const std::string length = "refused: give one event indicator per time (times)";
  const std::string times = "refused: times must be finite and >= 0";
  const std::string events = "refused: event indicators are 1 (event) or 0 (censored)";
  const std::string t_msg = "refused: the time t must be zero or positive";
  const std::vector<Case> cases = {
      {{6, 7, 10}, {1, 1}, 8, length},
      {{}, {}, 8, length},
      {{6, 7, 8}, {1, 2}, -1, length},
      {{6, 7, -1}, {1, 1, 1}, 8, times},
      {{6, INFINITY, 10}, {1, 2, 1}, 8, times},
      {{NAN}, {1}, 8, times},
      {{6, 7, 10}, {1, 2, 1}, 8, events},
      {{6, 7, 10}, {1, 0.5, 1}, 8, events},
      {{6, 7, 10}, {1, -1, 1}, 8, events},
      {{6, 7}, {1, 2}, -1, events},
      {WT, WE, -1, t_msg},
      {WT, WE, INFINITY, t_msg},
      {WT, WE, NAN, t_msg},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
