// Infusions and loading doses of a one-compartment model. The rise towards the plateau,
// 1 - e^(-x), is taken as -expm1(-x) so that it keeps its digits early in an infusion.
#include "bms/procedures/pharmacokinetic_models/infusions.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::pymath::math_exp;
using ov::pymath::math_expm1;

constexpr std::string_view WHAT_INFUSION = "the infusion rate R0, the clearance CL and the volume V";
constexpr std::string_view WHAT_TIME = "the time t";
constexpr std::string_view WHAT_INTERMITTENT = "R0, T_inf, tau, CL and V";
constexpr std::string_view MSG_SHORTER = "the infusion must be shorter than the dosing interval";
constexpr std::string_view WHAT_LOADING = "the target concentration, the volume V and the clearance CL";

// x finite and 0 < x, as _positive tests it: one comparison.
bool positive_f64(CountedF64& c, double x) { return std::isfinite(x) && c.lt(0, x); }

// 1 - e^x as -expm1(x).
double rise_f64(CountedF64& c, double x) { return -c.fn(ov::pymath::MathFn::Expm1, x); }

}  // namespace

PyResult bmed_pk_infusion_concentration(const PyValue& R0, const PyValue& CL, const PyValue& V, const PyValue& t) {
  using namespace ov::py;
  // Floats that pass the checks: four comparisons and four operations, eight steps.
  if (const auto x = float_args(R0, CL, V, t)) {
    const auto [r0, cl, v, tv] = *x;
    CountedF64 c;
    if (positive_f64(c, r0) && positive_f64(c, cl) && positive_f64(c, v) && std::isfinite(tv) && c.le(0, tv)) {
      const double c_ss = c.div(r0, cl);
      const double conc = c.mul(c_ss, rise_f64(c, c.mul(c.div(-cl, v), tv)));
      thread_local ReusedFloatOutputs<2> outputs({"C", "C_ss"});
      if (c.finish()) return outputs({conc, c_ss});
    }
  }
  OV_TRY(_positive(WHAT_INFUSION, {R0, CL, V}));
  OV_TRY(_nonnegative(WHAT_TIME, {t}));
  PyValue c_ss = OV_TRY(py_truediv(R0, CL));
  // The exponent is (-CL / V) t, not k t: no rate constant is rounded on the way.
  PyValue neg_cl = OV_TRY(py_neg(CL));
  PyValue rate = OV_TRY(py_truediv(neg_cl, V));
  PyValue x = OV_TRY(py_mul(rate, t));
  PyValue rise = OV_TRY(one_minus_exp(x));
  PyValue c = OV_TRY(py_mul(c_ss, rise));
  return _finish(output_dict({{"C", std::move(c)}, {"C_ss", std::move(c_ss)}}));
}

PyResult bmed_pk_intermittent_infusion_steady_state(const PyValue& R0, const PyValue& T_inf, const PyValue& tau,
                                                    const PyValue& CL, const PyValue& V) {
  using namespace ov::py;
  // Floats that pass the checks: six comparisons and nine operations, fifteen steps.
  if (const auto x = float_args(R0, T_inf, tau, CL, V)) {
    const auto [r0, t_inf, tv, cl, v] = *x;
    CountedF64 c;
    if (positive_f64(c, r0) && positive_f64(c, t_inf) && positive_f64(c, tv) && positive_f64(c, cl) &&
        positive_f64(c, v) && c.lt(t_inf, tv)) {
      const double k = c.div(cl, v);
      const double a = c.div(r0, cl);
      const double top = c.mul(a, rise_f64(c, c.mul(-k, t_inf)));
      const double bottom = rise_f64(c, c.mul(-k, tv));
      const double c_max = c.div(top, bottom);
      const double decay = c.exp(c.mul(-k, c.sub(tv, t_inf)));
      const double c_min = c.mul(c_max, decay);
      thread_local ReusedFloatOutputs<2> outputs({"C_max_ss", "C_min_ss"});
      if (c.finish()) return outputs({c_max, c_min});
    }
  }
  OV_TRY(_positive(WHAT_INTERMITTENT, {R0, T_inf, tau, CL, V}));
  PyValue shorter = OV_TRY(py_lt(T_inf, tau));
  OV_TRY(_require(shorter.as_bool(), MSG_SHORTER));
  PyValue k = OV_TRY(py_truediv(CL, V));
  PyValue a = OV_TRY(py_truediv(R0, CL));
  PyValue neg_k = OV_TRY(py_neg(k));
  PyValue k_inf = OV_TRY(py_mul(neg_k, T_inf));
  PyValue rise = OV_TRY(one_minus_exp(k_inf));
  PyValue top = OV_TRY(py_mul(a, rise));
  PyValue neg_k_tau = OV_TRY(py_neg(k));
  PyValue k_tau = OV_TRY(py_mul(neg_k_tau, tau));
  PyValue bottom = OV_TRY(one_minus_exp(k_tau));
  // A k*tau that underflowed to zero leaves bottom zero: ZeroDivision, an internal error.
  PyValue c_max = OV_TRY(py_truediv(top, bottom));
  PyValue neg_k_gap = OV_TRY(py_neg(k));
  PyValue gap = OV_TRY(py_sub(tau, T_inf));
  PyValue k_gap = OV_TRY(py_mul(neg_k_gap, gap));
  PyValue decay = OV_TRY(math_exp(k_gap));
  PyValue c_min = OV_TRY(py_mul(c_max, decay));
  return _finish(output_dict({{"C_max_ss", std::move(c_max)}, {"C_min_ss", std::move(c_min)}}));
}

PyResult bmed_pk_loading_maintenance(const PyValue& C_target, const PyValue& V, const PyValue& CL) {
  using namespace ov::py;
  // Floats that pass the checks: three comparisons and two products, five steps.
  if (const auto x = float_args(C_target, V, CL)) {
    const auto [target, v, cl] = *x;
    CountedF64 c;
    if (positive_f64(c, target) && positive_f64(c, v) && positive_f64(c, cl)) {
      const double ld = c.mul(target, v);
      const double r0 = c.mul(target, cl);
      thread_local ReusedFloatOutputs<2> outputs({"LD", "R0"});
      if (c.finish()) return outputs({ld, r0});
    }
  }
  OV_TRY(_positive(WHAT_LOADING, {C_target, V, CL}));
  PyValue ld = OV_TRY(py_mul(C_target, V));
  PyValue r0 = OV_TRY(py_mul(C_target, CL));
  return _finish(output_dict({{"LD", std::move(ld)}, {"R0", std::move(r0)}}));
}

}  // namespace bms
