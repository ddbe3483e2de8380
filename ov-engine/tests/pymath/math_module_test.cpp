// The math module by name: results against Python's math module on this machine (bit for bit),
// its domain and range failures, the exact integer paths and the Gamma functions' records.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace ov::pymath {
namespace {

using py::PyErr;
using py::PyErrKind;
using py::PyResult;
using py::PyValue;
using py::Tag;

// Checks math_call, which runs a math function chosen by name on one PyValue. It also checks the
// directly called math_atan2, math_hypot, math_gamma, math_lgamma and math_sinpi. Float results
// are compared through same_double with values recorded from python3. Failures are compared by
// kind and exact message: domain errors are ValueError "math domain error", and range errors are
// OverflowError with an empty message. Other tests cover converting ints, big ints, Fractions and
// bools, exact integer rounding, the classifiers, argument order in the two-argument functions and
// the GammaFailure records. INF and NaN are the double infinity and quiet NaN used throughout.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using test_values::same_double;

::testing::AssertionResult is_float(double expected, const PyResult& r) {
  // The error is checked first, so a failed result's value is never read.
  if (!r) return ::testing::AssertionFailure() << "failed: " << r.error().message;
  if (!r->is(Tag::Float)) return ::testing::AssertionFailure() << "not a float";
  // same_double's own AssertionResult is returned as it is, so its failure text reaches the test
  // output.
  return same_double(expected, r->as_float());
}

::testing::AssertionResult fails_with(PyErrKind kind, const std::string& message, const PyResult& r) {
  if (r) return ::testing::AssertionFailure() << "unexpected success";
  // Kind and message are compared as one PyErr, so an Overflow must carry an empty message to
  // match.
  if (r.error() != PyErr{kind, message})
    return ::testing::AssertionFailure() << "kind " << static_cast<int>(r.error().kind) << " message '"
                                         << r.error().message << "'";
  return ::testing::AssertionSuccess();
}

// Builds a big-int PyValue from decimal digits, for values beyond int64 such as 10^400.
PyValue big(const std::string& digits) { return py::value_from_big_int(mpz_class(digits)); }
// Computes base^exponent exactly in GMP, e.g. power(2, 2000), and wraps it as a big-int PyValue.
PyValue power(unsigned long base, unsigned long exponent) {
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), base, exponent);
  return py::value_from_big_int(std::move(z));
}
// Every call passes a numerator and denominator already in lowest terms, with a positive
// denominator.
PyValue frac(long n, long d) { return PyValue::new_fraction(mpq_class(n, d)); }

// The decimal text of an int or big int result, with its kind.
std::string integer_text(const PyValue& v) {
  // The prefix records which representation the result took. For example, floor(9.2e18) fits int64
  // and reads "int ...", while floor(-9.3e18) does not and reads "big ...".
  if (v.is(Tag::Int)) return "int " + std::to_string(v.as_int());
  if (v.is(Tag::BigInt)) return "big " + v.big_int().get_str();
  return "not an integer";
}

enum class Outcome { Ok, Domain, Overflow };
struct Expect {
  Outcome outcome;
  double value;
};
constexpr Expect ok(double v) { return {Outcome::Ok, v}; }
constexpr Expect DOMAIN{Outcome::Domain, 0.0};
// The 0.0 in DOMAIN and OVERFLOW is never read, because only the Ok branch uses value.
constexpr Expect OVERFLOW{Outcome::Overflow, 0.0};

// One table row: the function name, a float argument and the expected outcome.
struct FloatCase {
  const char* name;
  double x;
  Expect expect;
};

// Generated with python3's math module (the engine's own functions and glibc's agree on all of
// these), except where marked.
const FloatCase FLOAT_CASES[] = {
    {"exp", 0.0, ok(1.0)},
    {"exp", -0.0, ok(1.0)},
    {"exp", 1.0, ok(2.718281828459045)},
    {"exp", -1.0, ok(0.36787944117144233)},
    {"exp", 0.5, ok(1.6487212707001282)},
    {"exp", 1e-10, ok(1.0000000001)},
    {"exp", 20.3, ok(654904512.1532385)},
    {"exp", -20.3, ok(1.5269401591266087e-09)},
    {"exp", 709.7, ok(1.6549840276802644e+308)},
    {"exp", -745.0, ok(5e-324)},
    {"exp", -1000.0, ok(0.0)},
    {"exp", 1000.0, OVERFLOW},
    {"exp", INF, ok(INF)},
    {"exp", -INF, ok(0.0)},
    {"exp", NaN, ok(NaN)},
    {"expm1", 1e-10, ok(1.00000000005e-10)},
    {"expm1", -1e-10, ok(-9.999999999500001e-11)},
    {"expm1", 0.3, ok(0.3498588075760031)},
    {"expm1", -0.3, ok(-0.2591817793182821)},
    {"expm1", 1.2, ok(2.3201169227365472)},
    {"expm1", 30.0, ok(10686474581523.463)},
    {"expm1", -40.0, ok(-1.0)},
    {"expm1", 709.0, ok(8.218407461554972e+307)},
    {"expm1", 710.0, OVERFLOW},
    {"expm1", INF, ok(INF)},
    {"expm1", -INF, ok(-1.0)},
    {"log", 1.0, ok(0.0)},
    {"log", 2.0, ok(0.6931471805599453)},
    {"log", 0.5, ok(-0.6931471805599453)},
    {"log", 10.0, ok(2.302585092994046)},
    {"log", 1e-300, ok(-690.7755278982137)},
    {"log", 5e-324, ok(-744.4400719213812)},
    {"log", 1e+300, ok(690.7755278982137)},
    {"log", 0.0, DOMAIN},
    {"log", -0.0, DOMAIN},
    {"log", -1.0, DOMAIN},
    {"log", INF, ok(INF)},
    {"log", NaN, ok(NaN)},
    {"log", 0.9999999, ok(-1.0000000494736474e-07)},
    {"log2", 8.0, ok(3.0)},
    {"log2", 3.0, ok(1.584962500721156)},
    {"log2", 0.1, ok(-3.321928094887362)},
    {"log2", 1e-310, ok(-1029.7977094150824)},
    {"log2", 0.0, DOMAIN},
    {"log2", -2.0, DOMAIN},
    {"log2", INF, ok(INF)},
    {"log10", 100.0, ok(2.0)},
    {"log10", 1e+22, ok(22.0)},
    {"log10", 2.0, ok(0.3010299956639812)},
    {"log10", 0.003, ok(-2.5228787452803374)},
    {"log10", 5e-324, ok(-323.3062153431158)},
    {"log10", 0.0, DOMAIN},
    {"log10", -1.0, DOMAIN},
    {"log1p", 1e-18, ok(1e-18)},
    {"log1p", -0.5, ok(-0.6931471805599453)},
    {"log1p", 0.4, ok(0.33647223662121295)},
    {"log1p", 3.0, ok(1.3862943611198906)},
    {"log1p", 1e+300, ok(690.7755278982137)},
    {"log1p", -1.0, DOMAIN},
    {"log1p", -2.0, DOMAIN},
    {"log1p", -0.0, ok(-0.0)},
    {"log1p", INF, ok(INF)},
    {"log1p", NaN, ok(NaN)},
    {"sqrt", 2.0, ok(1.4142135623730951)},
    {"sqrt", 0.0, ok(0.0)},
    {"sqrt", -0.0, ok(-0.0)},
    {"sqrt", 1e-320, ok(9.99994433575849e-161)},
    {"sqrt", 1e+308, ok(1e+154)},
    {"sqrt", -1.0, DOMAIN},
    {"sqrt", -1e-300, DOMAIN},
    {"sqrt", INF, ok(INF)},
    {"sqrt", -INF, DOMAIN},
    {"sqrt", NaN, ok(NaN)},
    {"sin", 0.5, ok(0.479425538604203)},
    {"sin", -2.0, ok(-0.9092974268256817)},
    {"sin", 1e+22, ok(-0.8522008497671888)},
    {"sin", 3.141592653589793, ok(1.2246467991473532e-16)},
    {"sin", -0.0, ok(-0.0)},
    {"sin", INF, DOMAIN},
    {"sin", -INF, DOMAIN},
    {"sin", NaN, ok(NaN)},
    {"cos", 0.5, ok(0.8775825618903728)},
    {"cos", -2.0, ok(-0.4161468365471424)},
    {"cos", 1e+22, ok(0.523214785395139)},
    {"cos", INF, DOMAIN},
    {"cos", NaN, ok(NaN)},
    {"tan", 0.5, ok(0.5463024898437905)},
    {"tan", 1.5707963267948966, ok(1.633123935319537e+16)},
    {"tan", -3.0, ok(0.1425465430742778)},
    {"tan", INF, DOMAIN},
    {"asin", 0.5, ok(0.5235987755982989)},
    {"asin", -1.0, ok(-1.5707963267948966)},
    {"asin", 1.0, ok(1.5707963267948966)},
    {"asin", 1.0000000000000002, DOMAIN},
    {"asin", -2.0, DOMAIN},
    {"asin", NaN, DOMAIN},  // Python answers nan; here NaN fails the domain test |x| <= 1
    {"acos", 0.5, ok(1.0471975511965979)},
    {"acos", -1.0, ok(3.141592653589793)},
    {"acos", 0.0, ok(1.5707963267948966)},
    {"acos", 2.0, DOMAIN},
    {"acos", NaN, DOMAIN},
    {"atan", 0.5, ok(0.4636476090008061)},
    {"atan", -1e+300, ok(-1.5707963267948966)},
    {"atan", INF, ok(1.5707963267948966)},
    {"atan", -INF, ok(-1.5707963267948966)},
    {"atan", NaN, ok(NaN)},
    {"sinh", 0.3, ok(0.3045202934471426)},
    {"sinh", -2.0, ok(-3.626860407847019)},
    {"sinh", 25.0, ok(36002449668.69294)},
    {"sinh", -710.0, ok(-1.1169973830808557e+308)},
    {"sinh", 710.4, ok(1.6663642832806494e+308)},
    {"sinh", 711.0, OVERFLOW},
    {"sinh", -0.0, ok(-0.0)},
    {"sinh", INF, ok(INF)},
    {"sinh", NaN, ok(NaN)},
    {"cosh", 0.3, ok(1.0453385141288605)},
    {"cosh", -2.0, ok(3.7621956910836314)},
    {"cosh", 25.0, ok(36002449668.69294)},
    {"cosh", 710.4, ok(1.6663642832806494e+308)},
    {"cosh", 711.0, OVERFLOW},
    {"cosh", 1000.0, OVERFLOW},
    {"cosh", -INF, ok(INF)},
    {"tanh", 0.3, ok(0.2913126124515909)},
    {"tanh", -2.0, ok(-0.9640275800758169)},
    {"tanh", -30.0, ok(-1.0)},
    {"tanh", 1e-300, ok(1e-300)},
    {"tanh", INF, ok(1.0)},
    {"tanh", -INF, ok(-1.0)},
    {"tanh", NaN, ok(NaN)},
    {"asinh", 0.5, ok(0.48121182505960347)},
    {"asinh", -10000000000.0, ok(-23.7189981105004)},
    {"asinh", 1e-300, ok(1e-300)},
    {"asinh", INF, ok(INF)},
    {"acosh", 1.0, ok(0.0)},
    {"acosh", 2.5, ok(1.566799236972411)},
    {"acosh", 1e+300, ok(691.4686750787736)},
    {"acosh", 0.9, DOMAIN},
    {"acosh", -1.0, DOMAIN},
    {"acosh", INF, ok(INF)},
    {"acosh", NaN, ok(NaN)},
    {"atanh", 0.5, ok(0.5493061443340548)},
    {"atanh", -0.999, ok(-3.8002011672501994)},
    {"atanh", 1e-10, ok(1e-10)},
    {"atanh", 1.0, DOMAIN},
    {"atanh", -1.0, DOMAIN},
    {"atanh", 2.0, DOMAIN},
    {"atanh", NaN, ok(NaN)},
    {"erf", 0.5, ok(0.5204998778130465)},
    {"erf", -1.5, ok(-0.9661051464753108)},
    {"erf", 3.0, ok(0.9999779095030014)},
    {"erf", INF, ok(1.0)},
    {"erf", NaN, ok(NaN)},
    {"erfc", 0.5, ok(0.4795001221869535)},
    {"erfc", -1.5, ok(1.9661051464753108)},
    {"erfc", 10.0, ok(2.088487583762545e-45)},
    {"erfc", 30.0, ok(0.0)},
    {"erfc", -INF, ok(2.0)},
    {"gamma", 0.5, ok(1.7724538509055159)},
    {"gamma", 1.5, ok(0.886226925452758)},
    {"gamma", 5.0, ok(24.0)},
    {"gamma", 23.0, ok(1.1240007277776077e+21)},
    {"gamma", 24.0, ok(2.585201673888497e+22)},
    {"gamma", 3.7, ok(4.170651783796603)},
    {"gamma", 7.2, ok(1050.317816662683)},
    {"gamma", 24.5, ok(1.2599063430729375e+23)},
    {"gamma", 100.5, ok(9.320963104082718e+156)},
    {"gamma", 141.5, ok(1.59710891165126e+242)},
    {"gamma", 170.5, ok(5.56209241456e+305)},
    {"gamma", 171.5, ok(9.483367566824801e+307)},
    {"gamma", 172.0, OVERFLOW},
    {"gamma", -0.5, ok(-3.544907701811032)},
    {"gamma", -1.5, ok(2.3632718012073544)},
    {"gamma", -2.5000001, ok(-0.9453086162006334)},
    {"gamma", -170.5, ok(-3.312739521538607e-308)},
    {"gamma", -200.5, ok(-0.0)},
    {"gamma", -201.5, ok(0.0)},
    {"gamma", 1e-21, ok(1.0000000000000001e+21)},
    {"gamma", -1e-21, ok(-1.0000000000000001e+21)},
    {"gamma", 1e-320, OVERFLOW},
    {"gamma", 0.0, DOMAIN},
    {"gamma", -0.0, DOMAIN},
    {"gamma", -2.0, DOMAIN},
    {"gamma", -1e+300, DOMAIN},
    {"gamma", INF, ok(INF)},
    {"gamma", -INF, DOMAIN},
    {"gamma", NaN, ok(NaN)},
    {"lgamma", 1.0, ok(0.0)},
    {"lgamma", 2.0, ok(0.0)},
    {"lgamma", 0.5, ok(0.5723649429247004)},
    {"lgamma", 3.0, ok(0.693147180559945)},
    {"lgamma", -0.5, ok(1.265512123484645)},
    {"lgamma", -2.5, ok(-0.05624371649767457)},
    {"lgamma", 4.2, ok(2.0485556369605895)},
    {"lgamma", 1e-21, ok(48.35428695287496)},
    {"lgamma", 1e-310, ok(713.8013788281542)},
    {"lgamma", 1e+305, ok(7.01288453363184e+307)},
    {"lgamma", 1e+306, OVERFLOW},
    {"lgamma", 100.5, ok(361.4355404677776)},
    {"lgamma", -100.5, ok(-364.90096830942736)},
    {"lgamma", 0.0, DOMAIN},
    {"lgamma", -1.0, DOMAIN},
    {"lgamma", -1e+300, DOMAIN},
    {"lgamma", INF, ok(INF)},
    {"lgamma", -INF, ok(INF)},
    {"lgamma", NaN, ok(NaN)},
    {"fabs", -2.5, ok(2.5)},
    {"fabs", -0.0, ok(0.0)},
    {"fabs", -INF, ok(INF)},
    {"radians", 180.0, ok(3.141592653589793)},
    {"radians", -45.0, ok(-0.7853981633974483)},
    {"radians", 1e+308, ok(1.7453292519943295e+306)},
    {"degrees", 3.141592653589793, ok(180.0)},
    {"degrees", 1.0, ok(57.29577951308232)},
    {"degrees", -0.5, ok(-28.64788975654116)},
    {"degrees", 1e+307, ok(INF)},
};

TEST(MathModuleFloat, AgreesWithPythonBitForBit) {
  for (const FloatCase& c : FLOAT_CASES) {
    // std::to_string prints six decimals, so small arguments such as 1e-10 and 1e-320 appear in
    // the trace as 0.000000.
    SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.x) + ")");
    PyResult r = math_call(c.name, PyValue::from_float(c.x));
    // Every Outcome is handled, so no row passes unchecked.
    switch (c.expect.outcome) {
      case Outcome::Ok: EXPECT_TRUE(is_float(c.expect.value, r)); break;
      case Outcome::Domain: EXPECT_TRUE(fails_with(PyErrKind::Value, "math domain error", r)); break;
      case Outcome::Overflow: EXPECT_TRUE(fails_with(PyErrKind::Overflow, "", r)); break;
    }
  }
}

// Arguments that are not floats: ints, big ints beyond the float range, Fractions and bools are
// converted (or, for big-int logarithms, split) first. Values from python3.
TEST(MathModuleFloat, OtherNumericKindsAreConvertedFirst) {
  struct Case {
    const char* name;
    PyValue x;
    double expected;
  };
  // Several big ints have no double value: 10^400 and 2^2000 exceed the largest double, about
  // 1.8e308. The logarithms still answer them by splitting the number. For example, log10(10^400)
  // is exactly 400.0, and log10(3^2000) = 2000·log10 3 ≈ 954.24. 2^1023 does fit in a double and
  // is converted directly.
  const Case cases[] = {
      {"log2", PyValue::from_int(8), 3.0},
      {"sqrt", frac(1, 4), 0.5},
      {"log10", frac(1, 3), -0.4771212547196625},
      {"gamma", PyValue::from_int(3), 2.0},
      {"exp", PyValue::from_bool(false), 1.0},
      {"sqrt", big("1" + std::string(300, '0')), 1e150},
      {"log", big("1" + std::string(400, '0')), 921.0340371976182},
      {"log10", big("1" + std::string(400, '0')), 400.0},
      {"log2", power(2, 2000), 2000.0},
      // 2^1024 - 1 rounds to 2^1024: no float, so the split path answers.
      {"log", py::value_from_big_int((mpz_class(1) << 1024) - 1), 709.782712893384},
      {"log2", py::value_from_big_int((mpz_class(1) << 1024) - 1), 1024.0},
      {"log", power(2, 1023), 709.0895657128241},
      {"log10", power(3, 2000), 954.2425094393249},
      {"log", power(7, 400), 778.3640596221253},
  };
  // Each result must be a float equal to the python3 value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_float(c.expected, math_call(c.name, c.x)));
  }
}

TEST(MathModuleFailures, ConversionDomainAndUnknownNames) {
  struct Case {
    const char* name;
    PyValue x;
    PyErrKind kind;
    std::string message;
  };
  // 10^400 has no double value, so converting it fails with Overflow wherever a float is required.
  const PyValue huge = big("1" + std::string(400, '0'));
  const PyValue negative_huge = big("-1" + std::string(400, '0'));
  // -2^70 converts to a float, and its logarithm then fails the domain check. Name lookup is
  // case-sensitive, so "Sqrt" is unknown. An unknown name with a bad argument reports the
  // argument's error first.
  const Case cases[] = {
      {"log", negative_huge, PyErrKind::Value, "math domain error"},
      {"log10", negative_huge, PyErrKind::Value, "math domain error"},
      {"log", big("-1180591620717411303424"), PyErrKind::Value, "math domain error"},  // -2^70 as a float
      {"sqrt", huge, PyErrKind::Overflow, ""},  // no float, and only the logarithms split
      {"isfinite", huge, PyErrKind::Overflow, ""},
      {"isfinite", PyValue::new_str("1"), PyErrKind::Type, "a number is required"},
      {"sqrt", PyValue::from_complex(1, 1), PyErrKind::Type, "a number is required"},
      {"foo", PyValue::from_float(1.0), PyErrKind::Unsupported, "math.foo"},
      {"Sqrt", PyValue::from_int(4), PyErrKind::Unsupported, "math.Sqrt"},
      // The argument is converted before the name is looked up.
      {"foo", PyValue::new_str("x"), PyErrKind::Type, "a number is required"},
      {"foo", huge, PyErrKind::Overflow, ""},
  };
  // The kind and exact message must both match for every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(fails_with(c.kind, c.message, math_call(c.name, c.x)));
  }
}

// floor, ceil and trunc give exact integers, Tag::Int when the result fits int64 and Tag::BigInt
// otherwise.
TEST(MathModuleRounding, FloorCeilTruncAreExactIntegers) {
  struct Case {
    const char* name;
    PyValue x;
    std::string expected;
  };
  const std::string ten_to_30 = "1" + std::string(30, '0');
  const PyValue big_half = PyValue::new_fraction(mpq_class(mpz_class(ten_to_30) * 2 + 1, 2));  // 10^30 + 1/2
  // The 1e300 row expects the exact binary value of that double, not 10^300. floor(-0.0) and
  // ceil(-0.5) both give int 0, since an integer has no signed zero. For big_half, ceil gives
  // 10^30+1, floor gives 10^30, and trunc of its negation gives -10^30.
  const Case cases[] = {
      {"floor", PyValue::from_float(2.5), "int 2"},
      {"ceil", PyValue::from_float(2.5), "int 3"},
      {"trunc", PyValue::from_float(2.5), "int 2"},
      {"floor", PyValue::from_float(-2.5), "int -3"},
      {"ceil", PyValue::from_float(-2.5), "int -2"},
      {"trunc", PyValue::from_float(-2.5), "int -2"},
      {"floor", PyValue::from_float(-0.0), "int 0"},
      {"ceil", PyValue::from_float(-0.5), "int 0"},
      {"floor", PyValue::from_float(9.2e18), "int 9200000000000000000"},
      {"floor", PyValue::from_float(-9.3e18), "big -9300000000000000000"},
      {"floor", PyValue::from_float(1e300),
       "big 1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375"
       "080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794"
       "788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196"
       "386865459400540160"},
      {"floor", frac(-7, 2), "int -4"},
      {"ceil", frac(-7, 2), "int -3"},
      {"trunc", frac(-7, 2), "int -3"},
      {"floor", frac(7, 2), "int 3"},
      {"ceil", big_half, "big 1" + std::string(29, '0') + "1"},
      {"floor", big_half, "big " + ten_to_30},
      {"trunc", PyValue::new_fraction(-big_half.fraction()), "big -" + ten_to_30},
      {"floor", PyValue::from_int(INT64_MIN), "int -9223372036854775808"},
      {"trunc", big(ten_to_30), "big " + ten_to_30},
      {"ceil", PyValue::from_bool(true), "int 1"},
  };
  for (const Case& c : cases) {
    PyResult r = math_call(c.name, c.x);
    // ASSERT keeps *r from being read after a failed call.
    ASSERT_TRUE(r) << c.name << " " << c.expected;
    EXPECT_EQ(c.expected, integer_text(*r)) << c.name;
  }
  // A big int comes back as the same payload, not a copy.
  const PyValue b = big(ten_to_30);
  EXPECT_TRUE(math_call("floor", b)->same_payload(b));
}

// A NaN argument is a ValueError with the message shown. Either infinity is an OverflowError with
// an empty message, for all three rounding functions.
TEST(MathModuleRounding, NanAndInfinitiesHaveNoInteger) {
  for (const char* name : {"floor", "ceil", "trunc"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(
        fails_with(PyErrKind::Value, "cannot convert float NaN to integer", math_call(name, PyValue::from_float(NaN))));
    EXPECT_TRUE(fails_with(PyErrKind::Overflow, "", math_call(name, PyValue::from_float(INF))));
    EXPECT_TRUE(fails_with(PyErrKind::Overflow, "", math_call(name, PyValue::from_float(-INF))));
  }
}

// The classifiers accept bools, ints and Fractions as well as floats. Each answer must be a Bool
// value, e.g. isnan(True) is false.
TEST(MathModuleClassifiers, GiveBools) {
  struct Case {
    const char* name;
    PyValue x;
    bool expected;
  };
  const Case cases[] = {
      {"isnan", PyValue::from_float(NaN), true},     {"isnan", PyValue::from_bool(true), false},
      {"isnan", PyValue::from_float(INF), false},    {"isinf", PyValue::from_float(-INF), true},
      {"isinf", PyValue::from_float(1e308), false},  {"isinf", PyValue::from_float(NaN), false},
      {"isfinite", PyValue::from_float(NaN), false}, {"isfinite", PyValue::from_float(INF), false},
      {"isfinite", PyValue::from_int(3), true},      {"isfinite", frac(1, 3), true},
  };
  for (const Case& c : cases) {
    PyResult r = math_call(c.name, c.x);
    ASSERT_TRUE(r && r->is(Tag::Bool)) << c.name;
    EXPECT_EQ(c.expected, r->as_bool()) << c.name;
  }
}

// The two-argument functions are called directly through a function pointer rather than by name.
// atan2 keeps the sign of zeros: atan2(0, -0) is pi and atan2(-0, -1) is -pi. An infinite hypot
// argument gives INF even beside a NaN. Subnormals near 1e-320 are spaced about 4.9e-324 apart, so
// 1.414e-320 names a single double.
TEST(MathModuleTwoArguments, Atan2AndHypot) {
  struct Case {
    PyResult (*f)(const PyValue&, const PyValue&);
    PyValue a, b;
    double expected;
  };
  const Case cases[] = {
      {math_atan2, PyValue::from_int(1), PyValue::from_int(1), 0.7853981633974483},
      {math_atan2, PyValue::from_float(0.0), PyValue::from_float(-0.0), 3.141592653589793},
      {math_atan2, PyValue::from_float(-0.0), PyValue::from_int(-1), -3.141592653589793},
      {math_atan2, PyValue::from_float(INF), PyValue::from_float(INF), 0.7853981633974483},
      {math_atan2, PyValue::from_int(1), big("1" + std::string(300, '0')), 1e-300},
      {math_atan2, PyValue::from_float(NaN), PyValue::from_int(1), NaN},
      {math_hypot, PyValue::from_int(3), PyValue::from_int(4), 5.0},
      {math_hypot, PyValue::from_int(-5), PyValue::from_float(12.0), 13.0},
      {math_hypot, PyValue::from_float(1e-320), PyValue::from_float(1e-320), 1.414e-320},
      {math_hypot, PyValue::from_float(1e308), PyValue::from_float(1e308), 1.4142135623730951e+308},
      {math_hypot, PyValue::from_float(INF), PyValue::from_float(NaN), INF},
      {math_hypot, PyValue::from_float(NaN), PyValue::from_float(-INF), INF},
      {math_hypot, PyValue::from_float(NaN), PyValue::from_int(1), NaN},
      {math_hypot, PyValue::from_float(0.0), PyValue::from_float(-0.0), 0.0},
  };
  // Each result must be a float matching bit for bit through same_double.
  for (const Case& c : cases) EXPECT_TRUE(is_float(c.expected, c.f(c.a, c.b)));

  // The first argument is converted first, and a failure there leaves the second unread.
  const PyValue huge = big("1" + std::string(400, '0'));
  const PyValue text = PyValue::new_str("a");
  EXPECT_TRUE(fails_with(PyErrKind::Type, "a number is required", math_hypot(text, huge)));
  // Here the big int comes first and fails with Overflow before the str is read, the reverse of
  // the line above.
  EXPECT_TRUE(fails_with(PyErrKind::Overflow, "", math_hypot(huge, text)));
  EXPECT_TRUE(fails_with(PyErrKind::Type, "a number is required", math_atan2(text, huge)));
  // When the first argument converts, the second is still checked and its error is reported.
  EXPECT_TRUE(fails_with(PyErrKind::Type, "a number is required", math_atan2(PyValue::from_int(1), text)));
}

// math_gamma and math_lgamma return a GammaResult that is either a double or a GammaFailure. Poles
// (zero of either sign, negative integers) and gamma(-INF) are Domain. Results too large for a
// double are Overflow, including gamma(5e-324), where 1/x alone is beyond the range.
TEST(MathModuleGamma, RecordsTellPolesFromOverflow) {
  struct Case {
    GammaResult (*f)(double) noexcept;
    double x;
    GammaFailure failure;
  };
  const Case cases[] = {
      {math_gamma, 0.0, GammaFailure::Domain},     {math_gamma, -0.0, GammaFailure::Domain},
      {math_gamma, -3.0, GammaFailure::Domain},    {math_gamma, -INF, GammaFailure::Domain},
      {math_gamma, 172.0, GammaFailure::Overflow}, {math_gamma, 5e-324, GammaFailure::Overflow},
      {math_gamma, 1e300, GammaFailure::Overflow}, {math_lgamma, 0.0, GammaFailure::Domain},
      {math_lgamma, -4.0, GammaFailure::Domain},   {math_lgamma, 1e306, GammaFailure::Overflow},
  };
  for (const Case& c : cases) {
    GammaResult g = c.f(c.x);
    // ASSERT keeps g.error() from being read on a result that holds a value.
    ASSERT_FALSE(g) << c.x;
    EXPECT_EQ(c.failure, g.error()) << c.x;
  }
  // The successful results are read with *, including the infinite ones: gamma(INF) and
  // lgamma(-INF) are both INF.
  EXPECT_TRUE(same_double(24.0, *math_gamma(5.0)));
  EXPECT_TRUE(same_double(INF, *math_gamma(INF)));
  EXPECT_TRUE(same_double(INF, *math_lgamma(-INF)));
}

// math_sinpi gives exact zeros at integers, with the sign of x, e.g. -1.0 gives -0.0, and exact ±1
// at half integers. 1e300, like every double above 2^53, is an even integer, so it gives 0.0.
// Elsewhere it must be odd bit for bit and within 1e-13 of std::sin(pi·x). That tolerance allows
// for the rounding in pi·x, which grows with x, as with 123.456.
TEST(MathModuleGamma, SinpiIsExactAtHalfIntegersAndOdd) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {0.0, 0.0}, {-0.0, -0.0}, {0.5, 1.0},  {1.0, 0.0},   {-1.0, -0.0}, {1.5, -1.0},
      {2.0, 0.0}, {-2.5, -1.0}, {3.5, -1.0}, {1e300, 0.0}, {-7.0, -0.0},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_double(c.expected, math_sinpi(c.x))) << c.x;
  for (double x : {0.1, 0.3, 0.75, 1.2, 1.9, 123.456}) {
    EXPECT_NEAR(std::sin(3.141592653589793 * x), math_sinpi(x), 1e-13) << x;
    EXPECT_TRUE(same_double(-math_sinpi(x), math_sinpi(-x))) << x;
  }
}

}  // namespace
}  // namespace ov::pymath
