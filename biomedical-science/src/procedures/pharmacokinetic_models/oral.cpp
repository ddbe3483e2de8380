// Oral dosing in the Bateman form. Every formula divides by ka - k, so the rate constants pass the
// Bateman check first; ka < k (flip-flop kinetics) is fine, since the logarithm and the
// difference in the peak time then change sign together.
#include "bms/procedures/pharmacokinetic_models/oral.h"

#include <array>
#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/pharmacokinetic_models/bateman.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_PEAK_OUTSIDE = "the steady-state peak does not fall inside the dosing interval";

using ov::pymath::MathFn;

// The fast paths' form of the checks, on finite floats that CountedF64 tallies: true when every
// check passes, with the steps the general path counts for them.

// 0 < F <= 1, as _fraction(F, true, false) tests it: two comparisons.
bool fraction_f64(CountedF64& c, double f) { return c.lt(0.0, f) && c.le(f, 1.0); }

// The checks both single-dose procedures open with.
PyResult single_dose_checks(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                            const PyValue& k) {
  OV_TRY(_fraction("the bioavailability F", F, true, false));
  OV_TRY(_positive("the dose D and the volume V", {D, V}));
  return _bateman_check(ka, k);
}

// expm1((-rate) * t), the negation first: -(1 - exp(-rate t)) without cancellation.
PyResult decay_m1(const PyValue& rate, const PyValue& t) {
  using namespace ov::py;
  PyValue neg = OV_TRY(py_neg(rate));
  PyValue x = OV_TRY(py_mul(neg, t));
  return ov::pymath::math_expm1(x);
}

}  // namespace

PyResult bmed_pk_oral_peak(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                           const PyValue& k) {
  using namespace ov::py;
  if (const auto x = float_args(F, D, V, ka, k)) {
    const auto [f, d, v, a, kk] = *x;
    CountedF64 c;
    if (all_finite(*x) && fraction_f64(c, f) && c.lt(0.0, d) && c.lt(0.0, v) && bateman_f64(c, a, kk)) {
      const double L = c.log(c.div(a, kk));
      const double t_max = c.div(L, c.sub(a, kk));
      const double b = c.div(c.mul(f, d), v);
      const double C_max = c.mul(b, c.exp(c.mul(-kk, t_max)));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"t_max", "C_max"});
        return outputs({t_max, C_max});
      }
    }
  }
  OV_TRY(single_dose_checks(F, D, V, ka, k));
  PyValue r = OV_TRY(py_truediv(ka, k));
  // A ratio that underflowed to zero makes log refuse with "math domain error".
  PyValue L = OV_TRY(ov::pymath::math_log(r));
  PyValue d = OV_TRY(py_sub(ka, k));
  PyValue t_max = OV_TRY(py_truediv(L, d));
  PyValue a = OV_TRY(py_mul(F, D));
  PyValue b = OV_TRY(py_truediv(a, V));
  PyValue x = OV_TRY(decay(k, t_max));
  PyValue C_max = OV_TRY(py_mul(b, x));
  return _finish(output_dict({{"t_max", std::move(t_max)}, {"C_max", std::move(C_max)}}));
}

PyResult bmed_pk_oral_concentration(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                                    const PyValue& k, const PyValue& t) {
  using namespace ov::py;
  if (const auto x = float_args(F, D, V, ka, k, t)) {
    const auto [f, d, v, a, kk, tv] = *x;
    CountedF64 c;
    if (all_finite(*x) && fraction_f64(c, f) && c.lt(0.0, d) && c.lt(0.0, v) && bateman_f64(c, a, kk) &&
        c.le(0.0, tv)) {
      const double q = c.div(c.mul(c.div(c.mul(f, d), v), a), c.sub(a, kk));
      const double e1 = c.exp(c.mul(-kk, tv));
      const double e2 = c.exp(c.mul(-a, tv));
      const double C = c.mul(q, c.sub(e1, e2));
      const double A1 = c.div(-c.fn(MathFn::Expm1, c.mul(-kk, tv)), kk);
      const double A2 = c.div(c.fn(MathFn::Expm1, c.mul(-a, tv)), a);
      const double auc = c.mul(q, c.add(A1, A2));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"C", "AUC_0_t"});
        return outputs({C, auc});
      }
    }
  }
  OV_TRY(single_dose_checks(F, D, V, ka, k));
  OV_TRY(_nonnegative("the time t", {t}));
  PyValue a = OV_TRY(py_mul(F, D));
  PyValue b = OV_TRY(py_truediv(a, V));
  PyValue p = OV_TRY(py_mul(b, ka));
  PyValue d = OV_TRY(py_sub(ka, k));
  PyValue q = OV_TRY(py_truediv(p, d));

  PyValue e1 = OV_TRY(decay(k, t));
  PyValue e2 = OV_TRY(decay(ka, t));
  PyValue gap = OV_TRY(py_sub(e1, e2));
  PyValue C = OV_TRY(py_mul(q, gap));

  PyValue m1 = OV_TRY(decay_m1(k, t));
  PyValue s1 = OV_TRY(py_neg(m1));
  PyValue A1 = OV_TRY(py_truediv(s1, k));
  PyValue s2 = OV_TRY(decay_m1(ka, t));
  PyValue A2 = OV_TRY(py_truediv(s2, ka));
  PyValue areas = OV_TRY(py_add(A1, A2));
  PyValue auc = OV_TRY(py_mul(q, areas));
  return _finish(output_dict({{"C", std::move(C)}, {"AUC_0_t", std::move(auc)}}));
}

PyResult bmed_pk_steady_state_oral(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                                   const PyValue& k, const PyValue& tau) {
  using namespace ov::py;
  if (const auto x = float_args(F, D, V, ka, k, tau)) {
    const auto [f, d, v, a, kk, tu] = *x;
    CountedF64 c;
    if (all_finite(*x) && fraction_f64(c, f) && c.lt(0.0, d) && c.lt(0.0, v) && c.lt(0.0, tu) &&
        bateman_f64(c, a, kk)) {
      const double rk = -c.fn(MathFn::Expm1, c.mul(-kk, tu));
      const double ra = -c.fn(MathFn::Expm1, c.mul(-a, tu));
      const double q = c.div(c.mul(c.mul(f, d), a), c.mul(v, c.sub(a, kk)));
      const double r = c.div(c.mul(a, rk), c.mul(kk, ra));
      const double t_max = c.div(c.log(r), c.sub(a, kk));
      // The steady-state curve of oral_ss_curve at a time s.
      const auto curve = [&](double s) {
        const double term_k = c.div(c.exp(c.mul(-kk, s)), rk);
        const double term_ka = c.div(c.exp(c.mul(-a, s)), ra);
        return c.mul(q, c.sub(term_k, term_ka));
      };
      // A peak outside (0, tau) is refused by the general path.
      if (c.ok && c.lt(0.0, t_max) && c.lt(t_max, tu)) {
        const double C_max = curve(t_max);
        const double C_min = curve(tu);
        if (c.finish()) {
          thread_local ReusedFloatOutputs<3> outputs({"C_max_ss", "t_max_ss", "C_min_ss"});
          return outputs({C_max, t_max, C_min});
        }
      }
    }
  }
  OV_TRY(_fraction("the bioavailability F", F, true, false));
  OV_TRY(_positive("the dose D, the volume V and the interval tau", {D, V, tau}));
  OV_TRY(_bateman_check(ka, k));

  PyValue em1_k = OV_TRY(decay_m1(k, tau));
  PyValue rk = OV_TRY(py_neg(em1_k));
  PyValue em1_ka = OV_TRY(decay_m1(ka, tau));
  PyValue ra = OV_TRY(py_neg(em1_ka));

  PyValue a = OV_TRY(py_mul(F, D));
  PyValue p = OV_TRY(py_mul(a, ka));
  PyValue d = OV_TRY(py_sub(ka, k));
  PyValue w = OV_TRY(py_mul(V, d));
  PyValue q = OV_TRY(py_truediv(p, w));
  const PyValue curve = oral_ss_curve(q, k, rk, ka, ra);

  // Peak where k exp(-k t)/rk = ka exp(-ka t)/ra.
  PyValue n = OV_TRY(py_mul(ka, rk));
  PyValue m = OV_TRY(py_mul(k, ra));
  PyValue r = OV_TRY(py_truediv(n, m));
  PyValue L = OV_TRY(ov::pymath::math_log(r));
  PyValue d2 = OV_TRY(py_sub(ka, k));
  PyValue t_max = OV_TRY(py_truediv(L, d2));

  // Rounding at the extremes of the double range (or a NaN) can put the peak outside (0, tau).
  PyValue after_dose = OV_TRY(py_lt(PyValue::from_int(0), t_max));
  bool inside = after_dose.as_bool();
  if (inside) {
    PyValue before_next = OV_TRY(py_lt(t_max, tau));
    inside = before_next.as_bool();
  }
  OV_TRY(_require(inside, MSG_PEAK_OUTSIDE));

  const std::array<PyValue, 1> at_peak{t_max};
  PyValue C_max = OV_TRY(py_call(curve, at_peak));
  const std::array<PyValue, 1> at_tau{tau};
  PyValue C_min = OV_TRY(py_call(curve, at_tau));
  return _finish(output_dict({{"C_max_ss", std::move(C_max)},
                              {"t_max_ss", std::move(t_max)},
                              {"C_min_ss", std::move(C_min)}}));
}

}  // namespace bms
