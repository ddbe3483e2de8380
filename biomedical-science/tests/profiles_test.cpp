// The concentration-time profile check with its trapezoid area, and the log-linear fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// _conc_time_check returns the linear trapezoid area, shown by describe, or a refusal whose text
// begins with the label passed as the third argument. For the second case, 0.5 × (4 + 2)/2 + 1.5 ×
// (2 + 1)/2 = 3.75.
TEST(ConcTimeCheck, AreasAndRefusalsInOrder) {
  struct Case {
    PyValue t, c;
    std::string expected;
  };
  const std::string p = "refused: IV profile: ";
  // Int and float entries mix freely, and times are checked before concentrations. NaN fails both
  // the time check and the concentration check, because comparisons with NaN are false. An
  // infinite time gives an infinite area, not a refusal, while a string time makes the comparison
  // raise a type error rather than a refusal.
  const std::vector<Case> cases = {
      {LIST({I(0), I(1), I(2)}), LIST({I(0), I(10), I(0)}), "10.0"},
      {LIST({I(0), F(0.5), I(2)}), LIST({I(4), I(2), I(1)}), "3.75"},
      {LIST({I(0), I(1)}), LIST({I(5), I(5)}), "5.0"},
      {FLOATS({0, 1, 2}), FLOATS({0, 0, 0}), "0.0"},  // a zero concentration is accepted
      {FLOATS({0, 1, 2}), FLOATS({1, 2}), p + "give at least two times and as many concentrations"},
      {FLOATS({0}), FLOATS({1}), p + "give at least two times and as many concentrations"},
      {FLOATS({0, 0, 1}), FLOATS({1, 2, 3}), p + "the times must increase strictly"},
      {FLOATS({0, NAN, 1}), FLOATS({1, 2, 3}), p + "the times must increase strictly"},
      {FLOATS({0, 1, 2}), FLOATS({1, -2, 3}), p + "concentrations cannot be negative"},
      {FLOATS({0, 1, 2}), FLOATS({1, NAN, 3}), p + "concentrations cannot be negative"},
      {FLOATS({1, 0, 2}), FLOATS({1, -2, 3}), p + "the times must increase strictly"},
      {FLOATS({0, INFINITY}), FLOATS({1, 1}), "inf"},
      // The bits of Python's fsum over the terms formed in the same order.
      {FLOATS({0, 0.25, 0.5, 1, 2, 4, 8, 12}), FLOATS({0, 3.1, 5.7, 7.9, 6.2, 3.3, 0.9, 0.21}), "32.057500000000005"},
      {LIST({I(0), S("a")}), FLOATS({1, 1}), "error: Type(\"'<' not supported\")"},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(describe(_conc_time_check(cases[i].t, cases[i].c, "IV profile")), cases[i].expected) << i;
}

// _loglinear_fit regresses ln y on t and returns the tuple (slope, intercept). Halving from 8
// gives −ln 2 and ln 8, and the points (1, 10) and (2, 100) give ln 10 with an intercept of 0.
TEST(LoglinearFit, LinesAndRefusalsInOrder) {
  PyResult halving =
      _loglinear_fit(LIST({I(0), I(1), I(2), I(3)}), LIST({I(8), I(4), I(2), I(1)}), "the concentrations");
  ASSERT_TRUE(halving.has_value()) << describe(halving);
  ASSERT_TRUE(halving->is(ov::py::Tag::Tuple));
  // NEAR allows for a gap in the last digit: the exact result, checked at the end of this block,
  // differs from these closed forms there.
  EXPECT_NEAR(halving->tuple().items[0].as_float(), -0.6931471805599453, 1e-15);
  EXPECT_NEAR(halving->tuple().items[1].as_float(), 2.0794415416798357, 1e-15);
  PyResult two = _loglinear_fit(LIST({I(1), I(2)}), LIST({I(10), I(100)}), "the signals");
  ASSERT_TRUE(two.has_value());
  EXPECT_NEAR(two->tuple().items[0].as_float(), 2.302585092994046, 1e-14);
  EXPECT_NEAR(two->tuple().items[1].as_float(), 0.0, 1e-14);
  // Repeated times are accepted as long as not all of them are equal.
  EXPECT_TRUE(_loglinear_fit(LIST({I(1), I(1), I(2)}), LIST({I(1), I(2), I(3)}), "y").has_value());
  // Python's own fit with the same sums and operation order gives exactly these bits.
  EXPECT_EQ(describe(_loglinear_fit(FLOATS({0.5, 1.7, 3.1, 4.9, 8.2}), FLOATS({9.1, 7.3, 5.0, 3.3, 1.2}), "y")),
            "(-0.2648561228316484, 2.4110366718959937)");
  EXPECT_EQ(describe(halving), "(-0.6931471805599452, 2.0794415416798353)");

  struct Case {
    PyValue t, y;
    std::string expected;
  };
  // Length checks come first, so with three times and two values the mismatch wins over the
  // negative value. Int 1 and float 1.0 count as equal times, and 0 or NaN fail the positivity
  // check.
  const std::vector<Case> cases = {
      {LIST({I(0), I(1)}), FLOATS({1.0, 0.0}), "refused: the concentrations must be positive (a logarithm is taken)"},
      {LIST({I(0), I(1)}), FLOATS({1.0, NAN}), "refused: the concentrations must be positive (a logarithm is taken)"},
      {LIST({I(3), I(3), I(3)}), LIST({I(1), I(2), I(3)}), "refused: the times must not all be equal"},
      {LIST({I(1), F(1.0)}), LIST({I(1), I(2)}), "refused: the times must not all be equal"},
      {LIST({I(0), I(1), I(2)}), LIST({I(1), I(-2)}), "refused: give one value per time"},
      {LIST({I(5)}), LIST({I(1)}), "refused: give at least two points"},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(describe(_loglinear_fit(cases[i].t, cases[i].y, "the concentrations")), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
