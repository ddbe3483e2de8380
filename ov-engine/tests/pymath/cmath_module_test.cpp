// The cmath module by name: results against python3's cmath on this machine, its refusals of
// infinite and NaN parts with the working function's name, domain errors and overflow.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "../test_values.h"
#include "ov/py/ops.h"
#include "ov/py/value.h"
#include "ov/pymath/cmath_module.h"

namespace ov::pymath {
namespace {

using py::PyErr;
using py::PyErrKind;
using py::PyResult;
using py::PyValue;
using py::Tag;

// Checks cmath_call, which runs a cmath function chosen by name on one PyValue and returns a
// PyResult. The main table compares each listed name and argument with values recorded from
// python3. Results are matched through same_double, and failures by PyErrKind and exact message.
// Further tests cover the Unsupported refusal of infinite or NaN parts, phase and polar, the
// classifiers, the conversion of ints, Fractions, bools and floats to complex, and the handling of
// unknown names. INF and NaN are the double infinity and quiet NaN used in the tables.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using test_values::same_double;

::testing::AssertionResult is_complex(double re, double im, const PyResult& r) {
  // The error is checked first, so a failed result is never read through r->.
  if (!r) return ::testing::AssertionFailure() << "failed: " << r.error().message;
  if (!r->is(Tag::Complex)) return ::testing::AssertionFailure() << "not a complex value";
  // Both parts must match; a result that matches in only one part still fails and prints both
  // pairs.
  if (same_double(re, r->re()) && same_double(im, r->im())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected (" << re << ", " << im << "), got (" << r->re() << ", " << r->im()
                                       << ")";
}

::testing::AssertionResult fails_with(PyErrKind kind, const std::string& message, const PyResult& r) {
  if (r) return ::testing::AssertionFailure() << "unexpected success";
  // Kind and message are compared together as one PyErr, so the message must match exactly,
  // including an empty one.
  if (r.error() != PyErr{kind, message})
    return ::testing::AssertionFailure() << "kind " << static_cast<int>(r.error().kind) << " message '"
                                         << r.error().message << "'";
  return ::testing::AssertionSuccess();
}

// Builds a complex PyValue from its two parts for the table entries.
PyValue complex(double re, double im) { return PyValue::from_complex(re, im); }

// Ok carries the expected parts. Domain maps to ValueError "math domain error", and Overflow to
// OverflowError with an empty message.
enum class Outcome { Ok, Domain, Overflow };
struct Expect {
  Outcome outcome;
  double re, im;
};
constexpr Expect ok(double re, double im) { return {Outcome::Ok, re, im}; }
constexpr Expect DOMAIN{Outcome::Domain, 0.0, 0.0};
constexpr Expect OVERFLOW{Outcome::Overflow, 0.0, 0.0};

// One table row: the function name, the argument's real and imaginary parts, and the expected
// outcome.
struct ComplexCase {
  const char* name;
  double re, im;
  Expect expect;
};

// Generated with python3's cmath module: the main branches, the large- and tiny-argument
// rescalings, branch cuts with signed zeros, and the domain and range failures.
const ComplexCase COMPLEX_CASES[] = {
    {"exp", 0.0, 0.0, ok(1.0, 0.0)},
    {"exp", 1.0, 2.0, ok(-1.1312043837568135, 2.4717266720048188)},
    {"exp", -1.0, 3.141592653589793, ok(-0.36787944117144233, 4.505223801027239e-17)},
    {"exp", 709.5, 0.0, ok(1.3549863193146326e+308, 0.0)},
    {"exp", 709.5, 1e-300, ok(1.3549863193146326e+308, 135498631.93146327)},
    {"exp", -800.0, 1.0, ok(0.0, 0.0)},
    {"exp", 710.0, 0.0, OVERFLOW},
    {"exp", 1000.0, 0.0, OVERFLOW},
    {"exp", 720.0, 3.0, OVERFLOW},
    {"log", -1.0, 0.0, ok(0.0, 3.141592653589793)},
    {"log", 3.0, 4.0, ok(1.6094379124341003, 0.9272952180016122)},
    {"log", 0.8, 0.6, ok(2.7755575615628914e-17, 0.6435011087932844)},
    {"log", 0.3, -1.1, ok(0.13118213223374559, -1.3045442776439713)},
    {"log", 1e-310, 1e-310, ok(-713.4548052378742, 0.7853981633974483)},
    {"log", 1e-320, 0.0, ok(-736.8272408909739, 0.0)},
    {"log", 1e+308, 1e+308, ok(709.542782232446, 0.7853981633974483)},
    {"log", -1e+308, -1.0, ok(709.196208642166, -3.141592653589793)},
    {"log", 0.0, 0.0, DOMAIN},
    {"log", -0.0, 0.0, DOMAIN},
    {"log10", 100.0, 0.0, ok(2.0, 0.0)},
    {"log10", -1.0, 0.0, ok(0.0, 1.3643763538418412)},
    {"log10", 3.0, -4.0, ok(0.6989700043360187, -0.4027191962733731)},
    {"log10", 1e-315, 0.0, ok(-315.0000000006594, 0.0)},
    {"log10", 0.0, 0.0, DOMAIN},
    {"sqrt", -1.0, 0.0, ok(0.0, 1.0)},
    {"sqrt", -4.0, -0.0, ok(0.0, -2.0)},
    {"sqrt", 0.0, 0.0, ok(0.0, 0.0)},
    {"sqrt", 0.0, -0.0, ok(0.0, -0.0)},
    {"sqrt", -0.0, 0.0, ok(0.0, 0.0)},
    {"sqrt", 3.0, 4.0, ok(2.0, 1.0)},
    {"sqrt", -3.0, 4.0, ok(1.0, 2.0)},
    {"sqrt", -3.0, -4.0, ok(1.0, -2.0)},
    {"sqrt", 1e-310, 1e-310, ok(1.0986841134678082e-155, 4.550898605622267e-156)},
    {"sqrt", 1e+308, 1e+308, ok(1.09868411346781e+154, 4.5508986056222734e+153)},
    {"sqrt", 5e-324, 0.0, ok(2.2227587494850775e-162, 0.0)},
    {"cos", 1.0, 2.0, ok(2.0327230070196656, -3.0518977991518)},
    {"cos", -0.5, 0.3, ok(0.917370851271881, 0.14599480570180629)},
    {"cos", 0.0, 800.0, OVERFLOW},
    {"cos", 1e+22, 0.0, ok(0.523214785395139, 0.0)},
    {"sin", 1.0, 2.0, ok(3.165778513216168, 1.9596010414216063)},
    {"sin", -0.5, 0.3, ok(-0.5011619801599462, 0.2672416992709515)},
    {"sin", 0.0, 800.0, OVERFLOW},
    {"sin", 3.0, -709.2, ok(7.082803002414502e+306, 4.968765183399651e+307)},
    {"tan", 1.0, 2.0, ok(0.0338128260798967, 1.0147936161466335)},
    {"tan", -0.5, 0.3, ok(-0.48759231649213874, 0.3689103968255638)},
    {"tan", 0.0, 800.0, ok(0.0, 1.0)},
    {"tan", 1.5707963267948966, 0.0, ok(1.633123935319537e+16, 0.0)},
    {"cosh", 1.0, 2.0, ok(-0.64214812471552, 1.0686074213827783)},
    {"cosh", -3.0, 0.5, ok(8.835204606500994, -4.802825082743033)},
    {"cosh", 709.0, 0.5, ok(3.6061655373851834e+307, 1.9700572118623967e+307)},
    {"cosh", -709.5, 2.0, ok(-2.819366351737203e+307, -6.160427867683985e+307)},
    {"cosh", 720.0, 1.0, OVERFLOW},
    {"cosh", 0.0, 0.0, ok(1.0, 0.0)},
    {"sinh", 1.0, 2.0, ok(-0.4890562590412937, 1.4031192506220405)},
    {"sinh", -3.0, 0.5, ok(-8.791512343493714, 4.82669427481082)},
    {"sinh", 709.0, 0.5, ok(3.6061655373851834e+307, 1.9700572118623967e+307)},
    {"sinh", -709.5, 2.0, ok(2.819366351737203e+307, 6.160427867683985e+307)},
    {"sinh", 720.0, 1.0, OVERFLOW},
    {"sinh", -0.0, 0.0, ok(-0.0, 0.0)},
    {"tanh", 1.0, 2.0, ok(1.16673625724092, -0.24345820118572534)},
    {"tanh", -3.0, 0.5, ok(-0.997316365283202, 0.00416042659289383)},
    {"tanh", 800.0, 1.0, ok(1.0, 0.0)},
    {"tanh", -709.0, -2.0, ok(-1.0, 0.0)},
    {"tanh", 0.5, 1.5707963267948966, ok(2.1639534137386534, 2.254999940412125e-16)},
    {"acos", 0.5, 0.0, ok(1.0471975511965979, -0.0)},
    {"acos", 2.0, 0.0, ok(0.0, -1.3169578969248166)},
    {"acos", -2.0, -0.0, ok(3.141592653589793, 1.3169578969248166)},
    {"acos", -3.0, 4.0, ok(2.2047801924340735, -2.305509031243477)},
    {"acos", 1e+308, 1e+308, ok(0.7853981633974483, -710.235929413006)},
    {"acos", -1e+308, -3.0, ok(3.141592653589793, 709.889355822726)},
    {"asin", 0.5, 0.0, ok(0.5235987755982989, 0.0)},
    {"asin", 2.0, 0.0, ok(1.5707963267948966, 1.3169578969248166)},
    {"asin", -3.0, 4.0, ok(-0.6339838656391766, 2.305509031243477)},
    {"asin", 1e+308, 1e+308, ok(0.7853981633974483, 710.235929413006)},
    {"asin", 0.0, -1e+308, ok(0.0, -709.889355822726)},
    {"atan", 0.5, 0.0, ok(0.4636476090008061, 0.0)},
    {"atan", 0.0, 2.0, ok(1.5707963267948966, 0.5493061443340549)},
    {"atan", -3.0, 4.0, ok(-1.4483069952314644, 0.15899719167999918)},
    {"atan", 1e+200, 0.0, ok(1.5707963267948966, 0.0)},
    {"atan", 0.0, 1.0, DOMAIN},
    {"acosh", 2.0, 0.0, ok(1.3169578969248166, 0.0)},
    {"acosh", 0.5, 0.0, ok(0.0, 1.0471975511965979)},
    {"acosh", -3.0, 4.0, ok(2.305509031243477, 2.2047801924340735)},
    {"acosh", 1e+308, -1e+308, ok(710.235929413006, -0.7853981633974483)},
    {"acosh", 1.0, 0.0, ok(0.0, 0.0)},
    {"asinh", 2.0, 0.0, ok(1.4436354751788103, 0.0)},
    {"asinh", 0.5, 0.5, ok(0.5306375309525178, 0.45227844715119064)},
    {"asinh", -3.0, 4.0, ok(-2.2999140408792695, 0.9176168533514787)},
    {"asinh", -1e+308, 1e+308, ok(-710.235929413006, 0.7853981633974483)},
    {"asinh", 0.0, 0.0, ok(0.0, 0.0)},
    {"atanh", 1.0, 0.0, DOMAIN},
    {"atanh", -1.0, 0.0, DOMAIN},
    {"atanh", 1.0, 1e-200, ok(230.60508288968455, 0.7853981633974483)},
    {"atanh", -1.0, -1e-200, ok(-230.60508288968455, -0.7853981633974483)},
    {"atanh", 1e+200, 0.0, ok(1e-200, 1.5707963267948966)},
    {"atanh", 0.5, 0.5, ok(0.40235947810852507, 0.5535743588970452)},
    {"atanh", -0.5, 2.0, ok(-0.09641562020299617, 1.1265564408348223)},
    {"atanh", 0.0, 0.0, ok(0.0, 0.0)},
    {"atanh", 1.0, -1e-300, ok(345.73433753938684, -0.7853981633974483)},
};

TEST(CmathModule, AgreesWithPython) {
  for (const ComplexCase& c : COMPLEX_CASES) {
    // std::to_string prints six decimals, so tiny parts such as 1e-310 show as 0.000000 in the
    // trace. The table row itself holds the exact argument.
    SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.re) + ", " + std::to_string(c.im) + ")");
    PyResult r = cmath_call(c.name, complex(c.re, c.im));
    // Every Outcome has its own case, so a row can never pass without a check.
    switch (c.expect.outcome) {
      case Outcome::Ok: EXPECT_TRUE(is_complex(c.expect.re, c.expect.im, r)); break;
      case Outcome::Domain: EXPECT_TRUE(fails_with(PyErrKind::Value, "math domain error", r)); break;
      case Outcome::Overflow: EXPECT_TRUE(fails_with(PyErrKind::Overflow, "", r)); break;
    }
  }
}

// A part that is infinite or NaN is refused, naming the function that does the work.
TEST(CmathModule, NonFinitePartsAreRefusedByTheWorkingFunction) {
  // worker is the name the message must carry, which differs from the called name for six
  // functions. cos is reported as cosh, sin as sinh, tan as tanh, asin as asinh, atan as atanh and
  // log10 as log.
  struct Case {
    const char* name;
    double re, im;
    const char* worker;
  };
  const Case cases[] = {
      {"exp", INF, 0.0, "exp"},      {"exp", 0.0, NaN, "exp"},     {"log", -INF, 1.0, "log"},
      {"log10", NaN, 0.0, "log"},    {"sqrt", 1.0, INF, "sqrt"},   {"cos", INF, 0.0, "cosh"},
      {"sin", 0.0, -INF, "sinh"},    {"tan", 0.0, INF, "tanh"},    {"tan", NaN, 1.0, "tanh"},
      {"cosh", NaN, NaN, "cosh"},    {"sinh", 1.0, INF, "sinh"},   {"tanh", -INF, 0.0, "tanh"},
      {"acos", INF, 0.0, "acos"},    {"asin", 0.0, NaN, "asinh"},  {"atan", INF, 1.0, "atanh"},
      {"acosh", 1.0, -INF, "acosh"}, {"asinh", NaN, 0.0, "asinh"}, {"atanh", -INF, 0.0, "atanh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message is "cmath." followed by the worker name and " of an infinite or nan argument",
    // with kind Unsupported.
    EXPECT_TRUE(fails_with(PyErrKind::Unsupported, std::string("cmath.") + c.worker + " of an infinite or nan argument",
                           cmath_call(c.name, complex(c.re, c.im))));
  }
}

TEST(CmathModule, PhasePolarAndClassifiersTakeAnyParts) {
  // The lambda returns 0.0 when the call fails or gives no float, so the caller's same_double
  // check also fails instead of reading a missing value.
  auto phase = [](const PyValue& x) {
    PyResult r = cmath_call("phase", x);
    EXPECT_TRUE(r && r->is(Tag::Float));
    return r ? r->as_float() : 0.0;
  };
  EXPECT_TRUE(same_double(3.141592653589793, phase(PyValue::from_int(-1))));  // a real's imaginary part is +0
  // The sign of the zero imaginary part picks the side of the branch cut: (-1, -0) gives -pi,
  // while the int -1 has +0 and gives +pi.
  EXPECT_TRUE(same_double(-3.141592653589793, phase(complex(-1.0, -0.0))));
  // phase accepts infinite and NaN parts, unlike the functions in the test above: (inf, inf) gives
  // pi/4, and a NaN part gives NaN.
  EXPECT_TRUE(same_double(0.7853981633974483, phase(complex(INF, INF))));
  EXPECT_TRUE(std::isnan(phase(complex(NaN, 1.0))));

  struct PolarCase {
    double re, im, r, phi;
  };
  // Each row gives the expected modulus and phase. (-0, -0) gives modulus 0 and phase -pi. An
  // infinite part makes the modulus infinite even beside a NaN part, whereas a NaN with a finite
  // part gives a NaN modulus.
  const PolarCase polar_cases[] = {
      {3.0, 4.0, 5.0, 0.9272952180016122},
      {1e308, 1e308, 1.4142135623730951e+308, 0.7853981633974483},
      {-0.0, -0.0, 0.0, -3.141592653589793},
      {INF, NaN, INF, NaN},
      {NaN, -INF, INF, NaN},
      {NaN, 1.0, NaN, NaN},
      {1.0, NaN, NaN, NaN},
  };
  for (const PolarCase& c : polar_cases) {
    PyResult r = cmath_call("polar", complex(c.re, c.im));
    // ASSERT stops the test before items[0] or items[1] is read from something that is not a
    // two-item tuple.
    ASSERT_TRUE(r && r->is(Tag::Tuple) && r->tuple().items.size() == 2) << c.re << " " << c.im;
    EXPECT_TRUE(same_double(c.r, r->tuple().items[0].as_float())) << c.re << " " << c.im;
    EXPECT_TRUE(same_double(c.phi, r->tuple().items[1].as_float())) << c.re << " " << c.im;
  }
  // The modulus would be 1.7e308·√2 ≈ 2.4e308, beyond the largest double (about 1.8e308). The call
  // therefore fails with OverflowError and an empty message.
  EXPECT_TRUE(fails_with(PyErrKind::Overflow, "", cmath_call("polar", complex(1.7e308, 1.7e308))));

  struct BoolCase {
    const char* name;
    PyValue x;
    bool expected;
  };
  // The classifiers take complex, float and int arguments. isnan is true when either part is NaN,
  // and isfinite is false when either part is infinite or NaN.
  const BoolCase bool_cases[] = {
      {"isnan", complex(1.0, NaN), true},        {"isnan", complex(INF, 0.0), false},
      {"isnan", PyValue::from_float(NaN), true}, {"isfinite", complex(1.0, INF), false},
      {"isfinite", complex(NaN, 0.0), false},    {"isfinite", PyValue::from_int(7), true},
  };
  for (const BoolCase& c : bool_cases) {
    PyResult r = cmath_call(c.name, c.x);
    ASSERT_TRUE(r && r->is(Tag::Bool)) << c.name;
    EXPECT_EQ(c.expected, r->as_bool()) << c.name;
  }
}

TEST(CmathModule, ArgumentsAndNames) {
  // Ints, Fractions, bools and floats are turned into complex values with a zero imaginary part.
  // So sqrt(-1) is 1j, sqrt(1/4) is 0.5, log(True) is log(1) = 0, and log10(-1.0) is i·pi/ln 10.
  EXPECT_TRUE(is_complex(0.0, 1.0, cmath_call("sqrt", PyValue::from_int(-1))));
  EXPECT_TRUE(is_complex(0.5, 0.0, cmath_call("sqrt", PyValue::new_fraction(mpq_class(1, 4)))));
  EXPECT_TRUE(is_complex(0.0, 0.0, cmath_call("log", PyValue::from_bool(true))));
  EXPECT_TRUE(is_complex(0.0, 1.3643763538418412, cmath_call("log10", PyValue::from_float(-1.0))));

  const PyValue text = PyValue::new_str("1");
  // A str or None argument gives a Type error whose message names the function called.
  EXPECT_TRUE(fails_with(PyErrKind::Type, "unsupported operand for isnan", cmath_call("isnan", text)));
  EXPECT_TRUE(fails_with(PyErrKind::Type, "unsupported operand for sqrt", cmath_call("sqrt", PyValue::none())));
  // A big int beyond the float range has no complex value either.
  mpz_class huge;
  // 10^400 is beyond the largest double, so it cannot become a complex value and is refused as a
  // Type error, not as Overflow.
  mpz_ui_pow_ui(huge.get_mpz_t(), 10, 400);
  EXPECT_TRUE(fails_with(PyErrKind::Type, "unsupported operand for exp",
                         cmath_call("exp", py::value_from_big_int(std::move(huge)))));
  // An unknown name is reported before the argument is looked at.
  EXPECT_TRUE(fails_with(PyErrKind::Unsupported, "cmath.foo", cmath_call("foo", text)));
  // rect is refused exactly like an unknown name, as Unsupported with the message "cmath.rect".
  EXPECT_TRUE(fails_with(PyErrKind::Unsupported, "cmath.rect", cmath_call("rect", PyValue::from_int(1))));
}

}  // namespace
}  // namespace ov::pymath
