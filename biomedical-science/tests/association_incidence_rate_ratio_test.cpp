// The incidence rate ratio with its log-Wald interval: values against Python's float arithmetic,
// the exchange of the groups, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/incidence_rate_ratio.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// A product that need not round to the same double as the literal 0.95; the first two cases expect
// identical items, so both spellings of the level must give the same interval.
const double LEVEL_95_PERCENT = 95 * 0.01;

TEST(AssociationIncidenceRateRatio, ValuesAgainstTheFloatArithmetic) {
  struct Case {
    int64_t events1;
    double time1;
    int64_t events2;
    double time2, level;
    Items expected;
  };
  // First case: (30/1000)/(15/1200) = 0.03/0.0125 = 2.4. In the fifth case both rates are 0.04, so
  // the IRR is 1 and the bounds are reciprocals (0.5846 × 1.7105 ≈ 1). The exchanged case gives
  // 1/2.4 and reciprocal, swapped bounds, such as 1/4.4605 ≈ 0.2242.
  const std::vector<Case> cases = {
      {30, 1000, 15, 1200, 0.95, {{"IRR", 2.4}, {"lower", 1.29133130431}, {"upper", 4.46051294567}}},
      {30, 1000, 15, 1200, LEVEL_95_PERCENT, {{"IRR", 2.4}, {"lower", 1.29133130431}, {"upper", 4.46051294567}}},
      {31, 1000, 15, 1200, 0.96, {{"IRR", 2.48}, {"lower", 1.29992587938}, {"upper", 4.73134668488}}},
      {12, 2500.5, 40, 4100, 0.9, {{"IRR", 0.491901619676}, {"lower", 0.286257320869}, {"upper", 0.845278655949}}},
      {20, 500, 40, 1000, 0.95, {{"IRR", 1.0}, {"lower", 0.584640445892}, {"upper", 1.71045299214}}},
      {30, 1000, 15, 1200, 0.5, {{"IRR", 2.4}, {"lower", 1.93900770597}, {"upper", 2.9705915981}}},
      // The groups of the first case exchanged.
      {15, 1200, 30, 1000, 0.95, {{"IRR", 0.416666666667}, {"lower", 0.224189462553}, {"upper", 0.774394608623}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_incidence_rate_ratio_ci(I(c.events1), F(c.time1), I(c.events2), F(c.time2), F(c.level))),
              c.expected)
        << c.events1 << "/" << c.time1 << " " << c.events2 << "/" << c.time2 << " " << c.level;
}

TEST(AssociationIncidenceRateRatio, RefusalsInOrder) {
  const std::string times = "refused: the person-times must be a positive number";
  const std::string range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  struct Case {
    PyValue events1, time1, events2, time2, level;
    std::string expected;
  };
  // Each case breaks several checks at once, and only the first check reached is reported. The
  // order is events1, then events2, then the times, then the level. An event count must be an int,
  // so F(30.0) and B(true) are refused.
  const std::vector<Case> cases = {
      {I(0), F(0.0), I(0), F(0.0), F(2.0), "refused: events1 must be a whole number of at least 1"},
      {F(30.0), F(1000), I(15), F(1200), F(0.95), "refused: events1 must be a whole number of at least 1"},
      {I(30), F(0.0), I(0), F(1200), F(0.95), "refused: events2 must be a whole number of at least 1"},
      {I(30), F(1000), B(true), F(1200), F(0.95), "refused: events2 must be a whole number of at least 1"},
      {I(30), F(0.0), I(15), F(1200), F(NAN), times},
      {I(30), F(1000), I(15), F(-1200), F(0.95), times},
      {I(30), F(INFINITY), I(15), F(1200), F(0.95), times},
      {I(30), F(1000), I(15), F(NAN), F(0.95), times},
      {I(30), F(1000), I(15), F(1200), F(INFINITY), "refused: the confidence level must be a finite number"},
      {I(30), F(1000), I(15), F(1200), F(0.4), range},
      {I(30), F(1000), I(15), F(1200), F(95.0), range},
      {I(30), F(1000), I(15), F(1200), F(1.0), range},
      {I(30), F(1000), I(15), F(1200), F(std::nextafter(1.0, 0.0)), "refused: p must be in the range 0.0 < p < 1.0"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The index is streamed so that a failing case can be identified.
    EXPECT_EQ(describe(bmed_incidence_rate_ratio_ci(c.events1, c.time1, c.events2, c.time2, c.level)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
