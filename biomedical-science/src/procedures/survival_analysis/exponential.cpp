// Exponential survival: the maximum-likelihood hazard d / sum(t), its mean 1/hazard and median
// ln 2/hazard, and the ratio of two groups' hazards with SE(ln HR) = sqrt(1/d1 + 1/d2). The
// interval multiplies HR by exp(-+z SE) rather than taking ln HR, so it is symmetric on the log
// scale by construction.
#include "bms/procedures/survival_analysis/exponential.h"

#include "ov/py/builtins.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"
#include "bms/procedures/survival_analysis/survival_data.h"

namespace bms {

PyResult bmed_exponential_survival_fit(const PyValue& times, const PyValue& events) {
  using namespace ov::py;
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  PyValue hazard = OV_TRY(_exp_hazard(ts, es));
  PyValue mean = OV_TRY(py_truediv(PyValue::from_float(1.0), hazard));
  PyValue ln2 = OV_TRY(ln2_get());
  PyValue median = OV_TRY(py_truediv(ln2, hazard));
  return _finish(output_dict({{"hazard", std::move(hazard)}, {"mean", std::move(mean)}, {"median", std::move(median)}}));
}

PyResult bmed_exponential_hazard_ratio(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                                       const PyValue& events2, const PyValue& level) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_sqrt;
  PyValue checked1 = OV_TRY(_times_events_check(times1, events1, "group 1"));
  const auto [t1, e1] = OV_TRY(unpack_checked(checked1));
  PyValue checked2 = OV_TRY(_times_events_check(times2, events2, "group 2"));
  const auto [t2, e2] = OV_TRY(unpack_checked(checked2));
  PyValue h1 = OV_TRY(_exp_hazard(t1, e1));
  PyValue h2 = OV_TRY(_exp_hazard(t2, e2));
  PyValue z = OV_TRY(_z_level(level));

  PyValue hr = OV_TRY(py_truediv(h1, h2));
  PyValue d1 = OV_TRY(py_sum(e1));
  PyValue d2 = OV_TRY(py_sum(e2));
  PyValue inv1 = OV_TRY(py_truediv(PyValue::from_float(1.0), d1));
  PyValue inv2 = OV_TRY(py_truediv(PyValue::from_float(1.0), d2));
  PyValue var = OV_TRY(py_add(inv1, inv2));
  PyValue se = OV_TRY(math_sqrt(var));

  PyValue neg_z = OV_TRY(py_neg(z));
  PyValue down = OV_TRY(py_mul(neg_z, se));
  PyValue down_factor = OV_TRY(math_exp(down));
  PyValue lower = OV_TRY(py_mul(hr, down_factor));
  PyValue up = OV_TRY(py_mul(z, se));
  PyValue up_factor = OV_TRY(math_exp(up));
  PyValue upper = OV_TRY(py_mul(hr, up_factor));
  return _finish(output_dict({{"HR", std::move(hr)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
