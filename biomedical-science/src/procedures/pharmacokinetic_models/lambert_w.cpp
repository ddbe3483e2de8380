// Lambert W from the logarithm of its argument: Newton steps on w + ln w - L inside a shrinking
// bracket, falling back to the bracket's geometric mean when a step leaves it.
#include "bms/procedures/pharmacokinetic_models/lambert_w.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr double FLOOR = 1e-300;
constexpr int STEP_LIMIT = 200;
constexpr double STEP_TOLERANCE = 1e-16;
constexpr double SCALE_DOWN = 0x1p-512;
constexpr double SCALE_UP = 0x1p512;

PyResult two_arg_min_max(const PyValue& a, const PyValue& b, bool is_max) {
  const std::array<PyValue, 2> args = {a, b};
  return ov::py::py_min_max(args, is_max);
}

// sqrt(lo * hi), the product first. Both ends below about 1.5e-162 underflow the product to 0,
// and the logarithm of the next step then ends the solve with "math domain error": the solver's
// lower limit. Ends whose product overflows (roots above about 1.3e154, where L - ln L is already
// the root) are scaled down by 2^-512 each and the root scaled back up; both ends are then
// above 1, so the scalings are exact and the bits are those of an unbounded product (an infinite
// end gives infinity either way).
PyResult geometric_mean(const PyValue& lo, const PyValue& hi) {
  using namespace ov::py;
  PyValue product = OV_TRY(py_mul(lo, hi));
  const bool overflowed = product.is(Tag::Float) && std::isinf(product.as_float());
  if (!overflowed) return ov::pymath::math_sqrt(product);
  const PyValue down = PyValue::from_float(SCALE_DOWN);
  PyValue lo_scaled = OV_TRY(py_mul(lo, down));
  PyValue hi_scaled = OV_TRY(py_mul(hi, down));
  PyValue scaled = OV_TRY(py_mul(lo_scaled, hi_scaled));
  PyValue root = OV_TRY(ov::pymath::math_sqrt(scaled));
  return py_mul(root, PyValue::from_float(SCALE_UP));
}

// _lambert_w below on binary64 numbers for a float L, each operation the one the general path
// applies (geometric_mean's included); nothing when a step would fail or the budget does not
// hold the steps.
std::optional<double> lambert_w_f64(double L) {
  CountedF64 c;
  double lo = FLOOR;
  double hi = c.add(c.max2(1.0, L), 1.0);
  double w = c.lt(L, 1) ? c.exp(L) : c.sub(L, c.log(L));
  w = c.min2(c.max2(w, lo), hi);
  for (int step = 0; step < STEP_LIMIT; ++step) {
    const double f = c.sub(c.add(w, c.log(w)), L);
    if (!c.ok) return std::nullopt;
    if (c.lt(0, f)) {
      hi = w;
    } else {
      lo = w;
    }
    const double slope = c.add(1.0, c.div(1.0, w));
    double next = c.sub(w, c.div(f, slope));
    if (!c.ok) return std::nullopt;
    bool inside = c.lt(lo, next);
    if (inside) inside = c.lt(next, hi);
    if (!inside) {
      if (c.lt(0, lo)) {
        const double product = c.mul(lo, hi);
        if (!std::isinf(product)) {
          next = c.sqrt(product);
        } else {
          const double scaled = c.mul(c.mul(lo, SCALE_DOWN), c.mul(hi, SCALE_DOWN));
          next = c.mul(c.sqrt(scaled), SCALE_UP);
        }
      } else {
        next = c.mul(0.5, hi);
      }
    }
    const double limit_distance = std::fabs(c.sub(next, w));
    if (c.le(limit_distance, c.mul(STEP_TOLERANCE, w))) {
      if (!c.finish()) return std::nullopt;
      return next;
    }
    w = next;
  }
  if (!c.finish()) return std::nullopt;
  return w;
}

}  // namespace

PyResult _lambert_w(const PyValue& L) {
  using namespace ov::py;
  if (L.is(Tag::Float)) {
    if (std::optional<double> w = lambert_w_f64(L.as_float())) return PyValue::from_float(*w);
  }
  using ov::pymath::math_exp;
  using ov::pymath::math_log;
  const PyValue one = PyValue::from_float(1.0);
  const PyValue zero = PyValue::from_int(0);
  const PyValue tolerance = PyValue::from_float(STEP_TOLERANCE);

  PyValue lo = PyValue::from_float(FLOOR);
  PyValue hi_base = OV_TRY(two_arg_min_max(one, L, true));
  PyValue hi = OV_TRY(py_add(hi_base, one));

  // Below 1 the exponential stays under e and cannot overflow; from 1 up, L - ln L is the
  // asymptotic start and is already within a few percent of the root.
  PyValue w;
  PyValue small = OV_TRY(py_lt(L, PyValue::from_int(1)));
  if (small.as_bool()) {
    w = OV_TRY(math_exp(L));
  } else {
    PyValue log_l = OV_TRY(math_log(L));
    w = OV_TRY(py_sub(L, log_l));
  }
  PyValue raised = OV_TRY(two_arg_min_max(w, lo, true));
  w = OV_TRY(two_arg_min_max(raised, hi, false));

  for (int step = 0; step < STEP_LIMIT; ++step) {
    PyValue log_w = OV_TRY(math_log(w));
    PyValue sum = OV_TRY(py_add(w, log_w));
    PyValue f = OV_TRY(py_sub(sum, L));
    // A NaN residual compares false and moves the lower end, as an exact root does.
    PyValue above = OV_TRY(py_lt(zero, f));
    if (above.as_bool()) {
      hi = w;
    } else {
      lo = w;
    }

    PyValue inverse = OV_TRY(py_truediv(one, w));
    PyValue slope = OV_TRY(py_add(one, inverse));
    PyValue newton = OV_TRY(py_truediv(f, slope));
    PyValue next = OV_TRY(py_sub(w, newton));

    // An end of the bracket counts as outside it, so an exact root is left once and then
    // approached again from above.
    PyValue inside = OV_TRY(py_lt(lo, next));
    if (inside.as_bool()) inside = OV_TRY(py_lt(next, hi));
    if (!inside.as_bool()) {
      PyValue lo_positive = OV_TRY(py_lt(zero, lo));
      if (lo_positive.as_bool()) {
        next = OV_TRY(geometric_mean(lo, hi));
      } else {
        next = OV_TRY(py_mul(PyValue::from_float(0.5), hi));
      }
    }

    PyValue change = OV_TRY(py_sub(next, w));
    PyValue distance = OV_TRY(py_abs(change));
    PyValue limit = OV_TRY(py_mul(tolerance, w));
    PyValue converged = OV_TRY(py_le(distance, limit));
    if (converged.as_bool()) return next;
    w = std::move(next);
  }
  return w;
}

}  // namespace bms
