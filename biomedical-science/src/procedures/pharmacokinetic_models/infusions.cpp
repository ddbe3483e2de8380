// Infusions and loading doses of a one-compartment model. The rise towards the plateau,
// 1 - e^(-x), is taken as -expm1(-x) so that it keeps its digits early in an infusion.
#include "bms/procedures/pharmacokinetic_models/infusions.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/exponents.h"

namespace bms {

namespace {

// Each WHAT_ string names the inputs in the refusal of the check it goes with. MSG_SHORTER is the
// refusal when T_inf is not below tau.
constexpr std::string_view WHAT_INFUSION = "the infusion rate R0, the clearance CL and the volume V";
constexpr std::string_view WHAT_TIME = "the time t";
constexpr std::string_view WHAT_INTERMITTENT = "R0, T_inf, tau, CL and V";
constexpr std::string_view MSG_SHORTER = "the infusion must be shorter than the dosing interval";
constexpr std::string_view WHAT_LOADING = "the target concentration, the volume V and the clearance CL";

// C = C_ss (1 - e^(-CL t / V)). Example: R0 = 2, CL = 1, V = 1, t = ln 2 ≈ 0.693 give C_ss = 2,
// reached = 0.5 and C = 1; t = 0 gives C = 0.
struct InfusionConcentration {
  static constexpr std::array KEYS = {std::string_view("C"), std::string_view("C_ss")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& R0_arg, const PyValue& CL_arg, const PyValue& V_arg,
                            const PyValue& t_arg) {
    auto R0 = OV_TRY(a.num(R0_arg));
    auto CL = OV_TRY(a.num(CL_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive(WHAT_INFUSION, {R0, CL, V}));
    // t may be zero but not negative, whereas R0, CL and V must be strictly positive.
    OV_TRY(a.nonnegative(WHAT_TIME, {t}));
    auto c_ss = OV_TRY(a.div(R0, CL));
    // The exponent is (-CL / V) t, not k t: no rate constant is rounded on the way.
    auto neg_cl = OV_TRY(a.neg(CL));
    auto rate = OV_TRY(a.div(neg_cl, V));
    auto x = OV_TRY(a.mul(rate, t));
    auto reached = OV_TRY(one_minus_exp(a, x));
    auto c = OV_TRY(a.mul(c_ss, reached));
    return std::array{c, c_ss};
  }
};

// C_max_ss = C_ss (1 - e^(-k T_inf)) / (1 - e^(-k tau)) and C_min_ss = C_max_ss e^(-k (tau -
// T_inf)), with k = CL / V.
struct IntermittentInfusion {
  static constexpr std::array KEYS = {std::string_view("C_max_ss"), std::string_view("C_min_ss")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& R0_arg, const PyValue& T_inf_arg, const PyValue& tau_arg,
                            const PyValue& CL_arg, const PyValue& V_arg) {
    auto R0 = OV_TRY(a.num(R0_arg));
    auto T_inf = OV_TRY(a.num(T_inf_arg));
    auto tau = OV_TRY(a.num(tau_arg));
    auto CL = OV_TRY(a.num(CL_arg));
    auto V = OV_TRY(a.num(V_arg));
    OV_TRY(a.positive(WHAT_INTERMITTENT, {R0, T_inf, tau, CL, V}));
    // The test is strict, so T_inf equal to tau is refused and the gap tau - T_inf used for the
    // fall is positive.
    const bool shorter = OV_TRY(a.lt(T_inf, tau));
    OV_TRY(a.require(shorter, MSG_SHORTER));
    auto k = OV_TRY(a.div(CL, V));
    auto c_ss = OV_TRY(a.div(R0, CL));
    // Example: k = 1, T_inf = ln 2, tau = 2 ln 2 give reached 0.5 and bottom 0.75, so C_max_ss =
    // (2/3) C_ss, and the fall over the gap ln 2 gives C_min_ss = C_max_ss * 0.5 = C_ss / 3.
    auto reached = OV_TRY(rise(a, k, T_inf));
    auto top = OV_TRY(a.mul(c_ss, reached));
    auto bottom = OV_TRY(rise(a, k, tau));
    // A k*tau that underflowed to zero leaves bottom zero: ZeroDivision, an internal error.
    auto c_max = OV_TRY(a.div(top, bottom));
    auto neg_k_gap = OV_TRY(a.neg(k));
    auto gap = OV_TRY(a.sub(tau, T_inf));
    auto k_gap = OV_TRY(a.mul(neg_k_gap, gap));
    auto fall = OV_TRY(a.fn(MathFn::Exp, k_gap));
    auto c_min = OV_TRY(a.mul(c_max, fall));
    return std::array{c_max, c_min};
  }
};

// LD = C_target V fills the volume at once, and R0 = C_target CL then replaces what is cleared.
// Example: C_target = 2, V = 10, CL = 0.5 give LD = 20 and R0 = 1.
struct LoadingMaintenance {
  static constexpr std::array KEYS = {std::string_view("LD"), std::string_view("R0")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& C_target_arg, const PyValue& V_arg, const PyValue& CL_arg) {
    auto C_target = OV_TRY(a.num(C_target_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto CL = OV_TRY(a.num(CL_arg));
    OV_TRY(a.positive(WHAT_LOADING, {C_target, V, CL}));
    auto ld = OV_TRY(a.mul(C_target, V));
    auto r0 = OV_TRY(a.mul(C_target, CL));
    return std::array{ld, r0};
  }
};

}  // namespace

// Each entry hands its inputs to compute with the procedure type, whose KEYS list the output names
// in the order body returns them.
PyResult bmed_pk_infusion_concentration(const PyValue& R0, const PyValue& CL, const PyValue& V, const PyValue& t) {
  return compute<InfusionConcentration>(R0, CL, V, t);
}

PyResult bmed_pk_intermittent_infusion_steady_state(const PyValue& R0, const PyValue& T_inf, const PyValue& tau,
                                                    const PyValue& CL, const PyValue& V) {
  return compute<IntermittentInfusion>(R0, T_inf, tau, CL, V);
}

PyResult bmed_pk_loading_maintenance(const PyValue& C_target, const PyValue& V, const PyValue& CL) {
  return compute<LoadingMaintenance>(C_target, V, CL);
}

}  // namespace bms
