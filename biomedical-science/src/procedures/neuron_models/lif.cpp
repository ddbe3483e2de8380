// Closed forms of the leaky integrator tau_m dV/dt = -(V - V_rest) + R_m I.
#include "bms/procedures/neuron_models/lif.h"

#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_mul;
using ov::py::py_sub;
using ov::py::py_truediv;

constexpr std::string_view MSG_RESET = "the reset potential must lie below the threshold";
constexpr std::string_view MSG_NO_FIRING = "the input does not bring the membrane to threshold: the neuron does not fire";

// V_rest + R_m I, the potential the membrane relaxes towards.
PyResult asymptote(const PyValue& V_rest, const PyValue& R_m, const PyValue& I) {
  PyValue drive = OV_TRY(py_mul(R_m, I));
  return py_add(V_rest, drive);
}

// The potential on binary64 numbers for six finite floats that pass their checks: the three
// tests and six steps, 9 in all.
std::optional<PyValue> subthreshold_f64(const PyValue& tau_m, const PyValue& R_m, const PyValue& I,
                                        const PyValue& V_rest, const PyValue& V0, const PyValue& t) {
  const auto a = float_args(tau_m, R_m, I, V_rest, V0, t);
  if (!a) return std::nullopt;
  for (double v : *a)
    if (!std::isfinite(v)) return std::nullopt;
  const auto [tm, rm, i, v_rest, v0, time] = *a;
  if (!(0 < tm && 0 < rm && 0 <= time)) return std::nullopt;
  CountedF64 c;
  c.steps += 3;
  const double v_inf = c.add(v_rest, c.mul(rm, i));
  const double offset = c.sub(v0, v_inf);
  const double v = c.add(v_inf, c.mul(offset, c.exp(c.div(-time, tm))));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<1> outputs({"V"});
  return outputs({v});
}

// The rate on binary64 numbers for seven finite floats that pass their checks and a neuron that
// fires: the three tests, the two order tests, the asymptote and the six steps of the interval
// and the rate, 13 in all.
std::optional<PyValue> firing_rate_f64(const PyValue& tau_m, const PyValue& R_m, const PyValue& I,
                                       const PyValue& V_rest, const PyValue& V_th, const PyValue& V_reset,
                                       const PyValue& t_ref) {
  const auto a = float_args(tau_m, R_m, I, V_rest, V_th, V_reset, t_ref);
  if (!a) return std::nullopt;
  for (double v : *a)
    if (!std::isfinite(v)) return std::nullopt;
  const auto [tm, rm, i, v_rest, v_th, v_reset, t_refractory] = *a;
  if (!(0 < tm && 0 < rm && 0 <= t_refractory)) return std::nullopt;
  CountedF64 c;
  c.steps += 3;
  if (!c.lt(v_reset, v_th)) return std::nullopt;
  const double v_inf = c.add(v_rest, c.mul(rm, i));
  if (!c.lt(v_th, v_inf)) return std::nullopt;
  const double q = c.div(c.sub(v_inf, v_reset), c.sub(v_inf, v_th));
  const double isi = c.add(t_refractory, c.mul(tm, c.log(q)));
  const double rate = c.div(1.0, isi);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"rate", "ISI"});
  return outputs({rate, isi});
}

}  // namespace

PyResult bmed_lif_subthreshold_voltage(const PyValue& tau_m, const PyValue& R_m, const PyValue& I,
                                       const PyValue& V_rest, const PyValue& V0, const PyValue& t) {
  if (std::optional<PyValue> fast = subthreshold_f64(tau_m, R_m, I, V_rest, V0, t)) return std::move(*fast);
  OV_TRY(_positive("tau_m and R_m", {tau_m, R_m}));
  OV_TRY(_finite("I, V_rest and V0", {I, V_rest, V0}));
  OV_TRY(_nonnegative("the time t", {t}));
  PyValue v_inf = OV_TRY(asymptote(V_rest, R_m, I));
  PyValue offset = OV_TRY(py_sub(V0, v_inf));
  PyValue neg_t = OV_TRY(ov::py::py_neg(t));
  PyValue x = OV_TRY(py_truediv(neg_t, tau_m));
  PyValue decay = OV_TRY(ov::pymath::math_exp(x));
  PyValue remaining = OV_TRY(py_mul(offset, decay));
  PyValue v = OV_TRY(py_add(v_inf, remaining));
  return _finish(output_dict({{"V", std::move(v)}}));
}

PyResult bmed_lif_firing_rate(const PyValue& tau_m, const PyValue& R_m, const PyValue& I, const PyValue& V_rest,
                              const PyValue& V_th, const PyValue& V_reset, const PyValue& t_ref) {
  if (std::optional<PyValue> fast = firing_rate_f64(tau_m, R_m, I, V_rest, V_th, V_reset, t_ref))
    return std::move(*fast);
  OV_TRY(_positive("tau_m and R_m", {tau_m, R_m}));
  OV_TRY(_nonnegative("the refractory period t_ref", {t_ref}));
  OV_TRY(_finite("I, V_rest, V_th and V_reset", {I, V_rest, V_th, V_reset}));
  PyValue reset_below = OV_TRY(ov::py::py_lt(V_reset, V_th));
  OV_TRY(_require(reset_below, PyValue::new_str(MSG_RESET)));
  PyValue v_inf = OV_TRY(asymptote(V_rest, R_m, I));
  PyValue fires = OV_TRY(ov::py::py_lt(V_th, v_inf));
  OV_TRY(_require(fires, PyValue::new_str(MSG_NO_FIRING)));

  PyValue a = OV_TRY(py_sub(v_inf, V_reset));
  PyValue b = OV_TRY(py_sub(v_inf, V_th));
  PyValue q = OV_TRY(py_truediv(a, b));
  PyValue l = OV_TRY(ov::pymath::math_log(q));
  PyValue charging = OV_TRY(py_mul(tau_m, l));
  PyValue isi = OV_TRY(py_add(t_ref, charging));
  // A zero ISI (t_ref = 0 with q rounding to 1) fails here with ZeroDivision, not a refusal.
  PyValue rate = OV_TRY(py_truediv(PyValue::from_float(1.0), isi));
  return _finish(output_dict({{"rate", std::move(rate)}, {"ISI", std::move(isi)}}));
}

}  // namespace bms
