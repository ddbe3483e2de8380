// The log-linear line on doubles for the fast paths still written on CountedF64; its body is
// loglinear_fit over the arithmetic (arith.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "bms/procedures/float_fast.h"

namespace bms {

// The line of _loglinear_fit.
struct LogLine {
  double slope;
  double intercept;
};

// The line of loglinear_fit run on DoubleArith, its steps added to `c`; nothing where it declines.
std::optional<LogLine> loglinear_fit_f64(std::span<const double> t, std::span<const double> y, CountedF64& c);

}  // namespace bms
