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

}  // namespace

PyResult math_fsum_values(std::span<const PyValue> values) {
  // A few partials stay on the stack; more move to the heap.
  ExactSum partials;
  for (const PyValue& item : values) {
    const double x = item.is(Tag::Float) ? item.as_float() : OV_TRY(value_to_float(item));
    partials.add(x);
  }
  return PyValue::from_float(partials.rounded());
}

double ExactSum::rounded() const { return round_partials(std::span<const double>(data(), size_)); }

double math_fsum_f64(std::span<const double> values) {
  ExactSum partials;
  for (double x : values) partials.add(x);
  return partials.rounded();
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
