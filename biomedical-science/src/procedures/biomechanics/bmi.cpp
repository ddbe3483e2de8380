// Body mass index: m / h^2 and its ratio to 25, for masses of 1 to 700 kg and heights of 0.3 to
// 2.8 m.
#include "bms/procedures/biomechanics/bmi.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_RANGE = "the height must lie between 0.3 and 2.8 m and the mass between 1 and 700 kg";

// (lo <= x <= hi) with the second comparison made only when the first holds.
ov::py::Result<bool> within(const PyValue& lo, const PyValue& x, const PyValue& hi) {
  PyValue low = OV_TRY(ov::py::py_le(lo, x));
  if (!low.as_bool()) return false;
  PyValue high = OV_TRY(ov::py::py_le(x, hi));
  return high.as_bool();
}

// Both inputs floats that pass every check: the positivity tests (a step each), the four range
// comparisons, h * h, m / h2 and bmi / 25, nine steps in all.
constexpr uint64_t FAST_STEPS = 9;

}  // namespace

PyResult bmed_bmi(const PyValue& m, const PyValue& h) {
  if (const auto x = float_args(m, h)) {
    const auto [mv, hv] = *x;
    if (std::isfinite(mv) && std::isfinite(hv) && 0 < mv && 0 < hv && 0.3 <= hv && hv <= 2.8 && 1.0 <= mv &&
        mv <= 700.0 && take_work_steps(FAST_STEPS)) {
      const double h2 = hv * hv;
      const double bmi = mv / h2;
      thread_local ReusedFloatOutputs<2> outputs({"BMI", "BMI_prime"});
      return outputs({bmi, bmi / 25.0});
    }
  }
  OV_TRY(_positive("the mass and the height", {m, h}));
  bool in_range = OV_TRY(within(PyValue::from_float(0.3), h, PyValue::from_float(2.8)));
  if (in_range) in_range = OV_TRY(within(PyValue::from_int(1), m, PyValue::from_int(700)));
  OV_TRY(_require(in_range, MSG_RANGE));
  PyValue h2 = OV_TRY(ov::py::py_mul(h, h));
  PyValue bmi = OV_TRY(ov::py::py_truediv(m, h2));
  PyValue prime = OV_TRY(ov::py::py_truediv(bmi, PyValue::from_float(25.0)));
  return _finish(output_dict({{"BMI", std::move(bmi)}, {"BMI_prime", std::move(prime)}}));
}

}  // namespace bms
