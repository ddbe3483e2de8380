// Time to a fraction of steady state and the IV bolus steady state. Both 1 - f and
// 1 - exp(-k tau) are taken through log1p and expm1, so fractions near 0 and intervals short
// against the half-life keep their precision.
#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/exponents.h"

namespace bms {

namespace {

struct TimeToSteadyStateFraction {
  static constexpr std::array KEYS = {std::string_view("t")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& CL_arg, const PyValue& V_arg, const PyValue& f_arg) {
    auto CL = OV_TRY(a.num(CL_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto f = OV_TRY(a.num(f_arg));
    OV_TRY(a.positive("the clearance CL and the volume V", {CL, V}));
    OV_TRY(a.fraction("the fraction f", f, true, true));
    auto neg_f = OV_TRY(a.neg(f));
    auto log_rest = OV_TRY(a.fn(MathFn::Log1p, neg_f));
    auto g = OV_TRY(a.neg(log_rest));
    // CL / V underflowing to zero makes the last division fail with ZeroDivision, not a refusal.
    auto k = OV_TRY(a.div(CL, V));
    auto t = OV_TRY(a.div(g, k));
    return std::array{t};
  }
};

struct SteadyStateIv {
  static constexpr std::array KEYS = {std::string_view("C_max_ss"), std::string_view("C_min_ss"),
                                      std::string_view("C_avg_ss"), std::string_view("R_ac")};

  template <class A>
  static Outputs<A, 4> body(A& a, const PyValue& D_arg, const PyValue& V_arg, const PyValue& k_arg,
                            const PyValue& tau_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto k = OV_TRY(a.num(k_arg));
    auto tau = OV_TRY(a.num(tau_arg));
    OV_TRY(a.positive("the dose D, the volume V, the rate constant k and the interval tau", {D, V, k, tau}));
    auto x = OV_TRY(decay(a, k, tau));
    auto lost = OV_TRY(rise(a, k, tau));
    auto R_ac = OV_TRY(a.div(a.f(1.0), lost));

    auto C0 = OV_TRY(a.div(D, V));
    auto C_max = OV_TRY(a.mul(C0, R_ac));
    auto C_min = OV_TRY(a.mul(C_max, x));
    auto vk = OV_TRY(a.mul(V, k));
    auto vk_tau = OV_TRY(a.mul(vk, tau));
    auto C_avg = OV_TRY(a.div(D, vk_tau));
    return std::array{C_max, C_min, C_avg, R_ac};
  }
};

}  // namespace

PyResult bmed_pk_time_to_steady_state_fraction(const PyValue& CL, const PyValue& V, const PyValue& f) {
  return compute<TimeToSteadyStateFraction>(CL, V, f);
}

PyResult bmed_pk_steady_state_iv(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& tau) {
  return compute<SteadyStateIv>(D, V, k, tau);
}

}  // namespace bms
