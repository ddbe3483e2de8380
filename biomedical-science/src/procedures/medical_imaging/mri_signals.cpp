// MRI signal models. Once the inputs pass their checks every exponent is at or below zero, so
// exp stays in [0, 1]; the only failure left is a zero denominator when a ratio TR/T1 (and, for
// the gradient echo, the flip angle) is vanishingly small, which is an internal error.
#include "bms/procedures/medical_imaging/mri_signals.h"

#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/medical_imaging/imaging_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::pymath::math_acos;
using ov::pymath::math_cos;
using ov::pymath::math_degrees;
using ov::pymath::math_exp;
using ov::pymath::math_expm1;
using ov::pymath::math_log;
using ov::pymath::math_sin;

constexpr std::string_view MSG_TE_TR = "TE must be shorter than TR";
constexpr std::string_view MSG_TI_TR = "TI must be shorter than TR";
constexpr std::string_view MSG_FLIP = "the flip angle must lie between 0 and 90 degrees";
constexpr double PI = 3.141592653589793;

// exp(-a / b), negating before the division.
PyResult exp_of_ratio(const PyValue& a, const PyValue& b) {
  using namespace ov::py;
  PyValue minus = OV_TRY(py_neg(a));
  PyValue q = OV_TRY(py_truediv(minus, b));
  return math_exp(q);
}

// The strict ordering short < long as a refusal with `message`.
PyResult require_shorter(const PyValue& shorter, const PyValue& longer, std::string_view message) {
  PyValue ok = OV_TRY(ov::py::py_lt(shorter, longer));
  return _require(ok.as_bool(), message);
}

// 0 < alpha <= pi/2, the upper bound formed and compared only when the lower one holds.
ov::py::Result<bool> flip_in_range(const PyValue& alpha) {
  using namespace ov::py;
  PyValue above = OV_TRY(py_lt(PyValue::from_int(0), alpha));
  if (!above.as_bool()) return false;
  PyValue half_pi = OV_TRY(py_truediv(PyValue::from_float(PI), PyValue::from_int(2)));
  PyValue below = OV_TRY(py_le(alpha, half_pi));
  return below.as_bool();
}

using ov::pymath::MathFn;

// exp(-a / b) on binary64 numbers, as exp_of_ratio forms it: one step, the division.
double exp_of_ratio_f64(double a, double b, CountedF64& k) { return k.exp(k.div(-a, b)); }

// Every input a float that passes the positivity tests (a step each) and TE < TR (one): the
// general path's four operations in its order.
std::optional<PyValue> spin_echo_fast(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                      const PyValue& T2) {
  const auto x = float_args(M0, TR, TE, T1, T2);
  if (!x || !positive_floats(*x)) return std::nullopt;
  const auto [m0, tr, te, t1, t2] = *x;
  CountedF64 k;
  k.steps = x->size();
  if (!k.lt(te, tr)) return std::nullopt;
  const double recovery = -k.fn(MathFn::Expm1, k.div(-tr, t1));
  const double longitudinal = k.mul(m0, recovery);
  const double S = k.mul(longitudinal, exp_of_ratio_f64(te, t2, k));
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<1> outputs({"S"});
  return outputs({S});
}

// The same for the gradient echo, with 0 < alpha <= pi/2 (three steps, the bound formed only when
// alpha is above zero) and the general path's nine operations.
std::optional<PyValue> gradient_echo_fast(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                          const PyValue& T2star, const PyValue& alpha) {
  const auto x = float_args(M0, TR, TE, T1, T2star, alpha);
  if (!x) return std::nullopt;
  const auto [m0, tr, te, t1, t2s, a] = *x;
  const std::array<double, 5> checked = {m0, tr, te, t1, t2s};
  if (!positive_floats(checked)) return std::nullopt;
  CountedF64 k;
  k.steps = checked.size();
  if (!k.lt(te, tr) || !k.lt(0.0, a) || !k.le(a, k.div(PI, 2.0))) return std::nullopt;
  const double E1 = exp_of_ratio_f64(tr, t1, k);
  const double m_sin = k.mul(m0, k.fn(MathFn::Sin, a));
  const double numerator = k.mul(m_sin, k.sub(1.0, E1));
  const double denominator = k.sub(1.0, k.mul(k.fn(MathFn::Cos, a), E1));
  const double quotient = k.div(numerator, denominator);
  const double S = k.mul(quotient, exp_of_ratio_f64(te, t2s, k));
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<1> outputs({"S"});
  return outputs({S});
}

// The same for inversion recovery: three positivity tests, TI < TR and eight operations.
std::optional<PyValue> inversion_recovery_fast(const PyValue& T1, const PyValue& TR, const PyValue& TI) {
  const auto x = float_args(T1, TR, TI);
  if (!x || !positive_floats(*x)) return std::nullopt;
  const auto [t1, tr, ti] = *x;
  CountedF64 k;
  k.steps = x->size();
  if (!k.lt(ti, tr)) return std::nullopt;
  const double E = exp_of_ratio_f64(tr, t1, k);
  const double inverted = exp_of_ratio_f64(ti, t1, k);
  const double mz = k.add(k.sub(1.0, k.mul(2.0, inverted)), E);
  const double ratio = k.div(2.0, k.add(1.0, E));
  const double ti_null = k.mul(t1, k.log(ratio));
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"Mz_ratio", "TI_null"});
  return outputs({mz, ti_null});
}

// The same for the Ernst angle: two positivity tests and six operations.
std::optional<PyValue> ernst_angle_fast(const PyValue& TR, const PyValue& T1) {
  const auto x = float_args(TR, T1);
  if (!x || !positive_floats(*x)) return std::nullopt;
  const auto [tr, t1] = *x;
  CountedF64 k;
  k.steps = x->size();
  const double E1 = exp_of_ratio_f64(tr, t1, k);
  const double alpha = k.fn(MathFn::Acos, E1);
  const double numerator = k.mul(k.fn(MathFn::Sin, alpha), k.sub(1.0, E1));
  const double denominator = k.sub(1.0, k.mul(E1, k.fn(MathFn::Cos, alpha)));
  const double s_rel = k.div(numerator, denominator);
  const double degrees = k.fn(MathFn::Degrees, alpha);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"alpha", "alpha_deg", "S_rel"});
  return outputs({alpha, degrees, s_rel});
}

}  // namespace

PyResult bmed_mri_spin_echo_signal(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                   const PyValue& T2) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = spin_echo_fast(M0, TR, TE, T1, T2)) return std::move(*fast);
  OV_TRY(_positive("M0, TR, TE, T1 and T2", {M0, TR, TE, T1, T2}));
  OV_TRY(require_shorter(TE, TR, MSG_TE_TR));
  // 1 - exp(-TR/T1) as -expm1(-TR/T1), which keeps its digits when TR is short against T1.
  PyValue minus_tr = OV_TRY(py_neg(TR));
  PyValue q = OV_TRY(py_truediv(minus_tr, T1));
  PyValue em1 = OV_TRY(math_expm1(q));
  PyValue recovery = OV_TRY(py_neg(em1));
  PyValue longitudinal = OV_TRY(py_mul(M0, recovery));
  PyValue decay = OV_TRY(exp_of_ratio(TE, T2));
  PyValue S = OV_TRY(py_mul(longitudinal, decay));
  return _finish(output_dict({{"S", std::move(S)}}));
}

PyResult bmed_mri_spoiled_gradient_echo(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                        const PyValue& T2star, const PyValue& alpha) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = gradient_echo_fast(M0, TR, TE, T1, T2star, alpha)) return std::move(*fast);
  OV_TRY(_positive("M0, TR, TE, T1 and T2star", {M0, TR, TE, T1, T2star}));
  OV_TRY(require_shorter(TE, TR, MSG_TE_TR));
  bool flip_ok = OV_TRY(flip_in_range(alpha));
  OV_TRY(_require(flip_ok, MSG_FLIP));

  const PyValue one = PyValue::from_int(1);
  PyValue E1 = OV_TRY(exp_of_ratio(TR, T1));
  PyValue sin_a = OV_TRY(math_sin(alpha));
  PyValue m_sin = OV_TRY(py_mul(M0, sin_a));
  PyValue recovery = OV_TRY(py_sub(one, E1));
  PyValue numerator = OV_TRY(py_mul(m_sin, recovery));
  PyValue cos_a = OV_TRY(math_cos(alpha));
  PyValue cos_e1 = OV_TRY(py_mul(cos_a, E1));
  PyValue denominator = OV_TRY(py_sub(one, cos_e1));
  PyValue quotient = OV_TRY(py_truediv(numerator, denominator));
  PyValue decay = OV_TRY(exp_of_ratio(TE, T2star));
  PyValue S = OV_TRY(py_mul(quotient, decay));
  return _finish(output_dict({{"S", std::move(S)}}));
}

PyResult bmed_mri_inversion_recovery(const PyValue& T1, const PyValue& TR, const PyValue& TI) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = inversion_recovery_fast(T1, TR, TI)) return std::move(*fast);
  OV_TRY(_positive("T1, TR and TI", {T1, TR, TI}));
  OV_TRY(require_shorter(TI, TR, MSG_TI_TR));

  PyValue E = OV_TRY(exp_of_ratio(TR, T1));
  PyValue inverted = OV_TRY(exp_of_ratio(TI, T1));
  PyValue twice = OV_TRY(py_mul(PyValue::from_float(2.0), inverted));
  PyValue recovered = OV_TRY(py_sub(PyValue::from_float(1.0), twice));
  PyValue mz = OV_TRY(py_add(recovered, E));

  PyValue base = OV_TRY(py_add(PyValue::from_float(1.0), E));
  PyValue ratio = OV_TRY(py_truediv(PyValue::from_float(2.0), base));
  PyValue log_ratio = OV_TRY(math_log(ratio));
  PyValue ti_null = OV_TRY(py_mul(T1, log_ratio));
  return _finish(output_dict({{"Mz_ratio", std::move(mz)}, {"TI_null", std::move(ti_null)}}));
}

PyResult bmed_mri_ernst_angle(const PyValue& TR, const PyValue& T1) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = ernst_angle_fast(TR, T1)) return std::move(*fast);
  OV_TRY(_positive("TR and T1", {TR, T1}));
  const PyValue one = PyValue::from_int(1);
  PyValue E1 = OV_TRY(exp_of_ratio(TR, T1));
  PyValue alpha = OV_TRY(math_acos(E1));
  PyValue sin_a = OV_TRY(math_sin(alpha));
  PyValue recovery = OV_TRY(py_sub(one, E1));
  PyValue numerator = OV_TRY(py_mul(sin_a, recovery));
  PyValue cos_a = OV_TRY(math_cos(alpha));
  PyValue e1_cos = OV_TRY(py_mul(E1, cos_a));
  PyValue denominator = OV_TRY(py_sub(one, e1_cos));
  PyValue s_rel = OV_TRY(py_truediv(numerator, denominator));
  PyValue degrees = OV_TRY(math_degrees(alpha));
  return _finish(output_dict({{"alpha", std::move(alpha)}, {"alpha_deg", std::move(degrees)}, {"S_rel", std::move(s_rel)}}));
}

}  // namespace bms
