// math.hypot of two floats on binary64 numbers, for the biomechanics fast paths.
#pragma once

#include <array>
#include <cmath>

#include "ov/pymath/f64.h"

namespace bms {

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
