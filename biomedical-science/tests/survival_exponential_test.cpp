// Exponential survival fit and hazard ratio: values against Python's float arithmetic and the
// refusals of both computes in the order checked (group 1's data, group 2's, the hazards, the
// level).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/exponential.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
// The one-sample data: nine events in a total time of 109 + 250 = 359.
const Vec WT = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const Vec WE = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The first nine times of WT, all of them events, in a total time of 109.
const Vec G1 = {6, 6, 6, 7, 10, 13, 16, 22, 23};
const Vec G1E(9, 1.0);
const Vec G2 = {6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
// Four events in a total time of 250.
const Vec G2E = {1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
// Two events in a total time of 12, used as the group that passes every check when the other group
// is meant to be refused.
const Vec OK_T = {2, 4, 6}, OK_E = {1, 1, 0};

// Indicators go through this as well, so they too reach the compute as floats.
PyValue fl(const Vec& v) { return PyValue::new_float_list(v); }

// The hazard is events over total time, the mean is its reciprocal and the median is ln 2 over the
// hazard: 9 / 359 = 0.0250696, 359 / 9 = 39.889 and 0.6931 * 39.889 = 27.649.
TEST(SurvivalExponential, FitValuesAndRefusals) {
  struct Case {
    Vec times, events;
    std::string expected;
  };
  // The 1e-300 times give a hazard of 2 / 2e-300 = 1e+300, still finite, and a median near
  // 6.93e-301, still a normal double.
  const std::vector<Case> cases = {
      {WT, WE, "{'hazard': 0.025069637883, 'mean': 39.8888888889, 'median': 27.648870869}"},
      {{2.5, 3.1, 4, 7.2, 8.8},
       {1, 1, 0, 1, 0},
       "{'hazard': 0.1171875, 'mean': 8.53333333333, 'median': 5.91485594078}"},
      {{2, 3}, {1, 0}, "{'hazard': 0.2, 'mean': 5.0, 'median': 3.4657359028}"},
      {{1e-300, 1e-300}, {1, 1}, "{'hazard': 1e+300, 'mean': 1e-300, 'median': 6.9314718056e-301}"},
      {{1, 2, 3}, {1, 1}, "refused: give one event indicator per time (times)"},
      {{1, -2}, {1, 1}, "refused: times must be finite and >= 0"},
      {{1, 2}, {1, 0.5}, "refused: event indicators are 1 (event) or 0 (censored)"},
      // No event is reported before a time of 0.
      {{0, 2}, {0, 0}, "refused: at least one event is needed"},
      {{0, 2}, {1, 1}, "refused: times must be positive"},
      {{2, 0}, {1, 0}, "refused: times must be positive"},
  };
  // Failures report the case index.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(describe(bmed_exponential_survival_fit(fl(cases[i].times), fl(cases[i].events))), cases[i].expected) << i;
}

// Each group's times and indicators, followed by the confidence level.
struct RatioCase {
  Vec times1, events1, times2, events2;
  double level;
  std::string expected;
};

// The first pair goes in as group 1, so its refusals carry the label (group 1).
std::string run(const RatioCase& c) {
  return describe(bmed_exponential_hazard_ratio(fl(c.times1), fl(c.events1), fl(c.times2), fl(c.events2), F(c.level)));
}

// HR is hazard 1 over hazard 2: (9/109) / (4/250) = 5.1606; the log-scale standard error is
// sqrt(1/9 + 1/4) = 0.601, so at 0.95 the lower limit is 5.1606 * exp(-1.96 * 0.601) = 1.589.
TEST(SurvivalExponential, HazardRatioValues) {
  // In the five-and-five case group 1 has 3 events in 70 and group 2 has 4 in 40, so HR = (3/70) /
  // 0.1 = 0.428571.
  const std::vector<RatioCase> cases = {
      {G1, G1E, G2, G2E, 0.95, "{'HR': 5.16055045872, 'lower': 1.58923294897, 'upper': 16.7573174557}"},
      {G1, G1E, G2, G2E, 0.9500000000000001, "{'HR': 5.16055045872, 'lower': 1.58923294897, 'upper': 16.7573174557}"},
      {G1, G1E, G2, G2E, 0.5, "{'HR': 5.16055045872, 'lower': 3.44087347165, 'upper': 7.73968623269}"},
      {{5, 8, 12, 20, 25},
       {1, 1, 0, 1, 0},
       {3, 4, 9, 10, 14},
       {1, 1, 1, 0, 1},
       0.9,
       "{'HR': 0.428571428571, 'lower': 0.122019358677, 'upper': 1.50528138633}"},
      // Identical groups: SE = 1, so the limits are exp(-+z).
      {OK_T, OK_E, OK_T, OK_E, 0.95, "{'HR': 1.0, 'lower': 0.140863494093, 'upper': 7.09907138423}"},
  };
  // Failures report the case index.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

// Within each group the order is indicator count, times, indicators; a group's hazard reports no
// events before non-positive times, as {0, 2} with no events shows.
TEST(SurvivalExponential, HazardRatioRefusalsInOrder) {
  const std::string times = "refused: times must be finite and >= 0";
  const std::string events = "refused: event indicators are 1 (event) or 0 (censored)";
  const std::string no_event = "refused: at least one event is needed";
  const std::string positive = "refused: times must be positive";
  // Of the levels tried, 0.5 is accepted while 0.49, 1 and 95 are refused.
  const std::string level_range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  const std::vector<RatioCase> cases = {
      {{1, 2, 3}, {1, 1}, OK_T, OK_E, 0.95, "refused: give one event indicator per time (group 1)"},
      {{1, -2}, {1, 1}, OK_T, OK_E, 0.95, times},
      {{1, 2}, {1, 2}, OK_T, OK_E, 0.95, events},
      // Both data checks come before either hazard, and the hazards before the level.
      {{1, 2}, {0, 0}, {1, 2, 3}, {1}, 0.95, "refused: give one event indicator per time (group 2)"},
      {{1, 2}, {0, 0}, {1, -2}, {1, 1}, 0.95, times},
      {{1, 2}, {0, 0}, {1, 2}, {1, 0.5}, 0.95, events},
      {{1, 2}, {0, 0}, {0, 2}, {0, 0}, 2, no_event},
      {{0, 2}, {1, 0}, {0, 2}, {0, 0}, 2, positive},
      {OK_T, OK_E, {0, 2}, {0, 0}, 2, no_event},
      {OK_T, OK_E, {0, 2}, {1, 0}, 2, positive},
      {OK_T, OK_E, OK_T, OK_E, NAN, "refused: the confidence level must be a finite number"},
      {OK_T, OK_E, OK_T, OK_E, -INFINITY, "refused: the confidence level must be a finite number"},
      {OK_T, OK_E, OK_T, OK_E, 1, level_range},
      {OK_T, OK_E, OK_T, OK_E, 95, level_range},
      {OK_T, OK_E, OK_T, OK_E, 0.49, level_range},
  };
  // Failures report the case index.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
