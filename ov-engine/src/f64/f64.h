// The engine's own binary64 elementary functions: exp, log, log2, pow, expm1, log1p, log10, the
// hyperbolic functions and the accurate Euclidean norm, the same bits on every machine.
//
// Contract shared by all of them: pure functions of their arguments, safe on any thread, no
// allocation, no errno, no exceptions. Nothing is reported besides the value: results follow
// IEEE 754, so a domain violation gives NaN, an overflow a signed infinity and an underflow a
// signed zero or a subnormal. Callers that map these to runtime errors test the result (and, for
// a finite argument, an infinite result means overflow). NaN payloads are not part of the
// contract; domain violations give the positive quiet NaN.
//
// Only correctly rounded operations and fused multiply-adds are used, evaluated in a fixed order.
// The fused multiply-add is the processor's instruction when it has one, otherwise the C
// library's exact software fma; the choice is made once per process and both give the same bits.
#pragma once

#include <span>

namespace ov::f64 {

// e^x: +inf above 709.782712893384, subnormal results rounded once (5e-324 at -745), +0 below
// about -745.13.
double f64_exp(double x) noexcept;
// Natural logarithm: -inf at +-0, NaN below 0 and +0 exactly at 1.
double f64_log(double x) noexcept;
// Base-2 logarithm, exact at the powers of two.
double f64_log2(double x) noexcept;
// x to the power y with the C99 special cases: pow(x, +-0) = 1 and pow(1, y) = 1 even for NaN,
// pow(-1, +-inf) = 1, a negative x with a non-integer y gives NaN, pow(-0, -1) = -inf, and an
// odd integer y keeps the sign of a negative x through overflow and underflow.
double f64_pow(double x, double y) noexcept;

// e^x - 1, accurate near 0: -1 from about -38.8 down, +inf above 709.782712893384.
double f64_expm1(double x) noexcept;
// log(1 + x), accurate near 0, within one ulp of the correctly rounded value: -inf at -1, NaN
// below it.
double f64_log1p(double x) noexcept;
// Base-10 logarithm, exact at the powers of ten 1e0 ... 1e22.
double f64_log10(double x) noexcept;
// Hyperbolic functions; sinh and cosh overflow to infinity just above |x| = 710.4758600739439.
double f64_sinh(double x) noexcept;
double f64_cosh(double x) noexcept;
double f64_tanh(double x) noexcept;

// The Euclidean norm of the values, within about one ulp at any scale (Python's math.hypot).
// The caller passes the absolute values, max as the largest of them (NaN never counts as the
// largest) and found_nan when any value was NaN; an infinite max wins over NaN. When max is below
// 2^-1023 the values are scaled by 2^1022 in place; nothing else is changed.
double math_vector_norm(std::span<double> values, bool found_nan, double max) noexcept;

}  // namespace ov::f64
