// The math module by name: Python's math functions on runtime values with its domain errors,
// and the Lanczos Gamma function and its logarithm that the multi-precision code also calls.
#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <string_view>

#include "ov/f64/f64.h"
#include "ov/py/value.h"

namespace ov::pymath {

inline constexpr std::string_view MSG_MATH_DOMAIN = "math domain error";
inline constexpr std::string_view MSG_NAN_TO_INTEGER = "cannot convert float NaN to integer";

// The math functions of one argument, for the typed entry math_fn.
enum class MathFn : uint8_t {
  Exp,
  Expm1,
  Log,
  Log2,
  Log10,
  Log1p,
  Sqrt,
  Sin,
  Cos,
  Tan,
  Asin,
  Acos,
  Atan,
  Sinh,
  Cosh,
  Tanh,
  Asinh,
  Acosh,
  Atanh,
  Erf,
  Erfc,
  Gamma,
  Lgamma,
  Fabs,
  Radians,
  Degrees,
  Floor,
  Ceil,
  Trunc,
  Isnan,
  Isinf,
  Isfinite,
};

// Applies the math function `name` (without the "math." prefix) to one value and answers a float,
// an int (floor, ceil, trunc) or a bool (isnan, isinf, isfinite). The argument is converted to
// binary64 before the name is looked up, so a non-numeric argument reports its conversion failure
// even for an unknown name; a known numeric argument with an unknown name gives Unsupported
// "math.{}". Big ints keep their exactness for floor, ceil and trunc and reach log, log2 and log10
// even beyond the binary64 range; Fractions floor, ceil and trunc exactly. Domain violations give
// Value "math domain error", results that overflow from a finite argument give Overflow.
// Counts no work step.
py::PyResult math_call(std::string_view name, const py::PyValue& x);

// The same for a function known at compile time: what math_call answers for its name, without
// the lookup. The wrappers below name the ones procedures call; math_fn reaches the others.
py::PyResult math_fn(MathFn fn, const py::PyValue& x);

// How a math function fails: "math domain error" (Value) or Overflow.
enum class MathFailure : uint8_t { Domain, Overflow };

// r = f(v) for exp, expm1, sinh and cosh: a NaN or an infinity from a finite v is the failure.
inline std::expected<double, MathFailure> finite_or_failure(double v, double r) {
  if (std::isfinite(v)) [[likely]] {
    if (std::isnan(r)) return std::unexpected(MathFailure::Domain);
    if (std::isinf(r)) return std::unexpected(MathFailure::Overflow);
  }
  return r;
}

// math_fn_f64 for the functions it does not answer inline.
std::expected<double, MathFailure> math_fn_f64_rest(MathFn fn, double v);

// math_fn of a float for the functions that answer a float (not floor, ceil, trunc and the
// tests): the same value, or the failure math_fn reports instead. math_fn answers through it,
// and so do the procedures on doubles; the functions they call most are inline, so that a call
// with a constant `fn` is the kernel's call alone.
inline std::expected<double, MathFailure> math_fn_f64(MathFn fn, double v) {
  switch (fn) {
    case MathFn::Exp: return finite_or_failure(v, f64::f64_exp(v));
    case MathFn::Expm1: return finite_or_failure(v, f64::f64_expm1(v));
    case MathFn::Log:
      if (v <= 0) return std::unexpected(MathFailure::Domain);
      return f64::f64_log(v);
    case MathFn::Log10:
      if (v <= 0) return std::unexpected(MathFailure::Domain);
      return f64::f64_log10(v);
    case MathFn::Sqrt:
      if (v < 0) return std::unexpected(MathFailure::Domain);
      return std::sqrt(v);
    default: return math_fn_f64_rest(fn, v);
  }
}
inline py::PyResult math_exp(const py::PyValue& x) { return math_fn(MathFn::Exp, x); }
inline py::PyResult math_expm1(const py::PyValue& x) { return math_fn(MathFn::Expm1, x); }
inline py::PyResult math_log(const py::PyValue& x) { return math_fn(MathFn::Log, x); }
inline py::PyResult math_log1p(const py::PyValue& x) { return math_fn(MathFn::Log1p, x); }
inline py::PyResult math_sqrt(const py::PyValue& x) { return math_fn(MathFn::Sqrt, x); }
inline py::PyResult math_sin(const py::PyValue& x) { return math_fn(MathFn::Sin, x); }
inline py::PyResult math_cos(const py::PyValue& x) { return math_fn(MathFn::Cos, x); }
inline py::PyResult math_acos(const py::PyValue& x) { return math_fn(MathFn::Acos, x); }
inline py::PyResult math_erfc(const py::PyValue& x) { return math_fn(MathFn::Erfc, x); }
inline py::PyResult math_degrees(const py::PyValue& x) { return math_fn(MathFn::Degrees, x); }
inline py::PyResult math_ceil(const py::PyValue& x) { return math_fn(MathFn::Ceil, x); }
inline py::PyResult math_isfinite(const py::PyValue& x) { return math_fn(MathFn::Isfinite, x); }

// math.atan2(y, x) with the platform's atan2; the first conversion failure is returned.
py::PyResult math_atan2(const py::PyValue& y, const py::PyValue& x);

// math.hypot(x, y) through the accurate norm; x is converted first and a failure there leaves y
// unread. hypot(inf, nan) is inf, hypot(nan, 1) is nan.
py::PyResult math_hypot(const py::PyValue& x, const py::PyValue& y);

// Why a Gamma evaluation has no value: a pole or a negative infinity (Domain), or a result beyond
// the binary64 range (Overflow).
enum class GammaFailure : uint8_t { Domain, Overflow };
using GammaResult = std::expected<double, GammaFailure>;

// Gamma(x) by Lanczos' approximation (N = 13, g = 6.024680040776729583740234375), the table of
// (n - 1)! for the integers 1 to 23. NaN and +inf give themselves, a zero, a negative integer and
// -inf the domain failure.
GammaResult math_gamma(double x) noexcept;

// log|Gamma(x)|: NaN gives NaN, +-inf give +inf, 1 and 2 give +0, zero and the negative integers
// the domain failure.
GammaResult math_lgamma(double x) noexcept;

// The Lanczos rational sum at x > 0, by Horner's rule in x below 5 and in 1/x from 5 up.
double lanczos_sum(double x) noexcept;

// sin(pi * x) for finite x, exact at the integers and half-integers (a zero takes x's sign).
double math_sinpi(double x) noexcept;

}  // namespace ov::pymath
