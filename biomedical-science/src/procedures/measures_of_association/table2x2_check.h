// The cell check shared by the estimates of one exposure-outcome 2x2 table: the relative risk and
// the odds ratio.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bms/procedures/framework.h"
#include "bms/procedures/measures_of_association/interval_f64.h"

namespace bms {

// None when each of the cells a (exposed with the outcome), b (exposed without it), c and d
// (the same for the unexposed) is a whole number of at least 1; otherwise the refusal of the
// first that is not, tested in the order a, b, c, d.
PyResult _table2x2_check(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d);

// The steps of _table2x2_check on cells it takes: one comparison a cell.
inline constexpr uint64_t TABLE2X2_CHECK_STEPS = 4;

// The cells as doubles when the fast paths may run on counts and each cell is a plain int from 1
// to SMALL_COUNT_MAX, which _table2x2_check takes; nothing otherwise.
inline std::optional<std::array<double, 4>> table2x2_cells_f64(const PyValue& a, const PyValue& b, const PyValue& c,
                                                               const PyValue& d) {
  if (!count_fast_paths()) return std::nullopt;
  const std::optional<double> ca = small_count(a, 1), cb = small_count(b, 1), cc = small_count(c, 1),
                              cd = small_count(d, 1);
  if (!ca || !cb || !cc || !cd) return std::nullopt;
  return std::array<double, 4>{*ca, *cb, *cc, *cd};
}

// A table and its confidence level on machine numbers: the cells, the level's normal quantile,
// and the steps their checks count.
struct Table2x2F64 {
  std::array<double, 4> cells;
  double z;
  static constexpr uint64_t CHECK_STEPS = TABLE2X2_CHECK_STEPS + Z_LEVEL_STEPS;
};

// Both when each takes its fast path (table2x2_cells_f64, z_level_f64); nothing otherwise.
inline std::optional<Table2x2F64> table2x2_level_f64(const PyValue& a, const PyValue& b, const PyValue& c,
                                                     const PyValue& d, const PyValue& level) {
  const std::optional<std::array<double, 4>> cells = table2x2_cells_f64(a, b, c, d);
  if (!cells) return std::nullopt;
  const std::optional<double> z = z_level_f64(level);
  if (!z) return std::nullopt;
  return Table2x2F64{*cells, *z};
}

}  // namespace bms
