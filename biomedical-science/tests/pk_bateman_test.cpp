// The Bateman check on pairs of rate constants and the oral steady-state curve as a function
// value.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "bms/procedures/pharmacokinetic_models/bateman.h"
#include "ov/py/text.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

const std::string POSITIVE = "the rate constants ka and k must be a positive number";
const std::string EQUAL = "ka equals k: the Bateman form does not apply (ka = k is not covered)";
const std::string PASSES = "(no refusal)";

TEST(PkBateman, CheckRefusesEqualAndNearlyEqualRates) {
  const double k = 4.1666666666666665e-05;
  struct Case {
    PyValue ka, k;
    std::string expected;
  };
  const Case cases[] = {
      {F(k), F(k), EQUAL},
      // One millionth apart lies on the boundary, which is refused; two millionths pass.
      {F(4.166670833333333e-05), F(k), EQUAL},
      {F(k), F(4.166670833333333e-05), EQUAL},
      {F(4.166675e-05), F(k), PASSES},
      {F(k), F(4.166675e-05), PASSES},
      {F(1.2), F(0.15), PASSES},
      {I(3), I(1), PASSES},
      {I(2), F(2.0), EQUAL},
      // Positivity comes first, even for an equal pair.
      {F(0.0), F(0.0), POSITIVE},
      {F(1.0), F(-1.0), POSITIVE},
      {F(NaN), F(1.0), POSITIVE},
      {F(1.0), F(INF), POSITIVE},
      {B(true), F(2.0), POSITIVE},
      {S("1"), F(2.0), POSITIVE},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PyResult r = _bateman_check(cases[i].ka, cases[i].k);
    EXPECT_EQ(refusal_text(r), cases[i].expected) << "case " << i;
    if (r) {
      EXPECT_TRUE(r->is_none()) << "case " << i;
    }
  }
}

TEST(PkBateman, CurveIsPeriodicOverTheInterval) {
  // tau = 1: q = 2, k = 1, ka = 3, each denominator 1 - e^(-rate).
  const PyValue curve = oral_ss_curve(F(2.0), F(1.0), F(0.6321205588285577), F(3.0), F(0.950212931632136));
  const auto at = [&](PyValue t) {
    const std::array<PyValue, 1> args{std::move(t)};
    return ov::py::py_call(curve, args);
  };
  // 2 (1/(e - 1) - 1/(e^3 - 1)) at both ends of the interval.
  EXPECT_EQ(float_of(at(F(0.0))), 1.059162020756141);
  EXPECT_EQ(float_of(at(F(1.0))), 1.059162020756141);
  EXPECT_EQ(float_of(at(F(0.5))), 1.449392310739719);
  EXPECT_EQ(float_of(at(I(1))), 1.059162020756141);
  // The captures are never changed: a second call gives the same bits.
  EXPECT_EQ(float_of(at(F(0.5))), 1.449392310739719);

  const std::array<PyValue, 2> extra{F(0.5), S("ignored")};
  EXPECT_EQ(float_of(ov::py::py_call(curve, extra)), 1.449392310739719);
}

TEST(PkBateman, CurveReportsTheErrorsOfItsSteps) {
  const PyValue curve = oral_ss_curve(F(2.0), F(1.0), F(0.6321205588285577), F(3.0), F(0.950212931632136));
  // Without an argument t is None and the first product fails; that is no refusal.
  const PyResult none = ov::py::py_call(curve, std::span<const PyValue>{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ov::py::PyErrKind::Type);
  // exp of a large positive exponent overflows.
  const std::array<PyValue, 1> early{F(-1000.0)};
  const PyResult overflow = ov::py::py_call(curve, early);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().kind, ov::py::PyErrKind::Overflow);
  // A zero denominator divides by zero.
  const PyValue flat = oral_ss_curve(F(2.0), F(1.0), F(0.0), F(3.0), F(0.95));
  const std::array<PyValue, 1> t{F(0.5)};
  const PyResult zero = ov::py::py_call(flat, t);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().kind, ov::py::PyErrKind::ZeroDivision);
}

}  // namespace
}  // namespace bms
