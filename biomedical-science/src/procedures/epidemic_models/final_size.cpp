// The final-size relation and its solver. The relation is strictly decreasing below 1/R0 and
// positive at the lower end, so the bracket always holds the one root the epidemic ends at.
#include "bms/procedures/epidemic_models/final_size.h"

#include <array>
#include <utility>

#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyValue final_size_relation(PyValue s0, PyValue R0, PyValue i) {
  return PyValue::new_function(
      [s0 = std::move(s0), R0 = std::move(R0), i = std::move(i)](std::span<const PyValue> args) -> PyResult {
        using namespace ov::py;
        const PyValue x = args.empty() ? PyValue::none() : args[0];
        PyValue ratio = OV_TRY(py_truediv(s0, x));
        PyValue log = OV_TRY(ov::pymath::math_log(ratio));
        PyValue total = OV_TRY(py_add(s0, i));
        PyValue left = OV_TRY(py_sub(total, x));
        PyValue spread = OV_TRY(py_mul(R0, left));
        return py_sub(log, spread);
      });
}

PyResult _final_size(const PyValue& R0, const PyValue& s0, const PyValue& i) {
  using namespace ov::py;
  const PyValue f = final_size_relation(s0, R0, i);

  PyValue half_s0 = OV_TRY(py_mul(PyValue::from_float(0.5), s0));
  PyValue neg_r0 = OV_TRY(py_neg(R0));
  PyValue total = OV_TRY(py_add(s0, i));
  PyValue exponent = OV_TRY(py_mul(neg_r0, total));
  PyValue decay = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue lo = OV_TRY(py_mul(half_s0, decay));

  PyValue inverse = OV_TRY(py_truediv(PyValue::from_float(1.0), R0));
  // On a tie min keeps s0, the first of the two.
  const std::array<PyValue, 2> ends = {s0, std::move(inverse)};
  PyValue hi = OV_TRY(py_min_max(ends, false));

  return _bisect(f, lo, hi, PyValue::from_int(BISECT_DEFAULT_STEPS));
}

}  // namespace bms
