// Wilson score intervals for a diagnostic test's sensitivity and specificity. The interval is
// formed term by term in a fixed order (z * z formed afresh where it appears) so its last bits
// are the same on every machine.
#include "bms/procedures/diagnostic_tests/wilson.h"

#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_EMPTY_GROUP = "each group (diseased, non-diseased) needs at least one subject";

}  // namespace

PyResult _wilson(const PyValue& x, const PyValue& n, const PyValue& z) {
  using namespace ov::py;
  const PyValue one = PyValue::from_int(1);
  PyValue p = OV_TRY(py_truediv(x, n));
  PyValue z2 = OV_TRY(py_mul(z, z));
  PyValue z2_n = OV_TRY(py_truediv(z2, n));
  PyValue denominator = OV_TRY(py_add(PyValue::from_float(1.0), z2_n));

  PyValue zz = OV_TRY(py_mul(z, z));
  PyValue two_n = OV_TRY(py_mul(PyValue::from_int(2), n));
  PyValue shift = OV_TRY(py_truediv(zz, two_n));
  PyValue shifted = OV_TRY(py_add(p, shift));
  PyValue centre = OV_TRY(py_truediv(shifted, denominator));

  PyValue q = OV_TRY(py_sub(one, p));
  PyValue pq = OV_TRY(py_mul(p, q));
  PyValue variance = OV_TRY(py_truediv(pq, n));
  PyValue zz2 = OV_TRY(py_mul(z, z));
  PyValue four_n = OV_TRY(py_mul(PyValue::from_int(4), n));
  PyValue four_n2 = OV_TRY(py_mul(four_n, n));
  PyValue correction = OV_TRY(py_truediv(zz2, four_n2));
  PyValue radicand = OV_TRY(py_add(variance, correction));
  PyValue root = OV_TRY(ov::pymath::math_sqrt(radicand));
  PyValue spread = OV_TRY(py_mul(z, root));
  PyValue half_width = OV_TRY(py_truediv(spread, denominator));

  PyValue lower = OV_TRY(py_sub(centre, half_width));
  PyValue upper = OV_TRY(py_add(centre, half_width));
  return PyValue::new_tuple({std::move(lower), std::move(upper)});
}

PyResult bmed_dx_sensitivity_specificity_ci(const PyValue& TP, const PyValue& FN, const PyValue& TN,
                                            const PyValue& FP, const PyValue& level) {
  using namespace ov::py;
  OV_TRY(_whole_at_least("TP", TP, 0));
  OV_TRY(_whole_at_least("FN", FN, 0));
  OV_TRY(_whole_at_least("TN", TN, 0));
  OV_TRY(_whole_at_least("FP", FP, 0));

  const PyValue one = PyValue::from_int(1);
  PyValue diseased = OV_TRY(py_add(TP, FN));
  PyValue filled = OV_TRY(py_le(one, diseased));
  PyValue healthy;
  // TN + FP is formed only once the diseased group is known to be non-empty.
  if (filled.as_bool()) {
    healthy = OV_TRY(py_add(TN, FP));
    filled = OV_TRY(py_le(one, healthy));
  }
  OV_TRY(_require(filled.as_bool(), MSG_EMPTY_GROUP));

  PyValue z = OV_TRY(_z_level(level));
  // Each group size is formed afresh where it is used, as every sum counts one work step.
  PyValue n_sens = OV_TRY(py_add(TP, FN));
  PyValue sens_ci = OV_TRY(_wilson(TP, n_sens, z));
  const std::vector<PyValue> sens = OV_TRY(value_iter(sens_ci));
  PyValue n_spec = OV_TRY(py_add(TN, FP));
  PyValue spec_ci = OV_TRY(_wilson(TN, n_spec, z));
  const std::vector<PyValue> spec = OV_TRY(value_iter(spec_ci));
  if (sens.size() != 2 || spec.size() != 2) ov::py::internal_failure("a Wilson interval is not a pair");
  PyValue diseased_total = OV_TRY(py_add(TP, FN));
  PyValue sensitivity = OV_TRY(py_truediv(TP, diseased_total));
  PyValue healthy_total = OV_TRY(py_add(TN, FP));
  PyValue specificity = OV_TRY(py_truediv(TN, healthy_total));

  return _finish(output_dict({{"sensitivity", std::move(sensitivity)},
                              {"sens_lower", sens[0]},
                              {"sens_upper", sens[1]},
                              {"specificity", std::move(specificity)},
                              {"spec_lower", spec[0]},
                              {"spec_upper", spec[1]}}));
}

}  // namespace bms
