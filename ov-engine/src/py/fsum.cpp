// math_fsum: the running sum kept exactly as non-overlapping partials (Shewchuk), and their
// correctly rounded total with CPython's half-even correction.
#include "ov/py/fsum.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "ov/py/convert.h"
#include "ov/py/iter.h"

namespace ov::py {
namespace {

// The exact sum of the partials rounded once: add from the top until a rounding error shows,
// then correct a tie that the partials below would break (round half to even otherwise errs).
double round_partials(std::span<const double> partials) {
  if (partials.empty()) return 0.0;
  size_t n = partials.size();
  double hi = partials[--n];
  double lo = 0.0;
  while (n > 0) {
    const double x = hi;
    const double y = partials[--n];
    hi = x + y;
    lo = y - (hi - x);
    if (lo != 0.0) break;
  }
  if (n > 0 && ((lo < 0.0 && partials[n - 1] < 0.0) || (lo > 0.0 && partials[n - 1] > 0.0))) {
    const double y = lo * 2.0;
    const double x = hi + y;
    if (y == x - hi) hi = x;
  }
  return hi;
}

// The partial sums, non-overlapping and increasing in magnitude. add keeps only a non-zero
// rounding error, so the array stays short; x itself is kept even when zero (that is how a lone
// -0.0 survives).
class Partials {
 public:
  void add(double x) {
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
  double rounded() const { return round_partials(std::span<const double>(data(), size_)); }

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

}  // namespace

PyResult math_fsum_values(std::span<const PyValue> values) {
  // A few partials stay on the stack; more move to the heap.
  Partials partials;
  for (const PyValue& item : values) {
    const double x = item.is(Tag::Float) ? item.as_float() : OV_TRY(value_to_float(item));
    partials.add(x);
  }
  return PyValue::from_float(partials.rounded());
}

PyResult math_fsum(const PyValue& items) {
  // A list, set or tuple is read in place (a list or set under a read borrow): converting an
  // item to a float cannot reach the container.
  if (items.is(Tag::Tuple)) return math_fsum_values(items.tuple().items);
  if (items.is(Tag::List) || items.is(Tag::Set)) {
    ReadBorrow r(items.list().cell);
    return math_fsum_values(items.list().items);
  }
  std::vector<PyValue> values = OV_TRY(value_iter(items));
  return math_fsum_values(values);
}

}  // namespace ov::py
