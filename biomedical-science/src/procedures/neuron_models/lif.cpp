// Closed forms of the leaky integrator tau_m dV/dt = -(V - V_rest) + R_m I.
#include "bms/procedures/neuron_models/lif.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// Both messages are refusals that FiringRate raises through a.require when a condition it checks
// is false.
constexpr std::string_view MSG_RESET = "the reset potential must lie below the threshold";
constexpr std::string_view MSG_NO_FIRING =
    "the input does not bring the membrane to threshold: the neuron does not fire";

// V_rest + R_m I, the potential the membrane relaxes towards.
template <class A>
typename A::template Result<typename A::Num> asymptote(A& a, const typename A::Num& V_rest, const typename A::Num& R_m,
                                                       const typename A::Num& I) {
  // Worked example: V_rest = -0.07, R_m = 1e7, I = 2e-9 gives a drive of 0.02 and an asymptote of
  // -0.05.
  auto drive = OV_TRY(a.mul(R_m, I));
  return a.add(V_rest, drive);
}

// The one key in KEYS names the one value that body returns, in the same position.
struct SubthresholdVoltage {
  static constexpr std::array KEYS = {std::string_view("V")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& tau_m_arg, const PyValue& R_m_arg, const PyValue& I_arg,
                            const PyValue& V_rest_arg, const PyValue& V0_arg, const PyValue& t_arg) {
    // Every argument is converted before any range check, so a value that is not a number fails
    // here rather than in a later check.
    auto tau_m = OV_TRY(a.num(tau_m_arg));
    auto R_m = OV_TRY(a.num(R_m_arg));
    auto I = OV_TRY(a.num(I_arg));
    auto V_rest = OV_TRY(a.num(V_rest_arg));
    auto V0 = OV_TRY(a.num(V0_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("tau_m and R_m", {tau_m, R_m}));
    OV_TRY(a.finite("I, V_rest and V0", {I, V_rest, V0}));
    OV_TRY(a.nonnegative("the time t", {t}));
    auto v_inf = OV_TRY(asymptote(a, V_rest, R_m, I));
    // V(t) = V_inf + (V0 - V_inf) e^(-t/tau_m), so at t = 0 the decay is 1 and V is V0. Example:
    // V0 = -0.07, V_inf = -0.05 and t = tau_m give an offset of -0.02 and a decay of 0.3679, so V
    // is about -0.05736.
    auto offset = OV_TRY(a.sub(V0, v_inf));
    auto neg_t = OV_TRY(a.neg(t));
    auto x = OV_TRY(a.div(neg_t, tau_m));
    auto decay = OV_TRY(a.fn(MathFn::Exp, x));
    auto remaining = OV_TRY(a.mul(offset, decay));
    auto v = OV_TRY(a.add(v_inf, remaining));
    return std::array{v};
  }
};

struct FiringRate {
  static constexpr std::array KEYS = {std::string_view("rate"), std::string_view("ISI")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& tau_m_arg, const PyValue& R_m_arg, const PyValue& I_arg,
                            const PyValue& V_rest_arg, const PyValue& V_th_arg, const PyValue& V_reset_arg,
                            const PyValue& t_ref_arg) {
    auto tau_m = OV_TRY(a.num(tau_m_arg));
    auto R_m = OV_TRY(a.num(R_m_arg));
    auto I = OV_TRY(a.num(I_arg));
    auto V_rest = OV_TRY(a.num(V_rest_arg));
    auto V_th = OV_TRY(a.num(V_th_arg));
    auto V_reset = OV_TRY(a.num(V_reset_arg));
    auto t_ref = OV_TRY(a.num(t_ref_arg));
    OV_TRY(a.positive("tau_m and R_m", {tau_m, R_m}));
    OV_TRY(a.nonnegative("the refractory period t_ref", {t_ref}));
    OV_TRY(a.finite("I, V_rest, V_th and V_reset", {I, V_rest, V_th, V_reset}));
    const bool reset_below = OV_TRY(a.lt(V_reset, V_th));
    OV_TRY(a.require(reset_below, MSG_RESET));
    auto v_inf = OV_TRY(asymptote(a, V_rest, R_m, I));
    const bool fires = OV_TRY(a.lt(V_th, v_inf));
    OV_TRY(a.require(fires, MSG_NO_FIRING));

    auto above_reset = OV_TRY(a.sub(v_inf, V_reset));
    auto above_threshold = OV_TRY(a.sub(v_inf, V_th));
    // Example: V_inf = -0.05, V_reset = -0.07, V_th = -0.055 give q = 0.02/0.005 = 4 and ln 4 =
    // 1.386. With tau_m = 0.01 and t_ref = 0.002, the ISI is about 0.01586 s and the rate about
    // 63.0 Hz.
    auto q = OV_TRY(a.div(above_reset, above_threshold));
    auto l = OV_TRY(a.fn(MathFn::Log, q));
    auto charging = OV_TRY(a.mul(tau_m, l));
    auto isi = OV_TRY(a.add(t_ref, charging));
    // A zero ISI (t_ref = 0 with q rounding to 1) fails here with ZeroDivision, not a refusal.
    auto rate = OV_TRY(a.div(a.f(1.0), isi));
    return std::array{rate, isi};
  }
};

}  // namespace

// Passes its arguments unchanged and in the same order to compute with the struct that does the
// work.
PyResult bmed_lif_subthreshold_voltage(const PyValue& tau_m, const PyValue& R_m, const PyValue& I,
                                       const PyValue& V_rest, const PyValue& V0, const PyValue& t) {
  return compute<SubthresholdVoltage>(tau_m, R_m, I, V_rest, V0, t);
}

PyResult bmed_lif_firing_rate(const PyValue& tau_m, const PyValue& R_m, const PyValue& I, const PyValue& V_rest,
                              const PyValue& V_th, const PyValue& V_reset, const PyValue& t_ref) {
  return compute<FiringRate>(tau_m, R_m, I, V_rest, V_th, V_reset, t_ref);
}

}  // namespace bms
