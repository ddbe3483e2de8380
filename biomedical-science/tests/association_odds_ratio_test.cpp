// The odds ratio with its Woolf interval: values against Python's float arithmetic, exact cross
// products beyond 64 bits, the reciprocal of swapped rows, and the refusals in order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/odds_ratio.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// Binary64 product just above 0.95; the second case shows it gives the same rounded outputs as the
// literal.
const double LEVEL_95_PERCENT = 95 * 0.01;

TEST(AssociationOddsRatio, ValuesAgainstTheFloatArithmetic) {
  // 2^40, so the product of two cells reaches about 2^83, well past int64.
  constexpr int64_t T40 = int64_t{1} << 40;
  struct Case {
    int64_t a, b, c, d;
    double level;
    Items expected;
  };
  // OR = (a*d)/(b*c): 20*90 / (80*10) = 1800/800 = 2.25. Swapping the rows gives 800/1800 =
  // 0.4444, with lower 1/5.0915 = 0.1964 and upper 1/0.99429 = 1.0057. In the last case a*d =
  // 7*2^80 + 2^40 and b*c = 15*2^80, so the estimate sits just above 7/15.
  const std::vector<Case> cases = {
      {20, 80, 10, 90, 0.95, {{"OR", 2.25}, {"lower", 0.994294892282}, {"upper", 5.09154782882}}},
      {20, 80, 10, 90, LEVEL_95_PERCENT, {{"OR", 2.25}, {"lower", 0.994294892282}, {"upper", 5.09154782882}}},
      {20, 81, 10, 90, 0.96, {{"OR", 2.22222222222}, {"lower", 0.944744641992}, {"upper", 5.2270967047}}},
      {45, 55, 30, 120, 0.99, {{"OR", 3.27272727273}, {"lower", 1.56470993442}, {"upper", 6.84519447728}}},
      {1, 1, 1, 1, 0.95, {{"OR", 1.0}, {"lower", 0.0198425239681}, {"upper", 50.3968145184}}},
      // The rows of the first case swapped: the reciprocal estimate and limits.
      {10, 90, 20, 80, 0.95, {{"OR", 0.444444444444}, {"lower", 0.19640392934}, {"upper", 1.00573784273}}},
      {20, 80, 10, 90, 0.5, {{"OR", 2.25}, {"lower", 1.69875022732}, {"upper", 2.98013205154}}},
      // a*d and b*c exceed 64 bits; they are exact before the one division.
      {T40,
       3 * T40,
       5 * T40,
       7 * T40 + 1,
       0.95,
       {{"OR", 0.466666666667}, {"lower", 0.466665537349}, {"upper", 0.466667795987}}},
  };
  // Cells are passed as integers and the level as a float, so every row here is accepted.
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_odds_ratio_ci(I(c.a), I(c.b), I(c.c), I(c.d), F(c.level))), c.expected)
        << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.level;
}

TEST(AssociationOddsRatio, RefusalsInOrder) {
  const std::string range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  struct Case {
    PyValue a, b, c, d, level;
    std::string expected;
  };
  // Every cell must be at least 1, so a zero cell is refused. The second row has b as 80.0 and c
  // as 0 and names b, so b is checked before c. The third pairs a bool d with level 1.5 and names
  // d, so the cells come before the level.
  const std::vector<Case> cases = {
      {I(20), I(0), I(10), I(90), F(0.95), "refused: b must be a whole number of at least 1"},
      {I(20), F(80.0), I(0), I(90), F(0.95), "refused: b must be a whole number of at least 1"},
      {I(20), I(80), I(10), B(true), F(1.5), "refused: d must be a whole number of at least 1"},
      {I(-1), I(80), I(10), I(90), F(0.95), "refused: a must be a whole number of at least 1"},
      {I(20), I(80), I(10), I(90), F(-INFINITY), "refused: the confidence level must be a finite number"},
      {I(20), I(80), I(10), I(90), F(0.4), range},
      {I(20), I(80), I(10), I(90), F(1.0), range},
      {I(20), I(80), I(10), I(90), F(std::nextafter(1.0, 0.0)), "refused: p must be in the range 0.0 < p < 1.0"},
  };
  // -INFINITY gets the finiteness message, and 0.4 lies below 0.5, the lowest accepted level.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_odds_ratio_ci(c.a, c.b, c.c, c.d, c.level)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
