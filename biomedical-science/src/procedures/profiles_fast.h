// The binary64 forms of the series helpers, for the fast paths of the procedures on measured
// series: a list of finite floats copied out without a heap allocation for short series, and the
// checked trapezoid area and the log-linear line on doubles, with the general helpers' work steps
// tallied in a CountedF64.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "bms/procedures/float_fast.h"

namespace bms {

// The items of a list of finite floats, read while the fast paths may run: up to 64 kept in place,
// more on the heap.
class FiniteFloats {
 public:
  FiniteFloats() = default;
  FiniteFloats(const FiniteFloats&) = delete;
  FiniteFloats& operator=(const FiniteFloats&) = delete;

  // False, with nothing kept, when the fast paths are off, `v` is not a list or an item is not a
  // finite float (an int, a bool, an infinity or a NaN among them).
  bool read(const PyValue& v);

  std::span<const double> items() const { return {data_, size_}; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t INLINE = 64;
  std::array<double, INLINE> inline_;
  std::vector<double> heap_;
  const double* data_ = nullptr;
  size_t size_ = 0;
};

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
