// Steady-state gating and the potassium clamp step. The rates work in mV and 1/ms, so the SI
// potentials are scaled by 1000 before they meet a rate and times by 1000 where they meet one.
#include "bms/procedures/neuron_models/hh_gating.h"

#include <utility>
#include <vector>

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

}  // namespace

PyResult bmed_hh_gating_steady_state(const PyValue& V) {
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
