// Michaelis-Menten elimination, V dC/dt = -Vmax C / (Km + C), in closed form: the integrated
// time, the steady state Km R0 / (Vmax - R0), and the concentration Km W(x) with W solved from
// ln x so that neither a large C0/Km nor a long time overflows an exponential.
#include "bms/procedures/pharmacokinetic_models/michaelis_menten.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/lambert_w.h"

namespace bms {

namespace {

constexpr std::string_view MSG_ONLY_FALLS = "the target concentration must be below C0 (the concentration only falls)";
constexpr std::string_view MSG_NO_STEADY_STATE = "no steady state: the dosing rate must be below Vmax";

struct MichaelisMentenTime {
  static constexpr std::array KEYS = {std::string_view("t")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& C0_arg, const PyValue& C_arg, const PyValue& Vmax_arg,
                            const PyValue& Km_arg, const PyValue& V_arg) {
    auto C0 = OV_TRY(a.num(C0_arg));
    auto C = OV_TRY(a.num(C_arg));
    auto Vmax = OV_TRY(a.num(Vmax_arg));
    auto Km = OV_TRY(a.num(Km_arg));
    auto V = OV_TRY(a.num(V_arg));
    OV_TRY(a.positive("C0, C, Vmax, Km and V", {C0, C, Vmax, Km, V}));
    const bool falls = OV_TRY(a.lt(C, C0));
    OV_TRY(a.require(falls, MSG_ONLY_FALLS));

    auto drop = OV_TRY(a.sub(C0, C));
    auto ratio = OV_TRY(a.div(C0, C));
    auto log_ratio = OV_TRY(a.fn(MathFn::Log, ratio));
    auto saturable = OV_TRY(a.mul(Km, log_ratio));
    auto span = OV_TRY(a.add(drop, saturable));
    auto amount = OV_TRY(a.mul(V, span));
    auto t = OV_TRY(a.div(amount, Vmax));
    return std::array{t};
  }
};

struct MichaelisMentenSteadyState {
  static constexpr std::array KEYS = {std::string_view("C_ss")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& R0_arg, const PyValue& Vmax_arg, const PyValue& Km_arg) {
    auto R0 = OV_TRY(a.num(R0_arg));
    auto Vmax = OV_TRY(a.num(Vmax_arg));
    auto Km = OV_TRY(a.num(Km_arg));
    OV_TRY(a.positive("R0, Vmax and Km", {R0, Vmax, Km}));
    const bool below = OV_TRY(a.lt(R0, Vmax));
    OV_TRY(a.require(below, MSG_NO_STEADY_STATE));

    auto numerator = OV_TRY(a.mul(Km, R0));
    auto spare = OV_TRY(a.sub(Vmax, R0));
    auto c_ss = OV_TRY(a.div(numerator, spare));
    return std::array{c_ss};
  }
};

struct MichaelisMentenConcentration {
  static constexpr std::array KEYS = {std::string_view("C")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& C0_arg, const PyValue& Vmax_arg, const PyValue& Km_arg,
                            const PyValue& V_arg, const PyValue& t_arg) {
    auto C0 = OV_TRY(a.num(C0_arg));
    auto Vmax = OV_TRY(a.num(Vmax_arg));
    auto Km = OV_TRY(a.num(Km_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("C0, Vmax, Km and V", {C0, Vmax, Km, V}));
    OV_TRY(a.nonnegative("the time t", {t}));

    auto k = OV_TRY(a.div(Vmax, V));
    auto ratio = OV_TRY(a.div(C0, Km));
    auto log_ratio = OV_TRY(a.fn(MathFn::Log, ratio));
    auto eliminated = OV_TRY(a.mul(k, t));
    auto excess = OV_TRY(a.sub(C0, eliminated));
    auto scaled = OV_TRY(a.div(excess, Km));
    // L is the logarithm of W's argument (C0/Km) e^((C0 - k t)/Km); the argument itself is never
    // formed. A root below the solver's reach ends with "math domain error", a refusal.
    auto L = OV_TRY(a.add(log_ratio, scaled));
    auto w = OV_TRY(lambert_w(a, L));
    auto c = OV_TRY(a.mul(Km, w));
    return std::array{c};
  }
};

}  // namespace

PyResult bmed_pk_michaelis_menten_time(const PyValue& C0, const PyValue& C, const PyValue& Vmax, const PyValue& Km,
                                       const PyValue& V) {
  return compute<MichaelisMentenTime>(C0, C, Vmax, Km, V);
}

PyResult bmed_pk_michaelis_menten_steady_state(const PyValue& R0, const PyValue& Vmax, const PyValue& Km) {
  return compute<MichaelisMentenSteadyState>(R0, Vmax, Km);
}

PyResult bmed_pk_michaelis_menten_concentration(const PyValue& C0, const PyValue& Vmax, const PyValue& Km,
                                                const PyValue& V, const PyValue& t) {
  return compute<MichaelisMentenConcentration>(C0, Vmax, Km, V, t);
}

}  // namespace bms
