// The small value helpers of the procedure framework: calls, items, signs and the exponential
// decay factors that many computes share.
#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult call1(const PyValue& fn, const PyValue& x) { return ov::py::py_call(fn, std::span<const PyValue>(&x, 1)); }

PyResult at(const PyValue& v, int64_t i) { return ov::py::py_getitem(v, int_value(i)); }

ov::py::Result<bool> positive(const PyValue& v) {
  PyValue r = OV_TRY(ov::py::py_lt(int_value(0), v));
  return r.as_bool();
}

PyResult decay(const PyValue& rate, const PyValue& t) {
  PyValue neg = OV_TRY(ov::py::py_neg(rate));
  PyValue x = OV_TRY(ov::py::py_mul(neg, t));
  return ov::pymath::math_call("exp", x);
}

PyResult decay_over(const PyValue& x, const PyValue& scale) {
  PyValue n = OV_TRY(ov::py::py_neg(x));
  PyValue q = OV_TRY(ov::py::py_truediv(n, scale));
  return ov::pymath::math_call("exp", q);
}

PyResult one_minus_exp(const PyValue& x) {
  PyValue m = OV_TRY(ov::pymath::math_call("expm1", x));
  return ov::py::py_neg(m);
}

}  // namespace bms
