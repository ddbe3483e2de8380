// The absolute risk reduction and number needed to treat: values against Python's float
// arithmetic, the strict test that the risk-reduction interval excludes zero, and the refusals in
// the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/nnt.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// 95 * 0.01 is evaluated in binary64 and lands one unit in the last place above 0.95, the value a
// "95%" level arrives as. The paired cases check that it gives the same rounded outputs as the
// literal 0.95.
const double LEVEL_95_PERCENT = 95 * 0.01;
// Shared by every case whose risk-reduction interval has a lower limit at or below zero, including
// the equal-risk and harmful tables.
const std::string NOT_EXCLUDING_ZERO =
    "refused: the interval for the risk reduction does not exclude zero (or shows harm): the NNT interval is not "
    "finite";

TEST(AssociationNnt, ValuesAgainstTheFloatArithmetic) {
  struct Case {
    int64_t events_t, n_t, events_c, n_c;
    double level;
    Items expected;
  };
  // The expected values follow from ARR = events_c/n_c - events_t/n_t and NNT = 1/ARR, with the
  // limits swapped. For 15/100 against 30/100, ARR = 0.30 - 0.15 = 0.15 and NNT = 1/0.15 = 6.667.
  // NNT_lower = 1/0.2639 = 3.79 and NNT_upper = 1/0.0361 = 27.67. The 0.96 row shows that a higher
  // level widens both intervals, and 16/100 gives ARR 0.14 and NNT 7.143.
  const std::vector<Case> cases = {
      {15,
       100,
       30,
       100,
       0.95,
       {{"ARR", 0.15},
        {"ARR_lower", 0.0361363819307},
        {"ARR_upper", 0.263863618069},
        {"NNT", 6.66666666667},
        {"NNT_lower", 3.78983661073},
        {"NNT_upper", 27.6729419652}}},
      {15,
       100,
       30,
       100,
       LEVEL_95_PERCENT,
       {{"ARR", 0.15},
        {"ARR_lower", 0.0361363819307},
        {"ARR_upper", 0.263863618069},
        {"NNT", 6.66666666667},
        {"NNT_lower", 3.78983661073},
        {"NNT_upper", 27.6729419652}}},
      {15,
       100,
       30,
       100,
       0.96,
       {{"ARR", 0.15},
        {"ARR_lower", 0.0306879700775},
        {"ARR_upper", 0.269312029923},
        {"NNT", 6.66666666667},
        {"NNT_lower", 3.71316498668},
        {"NNT_upper", 32.5860588848}}},
      {16,
       100,
       30,
       100,
       LEVEL_95_PERCENT,
       {{"ARR", 0.14},
        {"ARR_lower", 0.0249783317002},
        {"ARR_upper", 0.2550216683},
        {"NNT", 7.14285714286},
        {"NNT_lower", 3.92123542547},
        {"NNT_upper", 40.0346993547}}},
      {40,
       400,
       80,
       410,
       0.9,
       {{"ARR", 0.0951219512195},
        {"ARR_lower", 0.0545621401257},
        {"ARR_upper", 0.135681762313},
        {"NNT", 10.5128205128},
        {"NNT_lower", 7.37018728936},
        {"NNT_upper", 18.3277268395}}},
      {15,
       100,
       30,
       100,
       0.5,
       {{"ARR", 0.15},
        {"ARR_lower", 0.110815686455},
        {"ARR_upper", 0.189184313545},
        {"NNT", 6.66666666667},
        {"NNT_lower", 5.28585050874},
        {"NNT_upper", 9.0239931908}}},
      {1,
       1000,
       200,
       1000,
       0.99,
       {{"ARR", 0.199},
        {"ARR_lower", 0.166316491653},
        {"ARR_upper", 0.231683508347},
        {"NNT", 5.02512562814},
        {"NNT_lower", 4.31623298151},
        {"NNT_upper", 6.01263284273}}},
      // No treated events against every control: SE 0, a degenerate interval at 1.
      {0,
       50,
       40,
       40,
       0.95,
       {{"ARR", 1.0}, {"ARR_lower", 1.0}, {"ARR_upper", 1.0}, {"NNT", 1.0}, {"NNT_lower", 1.0}, {"NNT_upper", 1.0}}},
  };
  // Only accepted inputs reach this loop: whole-number counts and a float level. The streamed
  // counts and level identify a failing case.
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_nnt_ci(I(c.events_t), I(c.n_t), I(c.events_c), I(c.n_c), F(c.level))), c.expected)
        << c.events_t << "/" << c.n_t << " " << c.events_c << "/" << c.n_c << " " << c.level;
}

// Each case breaks a check that runs before any other fault it carries, so the message reveals the
// checking order.
TEST(AssociationNnt, RefusalsInOrder) {
  const std::string exceed = "refused: events cannot exceed the group size";
  const std::string range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  struct Case {
    // PyValue lets the cases pass floats, bools and non-finite numbers where counts or a level are
    // expected.
    PyValue events_t, n_t, events_c, n_c, level;
    std::string expected;
  };
  // The first row has three bad counts and names only events_t. The exceed row carries level 2.0
  // yet reports the group size, so counts are checked before the level. F(30.0) and B(true) are
  // refused as counts, so neither an integral float nor a bool counts as a whole number. Level 0.5
  // is the lowest accepted and 1.0 is refused. The value just below 1.0 passes the level check and
  // is caught later by the probability check.
  const std::vector<Case> cases = {
      // The counts are checked in the order events_t, events_c, n_t, n_c.
      {I(-1), I(0), I(-1), I(0), F(0.95), "refused: events_t must be a whole number of at least 0"},
      {I(15), I(0), F(30.0), I(0), F(0.95), "refused: events_c must be a whole number of at least 0"},
      {I(15), I(0), I(30), I(0), F(0.95), "refused: n_t must be a whole number of at least 1"},
      {I(15), I(100), I(30), B(true), F(0.95), "refused: n_c must be a whole number of at least 1"},
      {I(101), I(100), I(30), I(100), F(2.0), exceed},
      {I(15), I(100), I(101), I(100), F(0.95), exceed},
      {I(15), I(100), I(30), I(100), F(NAN), "refused: the confidence level must be a finite number"},
      {I(15), I(100), I(30), I(100), F(std::nextafter(0.5, 0.0)), range},
      {I(15), I(100), I(30), I(100), F(1.0), range},
      {I(15), I(100), I(30), I(100), F(std::nextafter(1.0, 0.0)), "refused: p must be in the range 0.0 < p < 1.0"},
      // An interval that reaches below zero, equal risks, and a harmful treatment.
      {I(28), I(100), I(30), I(100), F(LEVEL_95_PERCENT), NOT_EXCLUDING_ZERO},
      {I(30), I(100), I(30), I(100), F(0.95), NOT_EXCLUDING_ZERO},
      {I(40), I(100), I(30), I(100), F(0.95), NOT_EXCLUDING_ZERO},
      // Both risks 0 or both 1: SE 0 and a lower limit of exactly 0, refused by the strict test.
      {I(0), I(10), I(0), I(20), F(0.95), NOT_EXCLUDING_ZERO},
      {I(10), I(10), I(20), I(20), F(0.95), NOT_EXCLUDING_ZERO},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The index is streamed so a failing row can be found in the table.
    EXPECT_EQ(describe(bmed_nnt_ci(c.events_t, c.n_t, c.events_c, c.n_c, c.level)), c.expected) << i;
  }
  // A full treated group passes the group-size check.
  EXPECT_EQ(describe(bmed_nnt_ci(I(100), I(100), I(30), I(100), F(0.95))), NOT_EXCLUDING_ZERO);
}

}  // namespace
}  // namespace bms
