// The binary64 forms of the series helpers, for the fast paths of the procedures on measured
// series: the checked trapezoid area and the log-linear line on doubles, with the general
// helpers' work steps tallied in a CountedF64.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "bms/procedures/float_fast.h"

namespace bms {

// _conc_time_check on doubles: the same comparisons (each pair, each concentration, all of them
// made), the trapezoids in the same order and their exact sum. Nothing when a check fails: the
// general path words the refusal.
// The sampled profile's own tests: every time below the next and every concentration at least 0,
// each comparison a step, the times all compared before the answer is used. A profile that fails
// takes the general path, which counts and words its own refusal.
bool profile_in_order_f64(std::span<const double> t, std::span<const double> conc, CountedF64& c);

std::optional<double> conc_time_area_f64(std::span<const double> t, std::span<const double> conc, CountedF64& c);

// The line of _loglinear_fit.
struct LogLine {
  double slope;
  double intercept;
};

// _loglinear_fit on doubles: the same checks, logarithms, exact sums, squares and products. Nothing
// when a check fails or an operation the runtime would fail (a zero spread of the times after
// rounding) clears `c.ok`.
std::optional<LogLine> loglinear_fit_f64(std::span<const double> t, std::span<const double> y, CountedF64& c);

}  // namespace bms
