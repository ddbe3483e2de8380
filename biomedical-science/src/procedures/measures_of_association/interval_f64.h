// The confidence-level quantile and small whole counts on machine numbers, for the binary64 fast
// path of the Wilson intervals on counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bms/procedures/arith.h"
#include "bms/procedures/float_fast.h"
#include "ov/py/compare.h"

namespace bms {

// The largest count a fast path takes. Every sum of two such counts stays below 2^25 and every
// product the formulas form on them (a d, 4 n n) below 2^53, so the general path's ints are
// exact in binary64 and its int / int quotients divide the same doubles.
inline constexpr int64_t SMALL_COUNT_MAX = int64_t{1} << 24;

// Whether the fast paths may run on int counts: they are on, and two ints compare inline (the
// comparison guard is open), as the general path's checks compare them.
inline bool count_fast_paths() { return t_fast_paths && ov::py::detail::compare_guard_open(); }

// The value of a plain int (not a bool, not a big int) from `least` to SMALL_COUNT_MAX, which
// passes _whole_at_least(what, v, least) at one work step; nothing otherwise.
inline std::optional<double> small_count(const PyValue& v, int64_t least) {
  if (!v.is(ov::py::Tag::Int)) return std::nullopt;
  const int64_t n = v.as_int();
  if (n < least || n > SMALL_COUNT_MAX) return std::nullopt;
  return static_cast<double>(n);
}

// The steps of _z_level on a level it takes: 0.5 <= level, level < 1, level / 2.0 and 0.5 + half.
inline constexpr uint64_t Z_LEVEL_STEPS = 4;

// _z_level on a float level, as the double arithmetic computes it: the quantile for a finite
// level with 0.5 <= level < 1 whose p = 0.5 + level / 2.0 stays below 1.0, in Z_LEVEL_STEPS steps;
// nothing where _z_level refuses (it words the refusal).
inline std::optional<double> z_level_f64(double level) {
  DoubleArith d;
  const DoubleArith::Result<double> z = d.z_level(level);
  if (!z) return std::nullopt;
  return *z;
}

// z_level_f64 of a level argument that is a float, when the fast paths may run.
inline std::optional<double> z_level_f64(const PyValue& level) {
  const std::optional<std::array<double, 1>> lv = float_args(level);
  if (!lv) return std::nullopt;
  return z_level_f64((*lv)[0]);
}

}  // namespace bms
