// Time to a fraction of steady state and the IV bolus steady state. Both 1 - f and
// 1 - exp(-k tau) are taken through log1p and expm1, so fractions near 0 and intervals short
// against the half-life keep their precision.
#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"

#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_pk_time_to_steady_state_fraction(const PyValue& CL, const PyValue& V, const PyValue& f) {
  using namespace ov::py;
  OV_TRY(_positive("the clearance CL and the volume V", {CL, V}));
  OV_TRY(_fraction("the fraction f", f, true, true));
  PyValue neg_f = OV_TRY(py_neg(f));
  PyValue log_rest = OV_TRY(ov::pymath::math_log1p(neg_f));
  PyValue g = OV_TRY(py_neg(log_rest));
  // CL / V underflowing to zero makes the last division fail with ZeroDivision, not a refusal.
  PyValue k = OV_TRY(py_truediv(CL, V));
  PyValue t = OV_TRY(py_truediv(g, k));
  return _finish(output_dict({{"t", std::move(t)}}));
}

PyResult bmed_pk_steady_state_iv(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& tau) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_expm1;
  OV_TRY(_positive("the dose D, the volume V, the rate constant k and the interval tau", {D, V, k, tau}));
  PyValue neg_k = OV_TRY(py_neg(k));
  PyValue x_exp = OV_TRY(py_mul(neg_k, tau));
  PyValue x = OV_TRY(math_exp(x_exp));

  PyValue neg_k2 = OV_TRY(py_neg(k));
  PyValue x_em1 = OV_TRY(py_mul(neg_k2, tau));
  PyValue em1 = OV_TRY(math_expm1(x_em1));
  PyValue lost = OV_TRY(py_neg(em1));
  PyValue R_ac = OV_TRY(py_truediv(PyValue::from_float(1.0), lost));

  PyValue C0 = OV_TRY(py_truediv(D, V));
  PyValue C_max = OV_TRY(py_mul(C0, R_ac));
  PyValue C_min = OV_TRY(py_mul(C_max, x));
  PyValue vk = OV_TRY(py_mul(V, k));
  PyValue vk_tau = OV_TRY(py_mul(vk, tau));
  PyValue C_avg = OV_TRY(py_truediv(D, vk_tau));
  return _finish(output_dict({{"C_max_ss", std::move(C_max)},
                              {"C_min_ss", std::move(C_min)},
                              {"C_avg_ss", std::move(C_avg)},
                              {"R_ac", std::move(R_ac)}}));
}

}  // namespace bms
