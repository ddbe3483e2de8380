// The difference-of-exponentials postsynaptic potential. Equal time constants make that form
// 0/0, so they are refused within a relative tolerance of 1e-6 instead of being special-cased.
#include "bms/procedures/neuron_models/psp.h"

#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_sub;
using ov::py::py_truediv;

constexpr std::string_view MSG_ZERO_CURRENT = "the synaptic current amplitude I0 must not be zero";
constexpr std::string_view MSG_EQUAL_TAUS = "tau_s equals tau_m: the difference-of-exponentials form does not apply";
constexpr double RELATIVE_TAU_GAP = 1e-06;

struct PspCurveFn {
  PyValue amplitude;
  PyValue tau_s;
  PyValue tau_m;

  PyResult operator()(std::span<const PyValue> args) const {
    const PyValue x = args.empty() ? PyValue::none() : args[0];
    PyValue e1 = OV_TRY(decay_over(x, tau_s));
    PyValue e2 = OV_TRY(decay_over(x, tau_m));
    PyValue diff = OV_TRY(py_sub(e1, e2));
    return py_mul(amplitude, diff);
  }
};

// The potential on binary64 numbers for five floats that pass their checks and time constants
// far enough apart: the four tests, the three steps of the gap test, the four of the amplitude,
// the five of t_peak and four for each point of the curve, 25 steps.
std::optional<PyValue> psp_f64(const PyValue& tau_m, const PyValue& tau_s, const PyValue& R_m, const PyValue& I0,
                               const PyValue& t) {
  const auto a = float_args(tau_m, tau_s, R_m, I0, t);
  // A zero I0 goes the general way, where value_eq holds it equal to 0 unless the comparison
  // guard is closed.
  if (!a) return std::nullopt;
  const auto [tm, ts, rm, i0, time] = *a;
  if (!(std::isfinite(tm) && std::isfinite(ts) && std::isfinite(rm) && std::isfinite(i0) && std::isfinite(time) &&
        0 < tm && 0 < ts && 0 < rm && i0 != 0 && 0 <= time))
    return std::nullopt;
  CountedF64 c;
  c.steps += 4;
  const double gap = c.sub(ts, tm);
  if (!c.lt(c.mul(RELATIVE_TAU_GAP, c.max2(ts, tm)), std::fabs(gap))) return std::nullopt;
  const double amplitude = c.div(c.mul(c.mul(rm, i0), ts), c.sub(ts, tm));
  const double t_peak = c.div(c.mul(c.mul(tm, ts), c.log(c.div(ts, tm))), c.sub(ts, tm));
  const auto curve = [&](double x) {
    const double e1 = c.exp(c.div(-x, ts));
    const double e2 = c.exp(c.div(-x, tm));
    return c.mul(amplitude, c.sub(e1, e2));
  };
  const double v_t = curve(time);
  const double v_peak = curve(t_peak);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"V_t", "t_peak", "V_peak"});
  return outputs({v_t, t_peak, v_peak});
}

}  // namespace

PyValue make_psp_curve_fn(PyValue amplitude, PyValue tau_s, PyValue tau_m) {
  return PyValue::new_function(PspCurveFn{std::move(amplitude), std::move(tau_s), std::move(tau_m)});
}

PyResult bmed_postsynaptic_potential(const PyValue& tau_m, const PyValue& tau_s, const PyValue& R_m,
                                     const PyValue& I0, const PyValue& t) {
  if (std::optional<PyValue> fast = psp_f64(tau_m, tau_s, R_m, I0, t)) return std::move(*fast);
  OV_TRY(_positive("tau_m, tau_s and R_m", {tau_m, tau_s, R_m}));
  OV_TRY(_finite("I0", {I0}));
  OV_TRY(_require(!ov::py::value_eq(I0, PyValue::from_int(0)), MSG_ZERO_CURRENT));
  OV_TRY(_nonnegative("the time t", {t}));

  PyValue d = OV_TRY(py_sub(tau_s, tau_m));
  const PyValue taus[] = {tau_s, tau_m};
  PyValue larger = OV_TRY(ov::py::py_min_max(taus, true));
  PyValue tolerance = OV_TRY(py_mul(PyValue::from_float(RELATIVE_TAU_GAP), larger));
  PyValue gap = OV_TRY(ov::py::py_abs(d));
  PyValue distinct = OV_TRY(ov::py::py_lt(tolerance, gap));
  OV_TRY(_require(distinct, PyValue::new_str(MSG_EQUAL_TAUS)));

  PyValue charge = OV_TRY(py_mul(R_m, I0));
  PyValue scaled = OV_TRY(py_mul(charge, tau_s));
  PyValue denom = OV_TRY(py_sub(tau_s, tau_m));
  PyValue amplitude = OV_TRY(py_truediv(scaled, denom));
  const PyValue curve = make_psp_curve_fn(std::move(amplitude), tau_s, tau_m);

  PyValue taus_product = OV_TRY(py_mul(tau_m, tau_s));
  PyValue ratio = OV_TRY(py_truediv(tau_s, tau_m));
  PyValue log_ratio = OV_TRY(ov::pymath::math_log(ratio));
  PyValue numer = OV_TRY(py_mul(taus_product, log_ratio));
  PyValue denom_again = OV_TRY(py_sub(tau_s, tau_m));
  PyValue t_peak = OV_TRY(py_truediv(numer, denom_again));

  PyValue v_t = OV_TRY(call1(curve, t));
  PyValue v_peak = OV_TRY(call1(curve, t_peak));
  return _finish(output_dict({{"V_t", std::move(v_t)}, {"t_peak", std::move(t_peak)}, {"V_peak", std::move(v_peak)}}));
}

}  // namespace bms
