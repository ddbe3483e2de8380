// The small value helpers of the procedure framework: calls, items, signs and the exponential
// decay factors that many computes share.
#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult call1(const PyValue& fn, const PyValue& x) { return ov::py::py_call(fn, std::span<const PyValue>(&x, 1)); }

// An index within a list is read in place (as the subscript reads it); anything else goes
// through the subscript.
PyResult at(const PyValue& v, int64_t i) {
  if (v.is(ov::py::Tag::List) && i >= 0) {
    const ov::py::ListBox& box = v.list();
    ov::py::ReadBorrow r(box.cell);
    if (static_cast<size_t>(i) < box.items.size()) return box.items[static_cast<size_t>(i)];
  }
  return ov::py::py_getitem(v, int_value(i));
}

ov::py::Result<bool> positive(const PyValue& v) {
  PyValue r = OV_TRY(ov::py::py_lt(int_value(0), v));
  return r.as_bool();
}

ov::py::Result<bool> times_increase(const std::vector<PyValue>& ts) {
  bool increasing = true;
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    PyValue r = OV_TRY(ov::py::py_lt(ts[i], ts[i + 1]));
    increasing = increasing && ov::py::value_is_true(r);
  }
  return increasing;
}

PyResult decay(const PyValue& rate, const PyValue& t) {
  PyValue neg = OV_TRY(ov::py::py_neg(rate));
  PyValue x = OV_TRY(ov::py::py_mul(neg, t));
  return ov::pymath::math_exp(x);
}

PyResult decay_over(const PyValue& x, const PyValue& scale) {
  PyValue n = OV_TRY(ov::py::py_neg(x));
  PyValue q = OV_TRY(ov::py::py_truediv(n, scale));
  return ov::pymath::math_exp(q);
}

PyResult one_minus_exp(const PyValue& x) {
  PyValue m = OV_TRY(ov::pymath::math_expm1(x));
  return ov::py::py_neg(m);
}

}  // namespace bms
