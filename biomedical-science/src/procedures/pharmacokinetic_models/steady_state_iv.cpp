// Time to a fraction of steady state and the IV bolus steady state. Both 1 - f and
// 1 - exp(-k tau) are taken through log1p and expm1, so fractions near 0 and intervals short
// against the half-life keep their precision.
#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::pymath::MathFn;

}  // namespace

PyResult bmed_pk_time_to_steady_state_fraction(const PyValue& CL, const PyValue& V, const PyValue& f) {
  using namespace ov::py;
  // Floats that pass the checks: four comparisons and two divisions, six steps.
  if (const auto x = float_args(CL, V, f)) {
    const auto [cl, v, fv] = *x;
    CountedF64 c;
    if (positive_f64(c, {cl, v}) && std::isfinite(fv) && c.lt(0, fv) && c.lt(fv, 1)) {
      const double g = -c.fn(MathFn::Log1p, -fv);
      const double t = c.div(g, c.div(cl, v));
      thread_local ReusedFloatOutputs<1> outputs({"t"});
      if (c.finish()) return outputs({t});
    }
  }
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
  // Floats that pass the checks: four comparisons and nine operations, thirteen steps.
  if (const auto a = float_args(D, V, k, tau)) {
    const auto [d, v, kv, tv] = *a;
    CountedF64 c;
    if (positive_f64(c, {d, v, kv, tv})) {
      const double x = c.exp(c.mul(-kv, tv));
      const double lost = -c.fn(MathFn::Expm1, c.mul(-kv, tv));
      const double r_ac = c.div(1.0, lost);
      const double c_max = c.mul(c.div(d, v), r_ac);
      const double c_min = c.mul(c_max, x);
      const double c_avg = c.div(d, c.mul(c.mul(v, kv), tv));
      thread_local ReusedFloatOutputs<4> outputs({"C_max_ss", "C_min_ss", "C_avg_ss", "R_ac"});
      if (c.finish()) return outputs({c_max, c_min, c_avg, r_ac});
    }
  }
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
