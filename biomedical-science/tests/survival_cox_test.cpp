// Cox proportional-hazards hazard ratio: values against Python's float arithmetic (coding and
// shifting of the covariate, Efron ties) and the refusals in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/cox_hazard_ratio.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
// Twenty-one subjects: the first nine times are events and the last twelve are censored, and the
// covariate alternates 1, 0 from the first subject, so each code holds both events and censorings.
const Vec WT = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const Vec WE = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Vec WX = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
// Fourteen subjects whose first eight carry covariate 1 and last six covariate 0; the two copies
// below keep these times and events but use 1 - x and x + 100.
const Vec CT = {2, 3, 3, 5, 8, 9, 12, 15, 4, 7, 11, 14, 18, 21};
const Vec CE = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0};
const Vec CX = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
const Vec CX_SWAPPED = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
const Vec CX_SHIFTED = {101, 101, 101, 101, 101, 101, 101, 101, 100, 100, 100, 100, 100, 100};

// Events are held as doubles, so every case hands the compute float indicators such as 1.0 and
// 0.0, and the level goes in as a Python float through F.
struct Case {
  Vec times, events, x;
  double level;
  std::string expected;
};

// Gives either the result dictionary or the refusal message through describe, so one string
// comparison checks values and refusals alike.
std::string run(const Case& c) {
  return describe(bmed_cox_hazard_ratio(PyValue::new_float_list(c.times), PyValue::new_float_list(c.events),
                                        PyValue::new_float_list(c.x), F(c.level)));
}

TEST(SurvivalCox, HazardRatios) {
  // HR is exp(beta) and the limits are exp(beta -+ z*se): at level 0.9, z is about 1.645, so
  // 0.690016 - 1.645 * 0.737627 is about -0.5233, and exp of that gives HR_lower 0.5926.
  const std::string tmpl2 =
      "{'beta': 0.690016052882, 'HR': 1.99374753838, 'se': 0.73762746392, 'HR_lower': 0.592577770425, "
      "'HR_upper': 6.70802963794}";
  const std::string worked =
      "{'beta': 0.047322792962, 'HR': 1.0484603901, 'se': 0.67387638333, 'HR_lower': 0.279864240599, "
      "'HR_upper': 3.92786583685}";
  // For times 1, 2, 3 with x = 0, 1, 0, the score is zero when e^b/(2+e^b) + e^b/(e^b+1) = 1,
  // which e^b = sqrt(2) solves, so beta = ln(2)/2 = 0.34657; with se 1.4355, level 0.5 uses z near
  // 0.674 and gives exp(0.3466 -+ 0.968), that is 0.537 and 3.724.
  const std::vector<Case> cases = {
      {WT, WE, WX, 0.95, worked},
      {WT, WE, WX, 0.9500000000000001, worked},
      {CT, CE, CX, 0.9, tmpl2},
      // Adding a constant to the covariate leaves the centred fit as it was.
      {CT, CE, CX_SHIFTED, 0.9, tmpl2},
      // Swapping the codes changes the sign of beta.
      {CT, CE, CX_SWAPPED, 0.9,
       "{'beta': -0.690016052882, 'HR': 0.501568017389, 'se': 0.73762746392, 'HR_lower': 0.149075071813, "
       "'HR_upper': 1.68754220949}"},
      {{1, 1, 1, 2, 3, 4, 5},
       {1, 1, 1, 0, 1, 1, 0},
       {0.5, 1.5, -2, 3, 0.25, 1, 2},
       0.95,
       "{'beta': -0.587925601643, 'HR': 0.555478373839, 'se': 0.353294745115, 'HR_lower': 0.277934285037, "
       "'HR_upper': 1.11017690301}"},
      {{5, 8, 12, 20, 25, 3, 4, 9, 10, 14},
       {1, 1, 0, 1, 0, 1, 1, 1, 0, 1},
       {1.2, 3.4, 0.5, 2.2, 1.1, 4.0, 2.8, 1.9, 0.7, 3.3},
       0.95,
       "{'beta': 0.922021139544, 'HR': 2.51436714466, 'se': 0.468588625404, 'HR_lower': 1.00361081352, "
       "'HR_upper': 6.29929655295}"},
      // Exactly two events suffice; the level 0.5 gives the narrowest interval.
      {{1, 2, 3},
       {1, 1, 0},
       {0, 1, 0},
       0.95,
       "{'beta': 0.34657359028, 'HR': 1.41421356237, 'se': 1.43549997276, 'HR_lower': 0.0848428416071, "
       "'HR_upper': 23.5729964027}"},
      {{1, 2, 3},
       {1, 1, 0},
       {0, 1, 0},
       0.5,
       "{'beta': 0.34657359028, 'HR': 1.41421356237, 'se': 1.43549997276, 'HR_lower': 0.537054109086, "
       "'HR_upper': 3.72401954694}"},
      // Two tied events with different covariates: the score vanishes at beta = 0.
      {{1, 1},
       {1, 1},
       {0, 1},
       0.95,
       "{'beta': 0.0, 'HR': 1.0, 'se': 1.41421356237, 'HR_lower': 0.0625488361661, 'HR_upper': 15.9875077027}"},
  };
  // For the two tied events, se = sqrt(2) gives limits exp(-+1.96 * 1.414), about 0.0625 and
  // 15.99; the index streamed on failure names the case.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

// The cases fix this order: indicator count, times, covariate count, covariate finiteness, number
// of events, covariate variation, the level, and only then the likelihood's own refusals; the
// cases with level 2 show each earlier check firing before the level is looked at.
TEST(SurvivalCox, RefusalsInOrder) {
  const std::string finite = "refused: every covariate value must be a finite number";
  const std::string two_events = "refused: at least two events are needed";
  const std::string constant = "refused: the covariate does not vary";
  // Raised when the covariate order follows the event order: with times 1 to 4 and x falling 3, 2,
  // 1, 0 each event hits the largest x at risk, and with x rising each event hits the smallest.
  const std::string diverges = "refused: the estimate diverges (monotone likelihood): the hazard ratio is not finite";
  // In the flat case only x = 0 is at risk at the events at 2 and 3, so every risk set holds one
  // covariate value.
  const std::vector<Case> cases = {
      {{1, 2, 3}, {1, 1}, {0, 1, 0}, 0.95, "refused: give one event indicator per time (times)"},
      {{1, -2, 3}, {1, 1, 0}, {0, 1}, 0.95, "refused: times must be finite and >= 0"},
      {{1, 2, 3}, {1, 1, 0}, {0, 1}, 0.95, "refused: give one covariate value per subject"},
      {{1, 2, 3}, {1, 1, 0}, {0, INFINITY, NAN}, 0.95, finite},
      {{1, 2, 3}, {1, 0, 0}, {0, 1, NAN}, 2, finite},
      {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 0.95, two_events},
      {{1, 2, 3}, {1, 0, 0}, {2, 2, 2}, 2, two_events},
      // 0.0 and -0.0 are one value.
      {{1, 2, 3}, {1, 1, 0}, {0.0, -0.0, 0.0}, 0.95, constant},
      {{1, 2, 3}, {1, 1, 0}, {2, 2, 2}, 2, constant},
      {{1, 2, 3}, {1, 1, 0}, {0, 1, 0}, 1, "refused: the confidence level must be a fraction such as 0.95 (or 95%)"},
      {{1, 2, 3}, {1, 1, 0}, {0, 1, 0}, NAN, "refused: the confidence level must be a finite number"},
      {{1, 2, 3},
       {0, 1, 1},
       {5, 0, 0},
       0.95,
       "refused: the partial likelihood is flat: the hazard ratio is not estimable"},
      {{1, 2, 3, 4}, {1, 1, 1, 0}, {3, 2, 1, 0}, 0.95, diverges},
      {{1, 2, 3, 4}, {1, 1, 1, 0}, {0, 1, 2, 3}, 0.95, diverges},
  };
  // Failures report the case index.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
