// What the binary64 fast paths of the imaging procedures share: the positivity test on doubles.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "bms/procedures/float_fast.h"

namespace bms {

// Whether every value is finite and above zero, as _positive passes it (one comparison each).
template <size_t N>
bool positive_floats(const std::array<double, N>& values) {
  for (double v : values)
    if (!(std::isfinite(v) && 0 < v)) return false;
  return true;
}

}  // namespace bms
