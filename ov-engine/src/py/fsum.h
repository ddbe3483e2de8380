// The exact sum of floats, Python's math.fsum: Shewchuk's non-overlapping partial sums, rounded
// once at the end.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "ov/py/value.h"

namespace ov::py {

// The correctly rounded sum of the items of an iterable, each converted with value_to_float.
// The first failure of the iteration or of a conversion is returned unchanged. An empty iterable
// sums to 0.0, a lone -0.0 to -0.0; infinite and NaN items get no special treatment (the sum is
// then mostly NaN).
PyResult math_fsum(const PyValue& items);

// The same sum of values already at hand, as math_fsum of a list holding them.
PyResult math_fsum_values(std::span<const PyValue> values);

// The same sum of binary64 numbers at hand: math_fsum_values of the same numbers as floats.
double math_fsum_f64(std::span<const double> values);

// sum() of floats as the runtime adds them after its first item: Neumaier's compensated running
// sum, seeded with the running total; result() adds the compensation once, where it is finite
// and not zero.
struct CompensatedSum {
  double s = 0.0;
  double comp = 0.0;

  void add(double x) {
    const double t = s + x;
    if (std::fabs(s) >= std::fabs(x)) {
      comp += (s - t) + x;
    } else {
      comp += (x - t) + s;
    }
    s = t;
  }
  double result() const { return comp != 0.0 && std::isfinite(comp) ? s + comp : s; }
};

// The running sum behind these: the partial sums, non-overlapping and increasing in magnitude,
// hold the exact sum of the numbers added (while it stays within the binary64 range), and
// rounded() is that sum correctly rounded, so the order of the additions does not matter. add
// keeps only a non-zero rounding error, so the array stays short; x itself is kept even when
// zero (that is how a lone -0.0 survives). A copy continues independently.
class ExactSum {
 public:
  [[gnu::always_inline]] void add(double x) {
    double* p = data();
    size_t i = 0;
    for (size_t k = 0; k < size_; ++k) {
      double y = p[k];
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double hi = x + y;
      const double lo = y - (hi - x);
      if (lo != 0.0) p[i++] = lo;  // a NaN counts as not zero
      x = hi;
    }
    size_ = i;
    push(x);
  }
  double rounded() const;

 private:
  static constexpr size_t INLINE = 32;
  double* data() { return heap_.empty() ? inline_.data() : heap_.data(); }
  const double* data() const { return heap_.empty() ? inline_.data() : heap_.data(); }
  void push(double x) {
    if (heap_.empty() && size_ < INLINE) {
      inline_[size_++] = x;
      return;
    }
    if (heap_.empty()) heap_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(size_));
    heap_.resize(size_);
    heap_.push_back(x);
    ++size_;
  }
  std::array<double, INLINE> inline_;
  std::vector<double> heap_;  // used once the partials outgrow inline_
  size_t size_ = 0;
};

}  // namespace ov::py
