// Steady-state gating and the potassium clamp step. The rates work in mV and 1/ms, so the SI
// potentials are scaled by 1000 before they meet a rate and times by 1000 where they meet one.
#include "bms/procedures/neuron_models/hh_gating.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "bms/procedures/neuron_models/hh_rates.h"
#include "bms/procedures/neuron_models/neuron_constants.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_le;
using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_sub;

constexpr std::string_view MSG_V_RANGE = "V must lie between -150 mV and +100 mV";
constexpr std::string_view MSG_POTENTIALS_RANGE = "potentials must lie between -150 mV and +100 mV";

// -lo <= x <= hi, the lower bound formed by negation and the upper test made only when the
// lower one holds.
ov::py::Result<bool> within(double lo_magnitude, const PyValue& x, double hi) {
  PyValue lo = OV_TRY(py_neg(float_value(lo_magnitude)));
  PyValue low = OV_TRY(py_le(lo, x));
  if (!low.as_bool()) return false;
  PyValue high = OV_TRY(py_le(x, float_value(hi)));
  return high.as_bool();
}

// The n pair of the rates at a potential in V.
PyResult n_rates_at(const PyValue& volts) {
  PyValue mv = OV_TRY(py_mul(volts, float_value(1000.0)));
  PyValue rates = OV_TRY(_hh_rates(mv));
  std::vector<PyValue> pairs = OV_TRY(unpack_exact(rates, 3));
  return pairs[2];
}

// -lo <= x <= hi on binary64 numbers, as within() compares them.
bool within_f64(double lo_magnitude, double x, double hi, CountedF64& c) {
  return c.le(-lo_magnitude, x) && c.le(x, hi);
}

// The steady states on binary64 numbers for a finite float V in range: V * 1000, the two range
// tests, the rates and the three quotients, 30 steps (one fewer for each rate at its removable
// singularity).
std::optional<PyValue> gating_f64(const PyValue& V) {
  const auto x = float_args(V);
  if (!x || !std::isfinite((*x)[0])) return std::nullopt;
  CountedF64 c;
  const double vm = c.mul((*x)[0], 1000.0);
  if (!within_f64(150.0, vm, 100.0, c)) return std::nullopt;
  const HhRatesF64 r = hh_rates_f64(vm, c);
  const double m_inf = hh_gate_steady_f64(r.alpha_m, r.beta_m, c);
  const double h_inf = hh_gate_steady_f64(r.alpha_h, r.beta_h, c);
  const double n_inf = hh_gate_steady_f64(r.alpha_n, r.beta_n, c);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"m_inf", "h_inf", "n_inf"});
  return outputs({m_inf, h_inf, n_inf});
}

// The clamp on binary64 numbers for float inputs that pass every check: the two tests of gK_max
// and t, the four range tests, two potentials in mV with their rates (22 steps each), and the 12
// steps of the two steady states, the relaxation and the conductance, 62 steps (one fewer for each
// rate at its removable singularity).
// The m and h rates are not needed: their steps are tallied, their values not computed.
std::optional<PyValue> clamp_f64(const PyValue& gK_max, const PyValue& V_hold, const PyValue& V_step,
                                 const PyValue& t) {
  const auto x = float_args(gK_max, V_hold, V_step, t);
  if (!x) return std::nullopt;
  const auto [g_max, v_hold, v_step, time] = *x;
  if (!(std::isfinite(g_max) && std::isfinite(v_hold) && std::isfinite(v_step) && std::isfinite(time) && 0 < g_max &&
        0 <= time))
    return std::nullopt;
  CountedF64 c;
  c.steps += 2;
  if (!within_f64(0.15, v_hold, 0.1, c) || !within_f64(0.15, v_step, 0.1, c)) return std::nullopt;
  const auto [alpha_hold, beta_hold] = hh_n_rates_f64(c.mul(v_hold, 1000.0), c);
  const auto [alpha, beta] = hh_n_rates_f64(c.mul(v_step, 1000.0), c);
  const double n0 = hh_gate_steady_f64(alpha_hold, beta_hold, c);
  const double n_inf = c.div(alpha, c.add(alpha, beta));
  const double gap = c.sub(n_inf, n0);
  const double exponent = c.mul(c.mul(-c.add(alpha, beta), time), 1000.0);
  const double n = c.sub(n_inf, c.mul(gap, c.exp(exponent)));
  const double g_k = c.mul(g_max, c.pow(n, 4));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"g_K", "n"});
  return outputs({g_k, n});
}

}  // namespace

PyResult bmed_hh_gating_steady_state(const PyValue& V) {
  if (std::optional<PyValue> fast = gating_f64(V)) return std::move(*fast);
  OV_TRY(_finite("V", {V}));
  PyValue vm = OV_TRY(py_mul(V, float_value(1000.0)));
  bool in_range = OV_TRY(within(150.0, vm, 100.0));
  OV_TRY(_require(in_range, MSG_V_RANGE));
  PyValue rates = OV_TRY(_hh_rates(vm));
  std::vector<PyValue> pairs = OV_TRY(unpack_exact(rates, 3));
  PyValue m_inf = OV_TRY(hh_gate_steady(pairs[0]));
  PyValue h_inf = OV_TRY(hh_gate_steady(pairs[1]));
  PyValue n_inf = OV_TRY(hh_gate_steady(pairs[2]));
  return _finish(output_dict({{"m_inf", std::move(m_inf)}, {"h_inf", std::move(h_inf)}, {"n_inf", std::move(n_inf)}}));
}

PyResult bmed_hh_potassium_conductance_clamp(const PyValue& gK_max, const PyValue& V_hold, const PyValue& V_step,
                                             const PyValue& t) {
  if (std::optional<PyValue> fast = clamp_f64(gK_max, V_hold, V_step, t)) return std::move(*fast);
  OV_TRY(_positive("gK_max", {gK_max}));
  OV_TRY(_finite("V_hold and V_step", {V_hold, V_step}));
  OV_TRY(_nonnegative("the time t", {t}));
  // The range is tested on the inputs in volts, not on their millivolt products.
  for (const PyValue* v : {&V_hold, &V_step}) {
    bool in_range = OV_TRY(within(0.15, *v, 0.1));
    OV_TRY(_require(in_range, MSG_POTENTIALS_RANGE));
  }
  PyValue hold = OV_TRY(n_rates_at(V_hold));
  PyValue step = OV_TRY(n_rates_at(V_step));
  PyValue n0 = OV_TRY(hh_gate_steady(hold));
  std::vector<PyValue> ab = OV_TRY(unpack_exact(step, 2));
  PyValue rate_sum = OV_TRY(py_add(ab[0], ab[1]));
  PyValue n_inf = OV_TRY(ov::py::py_truediv(ab[0], rate_sum));

  PyValue gap = OV_TRY(py_sub(n_inf, n0));
  PyValue rate_sum_again = OV_TRY(py_add(ab[0], ab[1]));
  PyValue neg_rate = OV_TRY(py_neg(rate_sum_again));
  PyValue scaled = OV_TRY(py_mul(neg_rate, t));
  PyValue exponent = OV_TRY(py_mul(scaled, float_value(1000.0)));  // the rates are per millisecond
  PyValue decay = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue remaining = OV_TRY(py_mul(gap, decay));
  PyValue n = OV_TRY(py_sub(n_inf, remaining));

  PyValue n4 = OV_TRY(py_pow_shift(n, PyValue::from_int(4)));
  PyValue g_k = OV_TRY(py_mul(gK_max, n4));
  return _finish(output_dict({{"g_K", std::move(g_k)}, {"n", std::move(n)}}));
}

}  // namespace bms
