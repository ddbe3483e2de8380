// math_fsum: the running sum kept exactly as non-overlapping partials (Shewchuk), and their
// correctly rounded total with CPython's half-even correction.
#include "ov/py/fsum.h"

#include <cmath>
#include <vector>

#include "ov/py/convert.h"
#include "ov/py/iter.h"

namespace ov::py {
namespace {

// Adds x to the partials, keeping them non-overlapping and increasing in magnitude. Only a
// non-zero rounding error is stored, so the array stays short; x itself is kept even when zero
// (that is how a lone -0.0 survives).
void add_to_partials(std::vector<double>& partials, double x) {
  size_t i = 0;
  for (double y : partials) {
    if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
    const double hi = x + y;
    const double lo = y - (hi - x);
    if (lo != 0.0) partials[i++] = lo;  // a NaN counts as not zero
    x = hi;
  }
  partials.resize(i);
  partials.push_back(x);
}

// The exact sum of the partials rounded once: add from the top until a rounding error shows,
// then correct a tie that the partials below would break (round half to even otherwise errs).
double round_partials(const std::vector<double>& partials) {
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

PyResult math_fsum(const PyValue& items) {
  std::vector<PyValue> values = OV_TRY(value_iter(items));
  std::vector<double> partials;
  for (const PyValue& item : values) {
    const double x = OV_TRY(value_to_float(item));
    add_to_partials(partials, x);
  }
  return PyValue::from_float(round_partials(partials));
}

}  // namespace ov::py
