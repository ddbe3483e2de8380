// Fixed and special cases of the engine's binary64 functions: IEEE special values, signed zeros,
// the overflow and underflow edges, exact results, and the cases of the accurate norm.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/f64/f64.h"

namespace ov::f64 {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive subnormal double, 2^-1074.
constexpr double MIN_SUBNORMAL = 0x1p-1074;

using test_values::same_double;

// One case: a name for the failure message, the function under test, its input and the expected
// result.
struct UnaryCase {
  const char* name;
  double (*f)(double);
  double x;
  double expected;
};

// exp(1e-300) rounds to exactly 1. exp(710) is past the largest finite double, whose logarithm is
// about 709.78, so it gives INF. At -745 the result rounds to the smallest subnormal, and at -746
// it rounds to zero. log(2^-1074) = -1074·ln 2 ≈ -744.44. sinh(710.4), like cosh(710.4), must stay
// finite even though exp(710.4) itself overflows.
const UnaryCase UNARY_CASES[] = {
    {"exp", f64_exp, -INF, 0.0},
    {"exp", f64_exp, INF, INF},
    {"exp", f64_exp, NaN, NaN},
    {"exp", f64_exp, 0.0, 1.0},
    {"exp", f64_exp, -0.0, 1.0},
    {"exp", f64_exp, 1.0, 2.718281828459045},
    {"exp", f64_exp, 1e-300, 1.0},
    {"exp", f64_exp, 710.0, INF},
    {"exp", f64_exp, 1000.0, INF},
    {"exp", f64_exp, -745.0, MIN_SUBNORMAL},  // the scaled case, rounded once in the subnormals
    {"exp", f64_exp, -746.0, 0.0},
    {"exp", f64_exp, -1000.0, 0.0},

    {"log", f64_log, 1.0, 0.0},
    {"log", f64_log, 0.0, -INF},
    {"log", f64_log, -0.0, -INF},
    {"log", f64_log, -1.0, NaN},
    {"log", f64_log, -INF, NaN},
    {"log", f64_log, INF, INF},
    {"log", f64_log, NaN, NaN},
    {"log", f64_log, MIN_SUBNORMAL, -744.4400719213812},
    {"log2", f64_log2, 8.0, 3.0},
    {"log2", f64_log2, 1.0, 0.0},
    {"log2", f64_log2, MIN_SUBNORMAL, -1074.0},
    {"log2", f64_log2, 0x1p1023, 1023.0},
    {"log2", f64_log2, 3.0, 1.584962500721156},
    {"log2", f64_log2, -0.0, -INF},
    {"log2", f64_log2, -2.0, NaN},

    {"expm1", f64_expm1, -40.0, -1.0},
    {"expm1", f64_expm1, 1e-20, 1e-20},
    {"expm1", f64_expm1, 0.0, 0.0},
    {"expm1", f64_expm1, -0.0, -0.0},
    {"expm1", f64_expm1, INF, INF},
    {"expm1", f64_expm1, -INF, -1.0},
    {"expm1", f64_expm1, 710.0, INF},
    {"expm1", f64_expm1, NaN, NaN},

    {"log1p", f64_log1p, -1.0, -INF},
    {"log1p", f64_log1p, -2.0, NaN},
    {"log1p", f64_log1p, -INF, NaN},
    {"log1p", f64_log1p, 1e-30, 1e-30},
    {"log1p", f64_log1p, -0.0, -0.0},
    {"log1p", f64_log1p, INF, INF},
    {"log1p", f64_log1p, NaN, NaN},

    {"log10", f64_log10, 2.0, 0.3010299956639812},
    {"log10", f64_log10, 0.0, -INF},
    {"log10", f64_log10, -0.0, -INF},
    {"log10", f64_log10, -1.0, NaN},
    {"log10", f64_log10, INF, INF},
    {"log10", f64_log10, NaN, NaN},

    {"sinh", f64_sinh, 0.0, 0.0},
    {"sinh", f64_sinh, -0.0, -0.0},
    {"sinh", f64_sinh, -INF, -INF},
    {"sinh", f64_sinh, 710.4, 1.6663642832806494e+308},
    {"sinh", f64_sinh, -711.0, -INF},
    {"cosh", f64_cosh, 0.0, 1.0},
    {"cosh", f64_cosh, -INF, INF},
    {"cosh", f64_cosh, NaN, NaN},
    {"cosh", f64_cosh, 710.4, 1.6663642832806494e+308},  // finite through exp(x/2) squared
    {"cosh", f64_cosh, 711.0, INF},
    {"cosh", f64_cosh, -711.0, INF},
    {"tanh", f64_tanh, -30.0, -1.0},
    {"tanh", f64_tanh, -0.0, -0.0},
    {"tanh", f64_tanh, INF, 1.0},
    {"tanh", f64_tanh, -INF, -1.0},
    {"tanh", f64_tanh, NaN, NaN},
};

// Every case is checked separately, so one failure does not hide the others, and each failure
// names the function and its input.
TEST(F64SpecialCases, UnaryFunctions) {
  for (const UnaryCase& c : UNARY_CASES) EXPECT_TRUE(same_double(c.expected, c.f(c.x))) << c.name << "(" << c.x << ")";
}

struct PowCase {
  double x;
  double y;
  double expected;
};

// pow(1, NaN) and pow(NaN, ±0) are 1, as C requires, and other NaN operands give NaN. A negative
// base with a non-integer exponent is NaN, as with -8 to the 1/3. The signs of zero and infinite
// results follow the parity of integer exponents. 2^-1074 is exactly MIN_SUBNORMAL, while 2^-1080
// underflows to 0. sqrt(2^-1074) is exactly 2^-537.
const PowCase POW_CASES[] = {
    {1.0, NaN, 1.0},
    {NaN, 0.0, 1.0},
    {NaN, -0.0, 1.0},
    {NaN, 1.0, NaN},
    {2.0, NaN, NaN},
    {-1.0, INF, 1.0},
    {-1.0, -INF, 1.0},
    {0.5, INF, 0.0},
    {0.5, -INF, INF},
    {2.0, INF, INF},
    {2.0, -INF, 0.0},
    {-8.0, 1.0 / 3.0, NaN},
    {-2.0, 3.0, -8.0},
    {-2.0, 0.5, NaN},
    {0.0, -1.0, INF},
    {-0.0, -1.0, -INF},
    {-0.0, -2.0, INF},
    {-0.0, 3.0, -0.0},
    {-0.0, 0.5, 0.0},
    {-INF, 3.0, -INF},
    {-INF, -3.0, -0.0},
    {-INF, 2.0, INF},
    {2.0, 1024.0, INF},
    {-2.0, 1025.0, -INF},
    {2.0, -1074.0, MIN_SUBNORMAL},
    {-2.0, -1074.0, MIN_SUBNORMAL},
    {2.0, -1080.0, 0.0},
    {-2.0, -1075.0, -0.0},  // an underflow keeps the sign of an odd power
    {2.0, 0.5, 1.4142135623730951},
    {4.0, 0.5, 2.0},
    {10.0, 22.0, 1e22},
    {1.0, 0x1p70, 1.0},
    {2.0, 0x1p-70, 1.0},
    {0.5, 0x1p70, 0.0},
    {0.5, -0x1p70, INF},
    {-0.5, 0x1p70, 0.0},  // huge |y| are even integers
    {MIN_SUBNORMAL, 0.5, 0x1p-537},
};

TEST(F64SpecialCases, Power) {
  for (const PowCase& c : POW_CASES)
    EXPECT_TRUE(same_double(c.expected, f64_pow(c.x, c.y))) << "pow(" << c.x << ", " << c.y << ")";
}

// Multiplying by 10 stays exact up to 10^22, the largest power of ten a double holds exactly, so
// log10 must return the integer n with no rounding error.
TEST(F64SpecialCases, Log10IsExactAtPowersOfTen) {
  double p = 1.0;
  for (int n = 0; n <= 22; ++n, p *= 10.0) EXPECT_EQ(f64_log10(p), static_cast<double>(n)) << "10^" << n;
}

// found_nan reports a NaN among the inputs without the NaN itself being in values. That is why the
// "NaN" case lists {1, 2} with found_nan set, and why an infinity in values still gives INF.
struct NormCase {
  const char* name;
  std::vector<double> values;  // absolute values
  bool found_nan;
  double expected;
};

// Squaring 1e-320 underflows to zero, so only inputs scaled before squaring reach the nonzero
// √2·1e-320. 1e290 is negligible beside the largest double, so the result stays finite. Two
// largest doubles give √2 times the maximum, which overflows to INF.
TEST(F64SpecialCases, VectorNorm) {
  const NormCase cases[] = {
      {"3-4-5 triangle", {3.0, 4.0}, false, 5.0},
      {"three values", {2.0, 3.0, 6.0}, false, 7.0},
      {"deep subnormals rescale", {1e-320, 1e-320}, false, 1.414e-320},
      {"mixed subnormals", {1e-310, 3e-310, 2e-310}, false, 3.74165738677395e-310},
      {"near overflow", {0x1.fffffffffffffp1023, 1e290}, false, 0x1.fffffffffffffp1023},
      {"sum overflows", {0x1.fffffffffffffp1023, 0x1.fffffffffffffp1023}, false, INF},
      {"infinity wins over NaN", {INF, 1.0}, true, INF},
      {"NaN", {1.0, 2.0}, true, NaN},
      {"one value", {2.5}, false, 2.5},
      {"all zero", {0.0, 0.0, 0.0}, false, 0.0},
  };
  for (const NormCase& c : cases) {
    // Copied because the norm takes its values through a mutable span, which cannot be made from
    // the const c.values.
    std::vector<double> values = c.values;
    // max is found as a caller would find it. Starting at 0 makes the all-zero case give 0, and a
    // NaN never compares greater, so it is never chosen.
    double max = 0.0;
    for (double v : values)
      if (v > max) max = v;
    EXPECT_TRUE(same_double(c.expected, math_vector_norm(values, c.found_nan, max))) << c.name;
  }
}

}  // namespace
}  // namespace ov::f64
