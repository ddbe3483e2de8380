// The input checks of the biomechanics fast paths on binary64 numbers, powers with a positive
// int exponent, expm1, and math.hypot of two floats. Each check answers whether every value passes, tallying the comparisons the validator
// makes on the way; a fast path that sees one fail gives way to its general path, which words
// the refusal.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>

#include "bms/procedures/float_fast.h"
#include "ov/pymath/f64.h"

namespace bms {

// _positive of floats: each finite and 0 < x, one comparison each.
inline bool positive_f64(CountedF64& c, std::initializer_list<double> values) {
  for (double x : values)
    if (!std::isfinite(x) || !c.lt(0, x)) return false;
  return true;
}

// _nonnegative of floats: each finite and 0 <= x, one comparison each.
inline bool nonnegative_f64(CountedF64& c, std::initializer_list<double> values) {
  for (double x : values)
    if (!std::isfinite(x) || !c.le(0, x)) return false;
  return true;
}

// x ** k for a float x and an int k >= 1, as float_pow computes it, with its one step: NaN
// stays NaN, and an infinite power of a finite x is the runtime's Overflow (`ok` cleared).
inline double pow_f64(CountedF64& c, double x, int k) {
  ++c.steps;
  if (std::isnan(x)) return x;
  const double r = ov::pymath::f64_pow(x, k);
  if (std::isfinite(x) && std::isinf(r)) c.ok = false;
  return r;
}

// math.expm1 of a float: an infinite value of a finite argument is the math module's Overflow
// (`ok` cleared), as CountedF64::exp has it for exp.
inline double expm1_f64(CountedF64& c, double x) {
  const double r = ov::pymath::f64_expm1(x);
  if (std::isfinite(x) && !std::isfinite(r)) c.ok = false;
  return r;
}

// math.hypot(x, y) of two floats: the accurate norm of their magnitudes, as the math module
// takes it (no work step, never a failure).
inline double hypot_f64(double x, double y) {
  std::array<double, 2> values{std::fabs(x), std::fabs(y)};
  double max = 0.0;
  bool found_nan = false;
  for (double a : values) {
    found_nan |= std::isnan(a);
    if (a > max) max = a;
  }
  return ov::pymath::math_vector_norm(values, found_nan, max);
}

}  // namespace bms
