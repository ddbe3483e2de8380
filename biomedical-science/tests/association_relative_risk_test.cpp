// The 2x2 table cell check and the relative risk with its Katz interval: values against Python's
// float arithmetic, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/relative_risk.h"
#include "bms/procedures/measures_of_association/table2x2_check.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// "95%" as the engine reads it: one unit in the last place above 0.95.
const double LEVEL_95_PERCENT = 95 * 0.01;

// Multiplies two int64 values with the engine's integer product, which can hold a result past 64
// bits, and unwraps it directly. For example, 1e10 * 1e10 = 1e20 exceeds INT64_MAX, which is about
// 9.22e18.
PyValue big(int64_t x, int64_t y) { return *ov::py::py_mul(I(x), I(y)); }

TEST(AssociationTable2x2Check, NamesTheFirstBadCell) {
  struct Case {
    PyValue a, b, c, d;
    std::string expected;
  };
  // The check yields None when all four cells are whole numbers of at least 1, including an
  // integer beyond 64 bits. Cells are checked a, b, c, d, and only the first failing one is named:
  // {20, 0, 0, 0} names b alone. An integral float, a bool, a string and None are each refused,
  // just as a zero is.
  const std::vector<Case> cases = {
      {I(20), I(80), I(10), I(90), "None"},
      {I(1), I(1), I(1), I(1), "None"},
      {big(10'000'000'000, 10'000'000'000), I(1), I(1), I(1), "None"},
      {I(0), I(80), I(10), I(90), "refused: a must be a whole number of at least 1"},
      {I(20), I(0), I(0), I(0), "refused: b must be a whole number of at least 1"},
      {I(20), I(80), I(-3), I(0), "refused: c must be a whole number of at least 1"},
      {I(20), I(80), I(10), I(0), "refused: d must be a whole number of at least 1"},
      {F(20.0), I(80), I(10), I(90), "refused: a must be a whole number of at least 1"},
      {I(20), B(true), I(10), I(90), "refused: b must be a whole number of at least 1"},
      {I(20), I(80), S("10"), I(90), "refused: c must be a whole number of at least 1"},
      {I(20), I(80), I(10), NONE(), "refused: d must be a whole number of at least 1"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(_table2x2_check(c.a, c.b, c.c, c.d)), c.expected) << i;
  }
}

TEST(AssociationRelativeRisk, ValuesAgainstTheFloatArithmetic) {
  struct Case {
    int64_t a, b, c, d;
    double level;
    Items expected;
  };
  // RR = (a/(a+b)) / (c/(c+d)): 20/100 over 10/100 = 2.0, and 21/101 over 10/100 = 2.0792. Equal
  // rows give 1.0 with limits that are reciprocals of each other, 0.4354 = 1/2.2969. The all-ones
  // table likewise gives 0.1409 = 1/7.099.
  const std::vector<Case> cases = {
      {20, 80, 10, 90, 0.95, {{"RR", 2.0}, {"lower", 0.986563206732}, {"upper", 4.0544791988}}},
      {20, 80, 10, 90, LEVEL_95_PERCENT, {{"RR", 2.0}, {"lower", 0.986563206732}, {"upper", 4.0544791988}}},
      {20, 80, 10, 90, 0.96, {{"RR", 2.0}, {"lower", 0.953760659668}, {"upper", 4.1939242927}}},
      {21, 80, 10, 90, LEVEL_95_PERCENT, {{"RR", 2.07920792079}, {"lower", 1.03204439556}, {"upper", 4.18887559148}}},
      {45, 55, 30, 120, 0.9, {{"RR", 2.25}, {"lower", 1.62671184861}, {"upper", 3.11210618175}}},
      {10, 90, 10, 90, 0.95, {{"RR", 1.0}, {"lower", 0.4353772882}, {"upper", 2.29685844233}}},
      {20, 80, 10, 90, 0.5, {{"RR", 2.0}, {"lower", 1.56824387545}, {"upper", 2.55062370248}}},
      {1, 1, 1, 1, 0.95, {{"RR", 1.0}, {"lower", 0.140863494093}, {"upper", 7.09907138423}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_relative_risk_ci(I(c.a), I(c.b), I(c.c), I(c.d), F(c.level))), c.expected)
        << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.level;
}

// With a = 1e20, b = 3e19, c = 7e18 and d = 1e21, the risks are 1e20/1.3e20 and 7e18/1.007e21. RR
// is therefore 1007/(7*1.3) = 110.659. The value 7e18 still fits an int64, but the other cells and
// the group totals do not.
TEST(AssociationRelativeRisk, CellsBeyond64BitsStayExactUntilTheDivisions) {
  const PyValue a = big(10'000'000'000, 10'000'000'000), b = big(3'000'000'000, 10'000'000'000);
  const PyValue d = big(100'000'000'000, 10'000'000'000);
  EXPECT_EQ(float_items(bmed_relative_risk_ci(a, b, I(7'000'000'000'000'000'000), d, F(0.95))),
            (Items{{"RR", 110.659340659}, {"lower", 110.659340577}, {"upper", 110.659340742}}));
}

TEST(AssociationRelativeRisk, RefusalsInOrder) {
  const std::string finite = "refused: the confidence level must be a finite number";
  const std::string range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  struct Case {
    PyValue a, b, c, d, level;
    std::string expected;
  };
  // Cells come before the level: a zero a with level 2.0 names a, and d of 0 with level NaN names
  // d. Non-numbers such as a bool or the string "0.95" get the finiteness message. The integer 1
  // and the float 95.0 are numbers outside the accepted range, so a percentage must arrive as its
  // fraction.
  const std::vector<Case> cases = {
      {I(0), I(0), I(10), I(90), F(2.0), "refused: a must be a whole number of at least 1"},
      {I(20), I(80), F(10.0), I(90), F(0.95), "refused: c must be a whole number of at least 1"},
      {I(20), I(80), I(10), I(0), F(NAN), "refused: d must be a whole number of at least 1"},
      {I(20), I(80), I(10), I(90), F(NAN), finite},
      {I(20), I(80), I(10), I(90), F(INFINITY), finite},
      {I(20), I(80), I(10), I(90), B(true), finite},
      {I(20), I(80), I(10), I(90), S("0.95"), finite},
      {I(20), I(80), I(10), I(90), F(std::nextafter(0.5, 0.0)), range},
      {I(20), I(80), I(10), I(90), F(1.0), range},
      {I(20), I(80), I(10), I(90), I(1), range},
      {I(20), I(80), I(10), I(90), F(95.0), range},
      {I(20), I(80), I(10), I(90), F(std::nextafter(1.0, 0.0)), "refused: p must be in the range 0.0 < p < 1.0"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The row index is streamed to locate a failing case.
    EXPECT_EQ(describe(bmed_relative_risk_ci(c.a, c.b, c.c, c.d, c.level)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
