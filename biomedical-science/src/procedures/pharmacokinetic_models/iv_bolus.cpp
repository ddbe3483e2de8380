// Intravenous bolus dosing of a one-compartment model. Every 1 - e^(-x) is taken as -expm1(-x),
// so that small exponents (short times, slow elimination) keep their digits.
#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"

#include <array>
#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/f64.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::pymath::math_exp;
using ov::pymath::math_expm1;

constexpr std::string_view WHAT_BOLUS = "the dose D, the volume V and the rate constant k";
constexpr std::string_view WHAT_NTH = "the dose D, the volume V, the rate constant k and the interval tau";
constexpr std::string_view WHAT_AUC = "the dose D, the clearance CL and the volume V";
constexpr std::string_view WHAT_TIME = "the time t";
constexpr std::string_view MSG_DOSE_NUMBER = "n (the dose number) is a whole number from 1 to 200";
constexpr std::string_view MSG_WITHIN_INTERVAL =
    "t is the time after the nth dose and must lie within the dosing interval (t <= tau)";

// An int (a bool counts, as for any integer input) with 1 <= n <= 200, the upper bound compared
// only once the lower one holds.
ov::py::Result<bool> dose_number_ok(const PyValue& n) {
  using ov::py::Tag;
  if (!(n.is(Tag::Int) || n.is(Tag::BigInt) || n.is(Tag::Bool))) return false;
  PyValue low = OV_TRY(ov::py::py_le(PyValue::from_int(1), n));
  if (!low.as_bool()) return false;
  PyValue high = OV_TRY(ov::py::py_le(n, PyValue::from_int(200)));
  return high.as_bool();
}

// Every input a float that passes the checks: three positivity tests, the test of t, (-k) * t,
// D / V and c0 * e (the negation and exp count none): seven steps.
constexpr uint64_t BOLUS_FAST_STEPS = 7;

using ov::pymath::MathFn;

// 1 - e^x as one_minus_exp forms it, no work step.
double one_minus_exp_f64(CountedF64& c, double x) { return -c.fn(MathFn::Expm1, x); }

}  // namespace

PyResult bmed_pk_iv_bolus_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& t) {
  using namespace ov::py;
  if (const auto x = float_args(D, V, k, t)) {
    const auto [d, v, kv, tv] = *x;
    if (std::isfinite(d) && std::isfinite(v) && std::isfinite(kv) && std::isfinite(tv) && 0 < d && 0 < v && 0 < kv &&
        0 <= tv) {
      const double kt = (-kv) * tv;
      const double e = ov::pymath::f64_exp(kt);
      // exp fails only on a NaN or an infinity from a finite argument; the general path words it.
      const bool exp_ok = !std::isfinite(kt) || std::isfinite(e);
      if (exp_ok && take_work_steps(BOLUS_FAST_STEPS)) {
        const double c0 = d / v;
        thread_local ReusedFloatOutputs<2> outputs({"C", "fraction_remaining"});
        return outputs({c0 * e, e});
      }
    }
  }
  OV_TRY(_positive(WHAT_BOLUS, {D, V, k}));
  OV_TRY(_nonnegative(WHAT_TIME, {t}));
  PyValue neg_k = OV_TRY(py_neg(k));
  PyValue kt = OV_TRY(py_mul(neg_k, t));
  PyValue e = OV_TRY(math_exp(kt));
  PyValue c0 = OV_TRY(py_truediv(D, V));
  PyValue c = OV_TRY(py_mul(c0, e));
  return _finish(output_dict({{"C", std::move(c)}, {"fraction_remaining", std::move(e)}}));
}

PyResult bmed_pk_nth_dose_iv(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& tau,
                             const PyValue& n, const PyValue& t) {
  using namespace ov::py;
  // A float for each time and rate, an int n: the dose-number test is two exact comparisons,
  // and -n, at most 200 in size, is exact as a float.
  if (const auto x = float_args(D, V, k, tau, t); x && n.is(Tag::Int)) {
    const auto [d, v, kv, tu, tv] = *x;
    const int64_t nv = n.as_int();
    CountedF64 c;
    const bool positive = all_finite(*x) && c.lt(0.0, d) && c.lt(0.0, v) && c.lt(0.0, kv) && c.lt(0.0, tu);
    c.steps += 2;
    if (positive && 1 <= nv && nv <= 200 && c.le(0.0, tv) && c.le(tv, tu)) {
      const double num = one_minus_exp_f64(c, c.mul(c.mul(static_cast<double>(-nv), kv), tu));
      const double den = one_minus_exp_f64(c, c.mul(-kv, tu));
      const double accumulation = c.div(num, den);
      const double c_max = c.mul(c.div(d, v), accumulation);
      const double conc = c.mul(c_max, c.exp(c.mul(-kv, tv)));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"C_max_n", "C"});
        return outputs({c_max, conc});
      }
    }
  }
  OV_TRY(_positive(WHAT_NTH, {D, V, k, tau}));
  bool n_ok = OV_TRY(dose_number_ok(n));
  OV_TRY(_require(n_ok, MSG_DOSE_NUMBER));
  OV_TRY(_nonnegative(WHAT_TIME, {t}));
  PyValue within = OV_TRY(py_le(t, tau));
  OV_TRY(_require(within.as_bool(), MSG_WITHIN_INTERVAL));

  PyValue neg_n = OV_TRY(py_neg(n));
  PyValue nk = OV_TRY(py_mul(neg_n, k));
  PyValue nk_tau = OV_TRY(py_mul(nk, tau));
  PyValue num = OV_TRY(one_minus_exp(nk_tau));
  PyValue neg_k = OV_TRY(py_neg(k));
  PyValue k_tau = OV_TRY(py_mul(neg_k, tau));
  PyValue den = OV_TRY(one_minus_exp(k_tau));
  // A k*tau that underflowed to zero leaves den zero: ZeroDivision, an internal error.
  PyValue accumulation = OV_TRY(py_truediv(num, den));

  PyValue c0 = OV_TRY(py_truediv(D, V));
  PyValue c_max = OV_TRY(py_mul(c0, accumulation));
  PyValue neg_k_again = OV_TRY(py_neg(k));
  PyValue k_t = OV_TRY(py_mul(neg_k_again, t));
  PyValue decay = OV_TRY(math_exp(k_t));
  PyValue c = OV_TRY(py_mul(c_max, decay));
  return _finish(output_dict({{"C_max_n", std::move(c_max)}, {"C", std::move(c)}}));
}

PyResult bmed_pk_auc_iv_bolus(const PyValue& D, const PyValue& CL, const PyValue& V, const PyValue& t) {
  using namespace ov::py;
  if (const auto x = float_args(D, CL, V, t)) {
    const auto [d, cl, v, tv] = *x;
    CountedF64 c;
    if (all_finite(*x) && c.lt(0.0, d) && c.lt(0.0, cl) && c.lt(0.0, v) && c.le(0.0, tv)) {
      const double kv = c.div(cl, v);
      const double auc_inf = c.div(d, cl);
      const double plateau = c.div(d, cl);
      const double auc_t = c.mul(plateau, one_minus_exp_f64(c, c.mul(-kv, tv)));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"AUC_inf", "AUC_0_t"});
        return outputs({auc_inf, auc_t});
      }
    }
  }
  OV_TRY(_positive(WHAT_AUC, {D, CL, V}));
  OV_TRY(_nonnegative(WHAT_TIME, {t}));
  PyValue k = OV_TRY(py_truediv(CL, V));
  PyValue auc_inf = OV_TRY(py_truediv(D, CL));
  // D / CL is formed afresh for the partial area, as its own expression writes it.
  PyValue plateau = OV_TRY(py_truediv(D, CL));
  PyValue neg_k = OV_TRY(py_neg(k));
  PyValue kt = OV_TRY(py_mul(neg_k, t));
  PyValue rise = OV_TRY(one_minus_exp(kt));
  PyValue auc_t = OV_TRY(py_mul(plateau, rise));
  return _finish(output_dict({{"AUC_inf", std::move(auc_inf)}, {"AUC_0_t", std::move(auc_t)}}));
}

}  // namespace bms
