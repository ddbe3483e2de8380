// Step responses of the standard linear solid and the Kelvin-Voigt element. The exponents are
// never positive (the checks make every modulus, viscosity and time non-negative), so exp and
// expm1 cannot overflow; sums and products beyond binary64 become infinities and are returned
// as they are.
#include "bms/procedures/biomechanics/viscoelastic.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view TIME_WHAT = "the time t";

// The stress is eps0*(E_inf + E1*exp(-E1*t/eta)), which falls from eps0*(E_inf + E1) at t = 0
// towards stress_inf. For example, eps0 = 0.1, E_inf = 1, E1 = 2, eta = 2 and t = 1 give an
// exponent of -1, a decay of 0.3679 and a modulus of 1.7358, so the stress is 0.17358 against a
// stress_inf of 0.1.
struct StressRelaxation {
  static constexpr std::array KEYS = {std::string_view("stress"), std::string_view("stress_inf")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& eps0_arg, const PyValue& E_inf_arg, const PyValue& E1_arg,
                            const PyValue& eta_arg, const PyValue& t_arg) {
    auto eps0 = OV_TRY(a.num(eps0_arg));
    auto E_inf = OV_TRY(a.num(E_inf_arg));
    auto E1 = OV_TRY(a.num(E1_arg));
    auto eta = OV_TRY(a.num(eta_arg));
    auto t = OV_TRY(a.num(t_arg));
    // Zero is refused for the strain, the moduli and the viscosity, but t may be zero and then
    // gives the instantaneous response.
    OV_TRY(a.positive("eps0, E_inf, E1 and eta", {eps0, E_inf, E1, eta}));
    OV_TRY(a.nonnegative(TIME_WHAT, {t}));
    // With E1 and eta positive and t non-negative, this order of negate, multiply and divide keeps
    // the exponent at zero or below.
    auto neg_e1 = OV_TRY(a.neg(E1));
    auto prod = OV_TRY(a.mul(neg_e1, t));
    auto exponent = OV_TRY(a.div(prod, eta));
    auto decay = OV_TRY(a.fn(MathFn::Exp, exponent));
    auto arm = OV_TRY(a.mul(E1, decay));
    auto modulus = OV_TRY(a.add(E_inf, arm));
    auto stress = OV_TRY(a.mul(eps0, modulus));
    auto stress_inf = OV_TRY(a.mul(eps0, E_inf));
    return std::array{stress, stress_inf};
  }
};

// The strain rises from sigma/(E_inf + E1) at t = 0 towards sigma/E_inf, with tau_c = eta*(E_inf +
// E1)/(E_inf*E1). For example, sigma = E_inf = E1 = eta = 1 gives tau_c = 2, an instant strain of
// 0.5 and strain_inf = 1, so at t = 2 the strain is 1 - 0.5*0.3679 = 0.8161.
struct StandardSolidCreep {
  static constexpr std::array KEYS = {std::string_view("strain"), std::string_view("strain_inf")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& sigma_arg, const PyValue& E_inf_arg, const PyValue& E1_arg,
                            const PyValue& eta_arg, const PyValue& t_arg) {
    auto sigma = OV_TRY(a.num(sigma_arg));
    auto E_inf = OV_TRY(a.num(E_inf_arg));
    auto E1 = OV_TRY(a.num(E1_arg));
    auto eta = OV_TRY(a.num(eta_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("sigma, E_inf, E1 and eta", {sigma, E_inf, E1, eta}));
    OV_TRY(a.nonnegative(TIME_WHAT, {t}));
    auto springs = OV_TRY(a.add(E_inf, E1));
    auto tau_num = OV_TRY(a.mul(eta, springs));
    auto tau_den = OV_TRY(a.mul(E_inf, E1));
    // Moduli at the bottom of binary64 can make E_inf*E1 or tau_c zero: ZeroDivision, an internal
    // error rather than a refusal.
    auto tau_c = OV_TRY(a.div(tau_num, tau_den));
    auto strain_inf = OV_TRY(a.div(sigma, E_inf));
    // E_inf + E1 is added a second time here instead of reusing springs, and the value is the
    // same.
    auto springs_again = OV_TRY(a.add(E_inf, E1));
    auto instant = OV_TRY(a.div(sigma, springs_again));
    // Because E1 is positive, instant is below strain_inf, so span is positive and the strain
    // grows with t.
    auto span = OV_TRY(a.sub(strain_inf, instant));
    auto neg_t = OV_TRY(a.neg(t));
    auto exponent = OV_TRY(a.div(neg_t, tau_c));
    auto factor = OV_TRY(a.fn(MathFn::Exp, exponent));
    auto pending = OV_TRY(a.mul(span, factor));
    auto strain = OV_TRY(a.sub(strain_inf, pending));
    return std::array{strain, strain_inf};
  }
};

// The strain is (sigma/E)*(1 - exp(-E*t/eta)): zero at t = 0, rising towards sigma/E. For example,
// sigma = 2, E = 1, eta = 1 and t = 1 give 2*0.6321 = 1.2642.
struct KelvinVoigtCreep {
  static constexpr std::array KEYS = {std::string_view("strain")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& sigma_arg, const PyValue& E_arg, const PyValue& eta_arg,
                            const PyValue& t_arg) {
    auto sigma = OV_TRY(a.num(sigma_arg));
    auto E = OV_TRY(a.num(E_arg));
    auto eta = OV_TRY(a.num(eta_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("sigma, E and eta", {sigma, E, eta}));
    OV_TRY(a.nonnegative(TIME_WHAT, {t}));
    auto final_strain = OV_TRY(a.div(sigma, E));
    auto neg_e = OV_TRY(a.neg(E));
    auto prod = OV_TRY(a.mul(neg_e, t));
    auto exponent = OV_TRY(a.div(prod, eta));
    auto rise = OV_TRY(one_minus_exp(a, exponent));
    auto strain = OV_TRY(a.mul(final_strain, rise));
    return std::array{strain};
  }
};

}  // namespace

// Each public entry hands its arguments to compute with the struct, and the body's outputs come
// back under that struct's KEYS in order.
PyResult bmed_sls_stress_relaxation(const PyValue& eps0, const PyValue& E_inf, const PyValue& E1, const PyValue& eta,
                                    const PyValue& t) {
  return compute<StressRelaxation>(eps0, E_inf, E1, eta, t);
}

PyResult bmed_sls_creep(const PyValue& sigma, const PyValue& E_inf, const PyValue& E1, const PyValue& eta,
                        const PyValue& t) {
  return compute<StandardSolidCreep>(sigma, E_inf, E1, eta, t);
}

PyResult bmed_kelvin_voigt_creep(const PyValue& sigma, const PyValue& E, const PyValue& eta, const PyValue& t) {
  return compute<KelvinVoigtCreep>(sigma, E, eta, t);
}

}  // namespace bms
