// Windkessel models: the diastolic exponential decay of the two-element model, and the input
// impedance formed from its real and imaginary parts (no complex value is involved, so the
// phase and modulus come out of atan2 and hypot of two plain floats).
#include "bms/procedures/biomechanics/windkessel.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_START_ABOVE_VENOUS = "the starting pressure must exceed the venous pressure";
constexpr std::string_view MSG_MODEL = "model is two_element or three_element";
constexpr std::string_view MSG_NEEDS_ZC = "the three-element model needs the characteristic impedance Zc";
constexpr std::string_view MSG_NO_ZC = "Zc belongs to the three-element model, not the two-element model";
constexpr double PI = 3.141592653589793;

constexpr std::array MODELS = {std::string_view("two_element"), std::string_view("three_element")};

struct DiastolicDecay {
  static constexpr std::array KEYS = {std::string_view("P")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& P0_arg, const PyValue& Pv_arg, const PyValue& R_arg,
                            const PyValue& C_arg, const PyValue& t_arg) {
    auto P0 = OV_TRY(a.num(P0_arg));
    auto Pv = OV_TRY(a.num(Pv_arg));
    auto R = OV_TRY(a.num(R_arg));
    auto C = OV_TRY(a.num(C_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("P0, R and C", {P0, R, C}));
    OV_TRY(a.nonnegative("the venous pressure Pv and the time t", {Pv, t}));
    const bool above = OV_TRY(a.lt(Pv, P0));
    OV_TRY(a.require(above, MSG_START_ABOVE_VENOUS));

    auto span = OV_TRY(a.sub(P0, Pv));
    auto neg_t = OV_TRY(a.neg(t));
    auto rc = OV_TRY(a.mul(R, C));
    // An R*C that underflowed to zero fails here with ZeroDivision: an internal error, not a refusal.
    auto exponent = OV_TRY(a.div(neg_t, rc));
    auto decay = OV_TRY(a.fn(MathFn::Exp, exponent));
    auto excess = OV_TRY(a.mul(span, decay));
    auto p = OV_TRY(a.add(Pv, excess));
    return std::array{p};
  }
};

struct InputImpedance {
  static constexpr std::array KEYS = {std::string_view("Z_mod"), std::string_view("phase_deg")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& model_arg, const PyValue& R_arg, const PyValue& C_arg,
                            const PyValue& f_arg, const PyValue& Zc_arg) {
    auto R = OV_TRY(a.num(R_arg));
    auto C = OV_TRY(a.num(C_arg));
    auto f = OV_TRY(a.num(f_arg));
    OV_TRY(a.positive("R, C and f", {R, C, f}));
    const int64_t model = OV_TRY(a.one_of(model_arg, MODELS));
    OV_TRY(a.require(model >= 0, MSG_MODEL));
    // Zc is a number only in the three-element model; the two-element one adds nothing.
    auto z = a.f(0.0);
    if (model == 1) {
      OV_TRY(a.require(!Zc_arg.is_none(), MSG_NEEDS_ZC));
      z = OV_TRY(a.num(Zc_arg));
      OV_TRY(a.positive("Zc", {z}));
    } else {
      OV_TRY(a.require(Zc_arg.is_none(), MSG_NO_ZC));
    }

    auto two_pi = OV_TRY(a.mul(a.f(2.0), a.f(PI)));
    auto omega = OV_TRY(a.mul(two_pi, f));
    auto omega_r = OV_TRY(a.mul(omega, R));
    auto x = OV_TRY(a.mul(omega_r, C));
    // x beyond about 1.34e154 overflows in the square: an internal error, not a refusal.
    auto x2 = OV_TRY(a.pow(x, 2));
    auto d = OV_TRY(a.add(a.f(1.0), x2));

    auto real_part = OV_TRY(a.div(R, d));
    auto real = OV_TRY(a.add(real_part, z));

    auto neg_omega = OV_TRY(a.neg(omega));
    auto n1 = OV_TRY(a.mul(neg_omega, R));
    auto n2 = OV_TRY(a.mul(n1, R));
    auto n3 = OV_TRY(a.mul(n2, C));
    auto imag = OV_TRY(a.div(n3, d));

    auto modulus = OV_TRY(a.hypot(real, imag));
    auto angle = OV_TRY(a.atan2(imag, real));
    auto phase = OV_TRY(a.fn(MathFn::Degrees, angle));
    return std::array{modulus, phase};
  }
};

}  // namespace

PyResult bmed_windkessel_diastolic_decay(const PyValue& P0, const PyValue& Pv, const PyValue& R, const PyValue& C,
                                         const PyValue& t) {
  return compute<DiastolicDecay>(P0, Pv, R, C, t);
}

PyResult bmed_windkessel_input_impedance(const PyValue& model, const PyValue& R, const PyValue& C, const PyValue& f,
                                         const PyValue& Zc) {
  return compute<InputImpedance>(model, R, C, f, Zc);
}

}  // namespace bms
