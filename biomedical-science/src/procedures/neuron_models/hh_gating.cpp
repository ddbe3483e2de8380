// Steady-state gating and the potassium clamp step. The rates work in mV and 1/ms, so the SI
// potentials are scaled by 1000 before they meet a rate and times by 1000 where they meet one.
#include "bms/procedures/neuron_models/hh_gating.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/hh_rates.h"

namespace bms {

namespace {

constexpr std::string_view MSG_V_RANGE = "V must lie between -150 mV and +100 mV";
constexpr std::string_view MSG_POTENTIALS_RANGE = "potentials must lie between -150 mV and +100 mV";

// -lo <= x <= hi, the lower bound formed by negation and the upper test made only when the
// lower one holds.
template <class A>
typename A::template Result<bool> within_mv(A& a, double lo_magnitude, const typename A::Num& x, double hi) {
  auto lo = OV_TRY(a.neg(a.f(lo_magnitude)));
  return within(a, lo, x, a.f(hi));
}

struct GatingSteadyState {
  static constexpr std::array KEYS = {std::string_view("m_inf"), std::string_view("h_inf"), std::string_view("n_inf")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& V_arg) {
    auto V = OV_TRY(a.num(V_arg));
    OV_TRY(a.finite("V", {V}));
    auto vm = OV_TRY(a.mul(V, a.f(1000.0)));
    const bool in_range = OV_TRY(within_mv(a, 150.0, vm, 100.0));
    OV_TRY(a.require(in_range, MSG_V_RANGE));
    auto r = OV_TRY(hh_rates(a, vm));
    auto m_inf = OV_TRY(hh_gate_steady(a, r.alpha_m, r.beta_m));
    auto h_inf = OV_TRY(hh_gate_steady(a, r.alpha_h, r.beta_h));
    auto n_inf = OV_TRY(hh_gate_steady(a, r.alpha_n, r.beta_n));
    return std::array{m_inf, h_inf, n_inf};
  }
};

struct PotassiumConductanceClamp {
  static constexpr std::array KEYS = {std::string_view("g_K"), std::string_view("n")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& gK_max_arg, const PyValue& V_hold_arg, const PyValue& V_step_arg,
                            const PyValue& t_arg) {
    auto gK_max = OV_TRY(a.num(gK_max_arg));
    auto V_hold = OV_TRY(a.num(V_hold_arg));
    auto V_step = OV_TRY(a.num(V_step_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("gK_max", {gK_max}));
    OV_TRY(a.finite("V_hold and V_step", {V_hold, V_step}));
    OV_TRY(a.nonnegative("the time t", {t}));
    // The range is tested on the inputs in volts, not on their millivolt products.
    for (const auto* v : {&V_hold, &V_step}) {
      const bool in_range = OV_TRY(within_mv(a, 0.15, *v, 0.1));
      OV_TRY(a.require(in_range, MSG_POTENTIALS_RANGE));
    }
    auto hold_mv = OV_TRY(a.mul(V_hold, a.f(1000.0)));
    auto hold = OV_TRY(hh_n_rates(a, hold_mv));
    auto step_mv = OV_TRY(a.mul(V_step, a.f(1000.0)));
    auto step = OV_TRY(hh_n_rates(a, step_mv));
    auto n0 = OV_TRY(hh_gate_steady(a, hold.first, hold.second));
    auto rate_sum = OV_TRY(a.add(step.first, step.second));
    auto n_inf = OV_TRY(a.div(step.first, rate_sum));

    auto gap = OV_TRY(a.sub(n_inf, n0));
    auto rate_sum_again = OV_TRY(a.add(step.first, step.second));
    auto neg_rate = OV_TRY(a.neg(rate_sum_again));
    auto scaled = OV_TRY(a.mul(neg_rate, t));
    auto exponent = OV_TRY(a.mul(scaled, a.f(1000.0)));  // the rates are per millisecond
    auto decay = OV_TRY(a.fn(MathFn::Exp, exponent));
    auto remaining = OV_TRY(a.mul(gap, decay));
    auto n = OV_TRY(a.sub(n_inf, remaining));

    auto n4 = OV_TRY(a.pow(n, 4));
    auto g_k = OV_TRY(a.mul(gK_max, n4));
    return std::array{g_k, n};
  }
};

}  // namespace

PyResult bmed_hh_gating_steady_state(const PyValue& V) { return compute<GatingSteadyState>(V); }

PyResult bmed_hh_potassium_conductance_clamp(const PyValue& gK_max, const PyValue& V_hold, const PyValue& V_step,
                                             const PyValue& t) {
  return compute<PotassiumConductanceClamp>(gK_max, V_hold, V_step, t);
}

}  // namespace bms
