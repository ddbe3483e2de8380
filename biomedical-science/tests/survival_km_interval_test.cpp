// Kaplan-Meier confidence interval on the log(-log) scale: values against Python's float
// arithmetic, the level's edge values, and the refusals in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/km_confidence_interval.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
// At 12 the steps at 6, 7 and 10 give S = 18/21 * 16/17 * 14/15 = 0.752941.
const Vec WT = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const Vec WE = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// t is the time at which S is read, and level is the confidence level.
struct Case {
  Vec times, events;
  double t, level;
  std::string expected;
};

// Both t and the level go in as Python floats; describe yields the dictionary or the refusal text.
std::string run(const Case& c) {
  return describe(bmed_km_confidence_interval(PyValue::new_float_list(c.times), PyValue::new_float_list(c.events),
                                              F(c.t), F(c.level)));
}

TEST(SurvivalKmInterval, EstimatesAndLimits) {
  // Two ulps below 1, so the level passes the range check yet makes z large enough for the lower
  // limit to underflow.
  const double below_one_2 = std::nextafter(std::nextafter(1.0, 0.0), 0.0);
  // For two subjects at 6 with one event, S = 0.5, Greenwood's sum is 1/(2*1) = 0.5 and the
  // log(-log) se is sqrt(0.5) / ln 2 = 1.020; the limits are 0.5 raised to exp(+-1.96 * 1.020),
  // that is to 7.385 and 1/7.385, giving 0.00598 and 0.9104.
  const std::vector<Case> cases = {
      {WT, WE, 12, 0.95, "{'S_t': 0.752941176471, 'lower': 0.5031995108, 'upper': 0.889361835169}"},
      // 95% as a question states it.
      {WT, WE, 12, 0.9500000000000001, "{'S_t': 0.752941176471, 'lower': 0.5031995108, 'upper': 0.889361835169}"},
      {WT, WE, 12, 0.5, "{'S_t': 0.752941176471, 'lower': 0.680693324171, 'upper': 0.811112817273}"},
      {WT, WE, 6, 0.95, "{'S_t': 0.857142857143, 'lower': 0.619717955266, 'upper': 0.951551747647}"},
      {{2, 3, 3, 5, 8, 9, 12, 15},
       {1, 0, 1, 1, 0, 1, 1, 0},
       8,
       0.9,
       "{'S_t': 0.6, 'lower': 0.258166790598, 'upper': 0.824730437997}"},
      {{1, 2, 2, 3, 3, 4, 4, 4, 4, 4},
       {1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
       3,
       0.95,
       "{'S_t': 0.5, 'lower': 0.183605590619, 'upper': 0.753174076998}"},
      {{6, 6}, {1, 0}, 6, 0.95, "{'S_t': 0.5, 'lower': 0.00598308763915, 'upper': 0.910410084837}"},
      {{2, 3, 5}, {1, 1, 1}, 3, 0.95, "{'S_t': 0.333333333333, 'lower': 0.00896162833098, 'upper': 0.774148650361}"},
      // The last event lies after t, so its drop to 0 is never looked at.
      {{1, 2, 3}, {1, 1, 1}, 2.5, 0.95, "{'S_t': 0.333333333333, 'lower': 0.00896162833098, 'upper': 0.774148650361}"},
      // A level just short of 1 with two subjects: the lower limit underflows to 0.
      {{6, 6}, {1, 0}, 6, below_one_2, "{'S_t': 0.5, 'lower': 0.0, 'upper': 0.99984018034}"},
  };
  // Failures report t and the level.
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.t << " " << c.level;
}

// The order shown is indicator count, times, indicators, t, level finiteness, level range, the
// quantile's own refusal, and last the two refusals from the curve; t = -8 with level 2 shows the
// data checks come first, and t = -1 with level 2 shows that t precedes the level.
TEST(SurvivalKmInterval, RefusalsInOrder) {
  const std::string level_range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  // S reaches 0 once every subject still at risk has failed by t, as at 5 when all of 2, 3 and 5
  // fail, and log(0) has no value.
  const std::string zero = "refused: the survival estimate reaches 0 by t: the log(-log) interval is undefined";
  // With no event at or before t, as at 1 for times 2, 3, 5 or with every subject censored, S
  // stays 1 and -log S is 0.
  const std::string none = "refused: no event at or before t: S(t) = 1 and the interval is undefined";
  const std::vector<Case> cases = {
      {{6, 7, 10}, {1, 1}, 8, 0.95, "refused: give one event indicator per time (times)"},
      {{6, -7}, {1, 1}, -8, 2, "refused: times must be finite and >= 0"},
      {{6, 7}, {1, 3}, -8, 2, "refused: event indicators are 1 (event) or 0 (censored)"},
      {WT, WE, -1, 2, "refused: the time t must be zero or positive"},
      {WT, WE, NAN, 0.95, "refused: the time t must be zero or positive"},
      {WT, WE, 12, NAN, "refused: the confidence level must be a finite number"},
      {WT, WE, 12, INFINITY, "refused: the confidence level must be a finite number"},
      {WT, WE, 12, 1, level_range},
      {WT, WE, 12, 0.4, level_range},
      {WT, WE, 12, 95, level_range},
      {{2, 3, 5}, {1, 1, 1}, 1, 1, level_range},
      // The largest level below 1 passes the check, but 0.5 + level/2 rounds to 1.
      {WT, WE, 12, std::nextafter(1.0, 0.0), "refused: p must be in the range 0.0 < p < 1.0"},
      {{2, 3, 5}, {1, 1, 1}, 1, 0.95, none},
      {{2, 3, 5}, {0, 0, 0}, 10, 0.95, none},
      {{2, 3, 5}, {1, 1, 1}, 5, 0.95, zero},
      {{2, 3, 5}, {1, 1, 1}, 10, 0.95, zero},
  };
  // Failures report the case index.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
