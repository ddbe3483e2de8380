// The math module by name and the Lanczos Gamma functions. Exponentials, logarithms, powers and
// the hyperbolic functions are the engine's own (same bits everywhere); the trigonometric, inverse
// and error functions are the platform's, used as they come.
#include "ov/pymath/math_module.h"

#include <gmpxx.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ov/f64/f64.h"
#include "ov/py/builtins.h"
#include "ov/py/convert.h"
#include "ov/py/ops.h"

namespace ov::pymath {

using py::PyResult;
using py::PyValue;
using py::Tag;

namespace {

constexpr double PI = 3.141592653589793;
constexpr double LOG_PI = 1.1447298858494002;
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;
constexpr double LOG10_2 = 0.3010299956639812;  // bits 0x3fd34413509f79ff

constexpr double LANCZOS_G = 6.024680040776729583740234375;
constexpr double LANCZOS_G_MINUS_HALF = 5.524680040776729583740234375;
constexpr int LANCZOS_N = 13;
constexpr std::array<double, LANCZOS_N> LANCZOS_NUM = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,  6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002};
constexpr std::array<double, LANCZOS_N> LANCZOS_DEN = {0.0,        39916800.0, 120543840.0, 150917976.0, 105258076.0,
                                                       45995730.0, 13339535.0, 2637558.0,   357423.0,    32670.0,
                                                       1925.0,     66.0,       1.0};

// (n - 1)! for n = 1 .. 23, all exact in binary64.
constexpr int GAMMA_INTEGRAL_MAX = 23;
constexpr std::array<double, GAMMA_INTEGRAL_MAX> GAMMA_INTEGRAL = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
};

using Fn = MathFn;

struct NamedFn {
  std::string_view name;
  Fn fn;
};

constexpr NamedFn MATH_FUNCTIONS[] = {
    {"exp", Fn::Exp},         {"expm1", Fn::Expm1},     {"log", Fn::Log},       {"log2", Fn::Log2},
    {"log10", Fn::Log10},     {"log1p", Fn::Log1p},     {"sqrt", Fn::Sqrt},     {"sin", Fn::Sin},
    {"cos", Fn::Cos},         {"tan", Fn::Tan},         {"asin", Fn::Asin},     {"acos", Fn::Acos},
    {"atan", Fn::Atan},       {"sinh", Fn::Sinh},       {"cosh", Fn::Cosh},     {"tanh", Fn::Tanh},
    {"asinh", Fn::Asinh},     {"acosh", Fn::Acosh},     {"atanh", Fn::Atanh},   {"erf", Fn::Erf},
    {"erfc", Fn::Erfc},       {"gamma", Fn::Gamma},     {"lgamma", Fn::Lgamma}, {"fabs", Fn::Fabs},
    {"radians", Fn::Radians}, {"degrees", Fn::Degrees}, {"floor", Fn::Floor},   {"ceil", Fn::Ceil},
    {"trunc", Fn::Trunc},     {"isnan", Fn::Isnan},     {"isinf", Fn::Isinf},   {"isfinite", Fn::Isfinite},
};

std::optional<Fn> find_fn(std::string_view name) {
  for (const NamedFn& f : MATH_FUNCTIONS)
    if (f.name == name) return f.fn;
  return std::nullopt;
}

// Builds the Value error with the shared "math domain error" text that every domain failure in
// this file reports.
std::unexpected<py::PyErr> domain_error() { return py::value_error(std::string(MSG_MATH_DOMAIN)); }

// The message carries the "math." prefix, so an unknown "foo" reads "math.foo".
PyResult unknown_name(std::string_view name) { return py::unsupported("math." + std::string(name)); }

// Names the functions whose result is an integer, which return exact ints and Fractions without
// passing through binary64.
bool is_rounding(Fn fn) { return fn == Fn::Floor || fn == Fn::Ceil || fn == Fn::Trunc; }

// log, log2 or log10 of a big int. Nothing when the value converts to a finite float (the caller
// then takes the ordinary path); otherwise the logarithm of its frexp-style split m * 2^e, so that
// 10**400 has a logarithm although it has no float.
std::optional<PyResult> big_int_log(Fn fn, const mpz_class& z) {
  // Only the magnitude is measured; the sign is checked after the range test, so a negative int
  // that fits a float still reaches the float path.
  mpz_class a = abs(z);
  size_t bits = mpz_sizeinbase(a.get_mpz_t(), 2);
  // Keeps the 64 leading bits; leading * 2^below is a lower estimate of |z| that decides whether
  // the ordinary conversion can succeed.
  size_t below = bits > 64 ? bits - 64 : 0;
  mpz_class top = a >> static_cast<mp_bitcnt_t>(below);
  uint64_t leading = mpz_get_ui(top.get_mpz_t());
  // For example, 10**400 has 1329 bits, so below is 1265 and the split path is taken.
  if (below <= 1024 && std::isfinite(std::ldexp(static_cast<double>(leading), static_cast<int>(below))))
    return std::nullopt;
  // Zero and small negatives never get here because they fit a float. A negative beyond the range
  // fails before any logarithm is taken.
  if (sgn(z) < 0) return PyResult(domain_error());
  mpq_class scaled(a);
  // Dividing by 2^bits puts the exact value in [0.5, 1), because bits counts the binary digits of
  // |z|.
  mpq_div_2exp(scaled.get_mpq_t(), scaled.get_mpq_t(), static_cast<mp_bitcnt_t>(bits));
  std::optional<double> m = py::rational_to_f64(scaled);
  if (!m) py::internal_failure("a big int's mantissa out of range");
  double mant = *m;
  double e = static_cast<double>(bits);
  // Rounding to binary64 can carry the mantissa up to 1.0, as for 2^bits - 1 with more than 53
  // bits. 0.5 * 2^(bits+1) is the same value, so the split stays in [0.5, 1).
  if (mant == 1.0) {
    mant = 0.5;
    e = static_cast<double>(bits + 1);
  }
  switch (fn) {
    // log(m * 2^e) = log m + e * log 2; log2 and log10 use the same sum with their own constant.
    case Fn::Log: return PyValue::from_float(f64::f64_log(mant) + e * f64::f64_log(2.0));
    case Fn::Log2: return PyValue::from_float(f64::f64_log2(mant) + e * 1.0);
    default: return PyValue::from_float(f64::f64_log10(mant) + e * LOG10_2);
  }
}

// floor, ceil and trunc of a Fraction, exactly.
PyValue round_fraction(Fn fn, const mpq_class& q) {
  mpz_class r;
  switch (fn) {
    // The three divisions round toward minus infinity, plus infinity and zero; -7/2 gives -4, -3
    // and -3.
    case Fn::Floor: mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t()); break;
    case Fn::Ceil: mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t()); break;
    default: mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t()); break;
  }
  return py::value_from_big_int(std::move(r));
}

// math_lgamma, with the values at the integers 3 to 1024 kept per thread after their first
// computation: Poisson sums ask for the same log-factorials over and over. A kept value is the
// one math_lgamma gives (positive there, so 0.0 marks a value not computed yet).
GammaResult lgamma_remembered(double x) {
  constexpr double KEPT_MAX = 1024.0;
  // NaN fails the range test and non-integers fail the floor test, so both go straight to
  // math_lgamma.
  if (!(x >= 3.0 && x <= KEPT_MAX) || x != std::floor(x)) return math_lgamma(x);
  // Indexed by x itself, so slots 0 to 2 stay unused. Being thread_local, the table needs no
  // locking.
  thread_local std::array<double, static_cast<size_t>(KEPT_MAX) + 1> kept{};
  double& slot = kept[static_cast<size_t>(x)];
  if (slot == 0.0) {
    GammaResult r = math_lgamma(x);
    // A failure is returned without being stored, so the slot stays 0.0.
    if (!r) return r;
    slot = *r;
  }
  return slot;
}

}  // namespace

std::expected<double, MathFailure> math_fn_f64_rest(MathFn fn, double v) {
  const auto domain = std::unexpected(MathFailure::Domain);
  switch (fn) {
    case Fn::Log2:
      // A NaN is not <= 0, so it passes on to the logarithm instead of giving a domain error.
      if (v <= 0) return domain;
      return f64::f64_log2(v);
    case Fn::Log1p:
      if (v <= -1) return domain;
      return f64::f64_log1p(v);
    case Fn::Sin:
    case Fn::Cos:
    case Fn::Tan:
      // Only the infinities are refused; a NaN goes to the platform function.
      if (std::isinf(v)) return domain;
      return fn == Fn::Sin ? std::sin(v) : fn == Fn::Cos ? std::cos(v) : std::tan(v);
    case Fn::Asin:
    case Fn::Acos:
      if (!(std::fabs(v) <= 1)) return domain;  // NaN included
      return fn == Fn::Asin ? std::asin(v) : std::acos(v);
    case Fn::Atan: return std::atan(v);
    // An infinite v passes through finite_or_failure, so sinh(inf) is inf, not Overflow.
    case Fn::Sinh: return finite_or_failure(v, f64::f64_sinh(v));
    case Fn::Cosh: return finite_or_failure(v, f64::f64_cosh(v));
    case Fn::Tanh: return f64::f64_tanh(v);
    case Fn::Asinh: return std::asinh(v);
    case Fn::Acosh:
      // As with the checks above, a NaN fails the comparison and reaches acosh; atanh(±1) is a
      // domain error.
      if (v < 1) return domain;
      return std::acosh(v);
    case Fn::Atanh:
      if (std::fabs(v) >= 1) return domain;
      return std::atanh(v);
    case Fn::Erf: return std::erf(v);
    case Fn::Erfc: return std::erfc(v);
    case Fn::Gamma:
    case Fn::Lgamma: {
      // Only lgamma goes through the per-thread table.
      GammaResult g = fn == Fn::Gamma ? math_gamma(v) : lgamma_remembered(v);
      if (g) return *g;
      // Each Gamma failure maps to the math failure of the same kind.
      return std::unexpected(g.error() == GammaFailure::Domain ? MathFailure::Domain : MathFailure::Overflow);
    }
    case Fn::Fabs: return std::fabs(v);
    case Fn::Radians: return v * DEGREES_TO_RADIANS;
    case Fn::Degrees: return v * RADIANS_TO_DEGREES;
    default: break;
  }
  py::internal_failure("a math function that does not answer a float");
}

namespace {

PyResult apply(Fn fn, const PyValue& x, double v) {
  switch (fn) {
    case Fn::Floor:
    case Fn::Ceil:
    case Fn::Trunc:
      // An int is already integral and is returned as given, so no precision is lost through v.
      if (x.is(Tag::Int)) return x;
      // NaN is tested before infinity, giving ValueError for NaN and OverflowError for ±inf.
      if (std::isnan(v)) return py::value_error(std::string(MSG_NAN_TO_INTEGER));
      if (std::isinf(v)) return py::overflow_error();
      return py::int_from_float(fn == Fn::Floor ? std::floor(v) : fn == Fn::Ceil ? std::ceil(v) : std::trunc(v));
    case Fn::Isnan: return PyValue::from_bool(std::isnan(v));
    case Fn::Isinf: return PyValue::from_bool(std::isinf(v));
    case Fn::Isfinite: return PyValue::from_bool(std::isfinite(v));
    default: break;
  }
  // Every other function goes through the binary64 kernel shared with procedures on doubles.
  std::expected<double, MathFailure> r = math_fn_f64(fn, v);
  if (r) return PyValue::from_float(*r);
  if (r.error() == MathFailure::Domain) return domain_error();
  return py::overflow_error();
}

}  // namespace

PyResult math_fn(MathFn fn, const PyValue& x) {
  // A float needs no conversion and takes the common path first.
  if (x.is(Tag::Float)) return apply(fn, x, x.as_float());
  if (x.is(Tag::BigInt)) {
    // Big ints are already integral, so floor, ceil and trunc return them unchanged.
    if (is_rounding(fn)) return x;
    if (fn == Fn::Log || fn == Fn::Log2 || fn == Fn::Log10) {
      // When big_int_log gives nothing, the value fits a float and falls through to the conversion
      // below.
      if (std::optional<PyResult> r = big_int_log(fn, x.big_int())) return std::move(*r);
    }
  } else if (x.is(Tag::Fraction) && is_rounding(fn)) {
    return round_fraction(fn, x.fraction());
  }
  double v = OV_TRY(py::value_to_float(x));
  return apply(fn, x, v);
}

PyResult math_call(std::string_view name, const PyValue& x) {
  std::optional<Fn> fn = find_fn(name);
  if (fn) return math_fn(*fn, x);
  // An unknown name still reports the argument's conversion failure first.
  const double v = OV_TRY(py::value_to_float(x));
  (void)v;
  return unknown_name(name);
}

PyResult math_atan2(const PyValue& y, const PyValue& x) {
  // y is converted before x, so y's failure is the one reported when both fail.
  double v = OV_TRY(py::value_to_float(y));
  double w = OV_TRY(py::value_to_float(x));
  return PyValue::from_float(std::atan2(v, w));
}

PyResult math_hypot(const PyValue& x, const PyValue& y) {
  std::array<double, 2> values{};
  values[0] = std::fabs(OV_TRY(py::value_to_float(x)));
  values[1] = std::fabs(OV_TRY(py::value_to_float(y)));
  double max = 0.0;
  bool found_nan = false;
  // A NaN never compares above max, so it is tracked apart and max stays the largest non-NaN
  // magnitude.
  for (double a : values) {
    found_nan |= std::isnan(a);
    if (a > max) max = a;
  }
  return PyValue::from_float(f64::math_vector_norm(values, found_nan, max));
}

double lanczos_sum(double x) noexcept {
  double num = 0.0;
  double den = 0.0;
  // Both branches give the same ratio: the loop from 5 up divides numerator and denominator by the
  // same x^12, which keeps the terms bounded as x grows.
  if (x < 5.0) {
    for (int i = LANCZOS_N - 1; i >= 0; --i) {
      num = num * x + LANCZOS_NUM[i];
      den = den * x + LANCZOS_DEN[i];
    }
  } else {
    for (int i = 0; i < LANCZOS_N; ++i) {
      num = num / x + LANCZOS_NUM[i];
      den = den / x + LANCZOS_DEN[i];
    }
  }
  return num / den;
}

double math_sinpi(double x) noexcept {
  // sin(pi x) is odd, so the work is on |x| reduced to [0, 2) and the sign is put back at the end.
  double y = std::fmod(std::fabs(x), 2.0);
  double r;
  // round(2y) picks the nearest quarter point, so each argument is an exact zero there. y = 0.5
  // gives cos(0) = 1, y = 1 gives sin(0) = 0, and y = 1.5 gives -cos(0) = -1.
  switch (static_cast<int>(std::round(2.0 * y))) {
    case 0: r = std::sin(y * PI); break;
    case 1: r = std::cos((y - 0.5) * PI); break;
    case 2: r = std::sin((1.0 - y) * PI); break;
    case 3: r = -std::cos((y - 1.5) * PI); break;
    default: r = std::sin((y - 2.0) * PI); break;
  }
  return std::copysign(1.0, x) * r;
}

GammaResult math_gamma(double x) noexcept {
  if (!std::isfinite(x)) {
    if (std::isnan(x) || x > 0) return x;
    return std::unexpected(GammaFailure::Domain);
  }
  if (x == 0) return std::unexpected(GammaFailure::Domain);
  if (x == std::floor(x)) {
    if (x < 0) return std::unexpected(GammaFailure::Domain);
    // Integers 1 to 23 come from the exact factorial table; larger integers use the approximation.
    if (x <= GAMMA_INTEGRAL_MAX) return GAMMA_INTEGRAL[static_cast<size_t>(x) - 1];
  }
  double a = std::fabs(x);
  // Near zero, Gamma(x) is about 1/x. A subnormal x can make 1/x infinite, which counts as
  // Overflow.
  if (a < 1e-20) {
    double r = 1.0 / x;
    if (std::isinf(r)) return std::unexpected(GammaFailure::Overflow);
    return r;
  }
  if (a > 200.0) {
    // Past -200 the result underflows to a zero whose sign comes from sin(pi x).
    if (x < 0) return 0.0 / math_sinpi(x);
    return std::unexpected(GammaFailure::Overflow);
  }
  double y = a + LANCZOS_G_MINUS_HALF;
  // z recovers what rounding lost when forming y. Scaled by g/y, it becomes the first-order
  // correction applied to r below.
  double z = a > LANCZOS_G_MINUS_HALF ? (y - a) - LANCZOS_G_MINUS_HALF : (y - LANCZOS_G_MINUS_HALF) - a;
  z = (z * LANCZOS_G) / y;
  double r;
  if (x < 0) {
    // Reflection: Gamma(-a) = -pi / (a sin(pi a) Gamma(a)), with 1/Gamma(a) built from exp(y), the
    // sum and y^(a-1/2).
    r = (((-PI / math_sinpi(a)) / a) * f64::f64_exp(y)) / lanczos_sum(a);
    r = r - z * r;
    if (a < 140.0) {
      r = r / f64::f64_pow(y, a - 0.5);
    } else {
      double p = f64::f64_pow(y, a * 0.5 - 0.25);
      r = (r / p) / p;
    }
  } else {
    r = lanczos_sum(a) / f64::f64_exp(y);
    r = r + r * z;
    if (a < 140.0) {
      r = r * f64::f64_pow(y, a - 0.5);
    } else {
      double p = f64::f64_pow(y, a * 0.5 - 0.25);
      r = (r * p) * p;
    }
  }
  if (std::isinf(r)) return std::unexpected(GammaFailure::Overflow);
  return r;
}

GammaResult math_lgamma(double x) noexcept {
  if (std::isnan(x)) return x;
  if (std::isinf(x)) return HUGE_VAL;
  // 1 and 2 give +0 exactly. Zero and the negative integers are poles.
  if (x == std::floor(x) && x <= 2.0) {
    if (x <= 0) return std::unexpected(GammaFailure::Domain);
    return 0.0;
  }
  double a = std::fabs(x);
  // Near zero, |Gamma(x)| is about 1/|x|, so its logarithm is -log|x|.
  if (a < 1e-20) return -f64::f64_log(a);
  double r = (f64::f64_log(lanczos_sum(a)) - LANCZOS_G) + (a - 0.5) * (f64::f64_log((LANCZOS_G + a) - 0.5) - 1.0);
  // Reflection in logarithms, log|Gamma(-a)| = log pi - log|sin(pi a)| - log a - log Gamma(a),
  // keeps a negative argument's value finite where Gamma itself underflows.
  if (x < 0) r = ((LOG_PI - f64::f64_log(std::fabs(math_sinpi(a)))) - f64::f64_log(a)) - r;
  // Huge arguments overflow here: at x = 1e308, (a - 0.5) times the logarithm is infinite.
  if (std::isinf(r)) return std::unexpected(GammaFailure::Overflow);
  return r;
}

}  // namespace ov::pymath
