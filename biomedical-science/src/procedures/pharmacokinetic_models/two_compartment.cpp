// Two-compartment models: backwards from a fitted biexponential curve to the micro-constants,
// and forwards from the micro-constants to the curve. The smaller exponent is taken as the
// product of the roots over the larger one, which keeps it accurate when it is much smaller.
#include "bms/procedures/pharmacokinetic_models/two_compartment.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// Refusal text for exponents that fail the ordering test below, where alpha must exceed beta by
// more than a relative margin.
constexpr std::string_view MSG_ALPHA_BETA = "alpha must exceed beta";
constexpr std::string_view MSG_DEGENERATE = "the two exponents coincide (degenerate model)";

// Inverts a fitted curve with the formulas V1 = D/(A+B), k21 = (A beta + B alpha)/(A+B), k10 =
// alpha beta/k21, k12 = alpha + beta - k21 - k10, CL = k10 V1 and Vss = V1 (1 + k12/k21). Example:
// D=10, A=4, alpha=0.5, B=1, beta=0.1 give V1=2, k21=0.18, k10≈0.2778, k12≈0.1422, CL≈0.5556 and
// Vss≈3.580.
struct MicroConstants {
  static constexpr std::array KEYS = {std::string_view("V1"),  std::string_view("k10"), std::string_view("k12"),
                                      std::string_view("k21"), std::string_view("CL"),  std::string_view("Vss")};

  template <class A>
  static Outputs<A, 6> body(A& a, const PyValue& D_arg, const PyValue& A_arg, const PyValue& alpha_arg,
                            const PyValue& B_arg, const PyValue& beta_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto A_ = OV_TRY(a.num(A_arg));
    auto alpha = OV_TRY(a.num(alpha_arg));
    auto B = OV_TRY(a.num(B_arg));
    auto beta = OV_TRY(a.num(beta_arg));
    OV_TRY(a.positive("D, A, alpha, B and beta", {D, A_, alpha, B, beta}));
    // The margin factor 1 + 1e-9 refuses alpha equal to beta and also alpha above beta by a
    // relative 1e-9 or less. For example, beta=1 with alpha=1.0000000005 is refused.
    auto factor = OV_TRY(a.add(a.i(1), a.f(1e-09)));
    auto beta_up = OV_TRY(a.mul(beta, factor));
    const bool ordered = OV_TRY(a.lt(beta_up, alpha));
    OV_TRY(a.require(ordered, MSG_ALPHA_BETA));

    auto sum = OV_TRY(a.add(A_, B));
    auto V1 = OV_TRY(a.div(D, sum));
    auto a_beta = OV_TRY(a.mul(A_, beta));
    auto b_alpha = OV_TRY(a.mul(B, alpha));
    auto weighted = OV_TRY(a.add(a_beta, b_alpha));
    auto sum_again = OV_TRY(a.add(A_, B));
    // Both products underflowing to zero makes k21 a zero divisor below: ZeroDivision, not a refusal.
    auto k21 = OV_TRY(a.div(weighted, sum_again));
    auto product = OV_TRY(a.mul(alpha, beta));
    // The product of the two exponents equals k10 k21, so k10 comes from dividing alpha beta by
    // k21.
    auto k10 = OV_TRY(a.div(product, k21));
    auto rates = OV_TRY(a.add(alpha, beta));
    // The sum of the exponents equals k10 + k12 + k21, so k12 is whatever remains after k21 and
    // k10 are taken from it.
    auto rest = OV_TRY(a.sub(rates, k21));
    auto k12 = OV_TRY(a.sub(rest, k10));
    auto CL = OV_TRY(a.mul(k10, V1));
    auto ratio = OV_TRY(a.div(k12, k21));
    auto scale = OV_TRY(a.add(a.f(1.0), ratio));
    auto Vss = OV_TRY(a.mul(V1, scale));
    return std::array{V1, k10, k12, k21, CL, Vss};
  }
};

// Forward direction: alpha and beta are the roots of lambda^2 - s lambda + k10 k21 = 0 with s =
// k10 + k12 + k21. The coefficients A and B then split the initial concentration D/V1 between the
// two terms.
struct TwoCompartmentBolus {
  static constexpr std::array KEYS = {std::string_view("alpha"), std::string_view("beta"), std::string_view("A"),
                                      std::string_view("B"), std::string_view("C")};

  template <class A>
  static Outputs<A, 5> body(A& a, const PyValue& D_arg, const PyValue& V1_arg, const PyValue& k10_arg,
                            const PyValue& k12_arg, const PyValue& k21_arg, const PyValue& t_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto V1 = OV_TRY(a.num(V1_arg));
    auto k10 = OV_TRY(a.num(k10_arg));
    auto k12 = OV_TRY(a.num(k12_arg));
    auto k21 = OV_TRY(a.num(k21_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("D, V1, k10, k12 and k21", {D, V1, k10, k12, k21}));
    OV_TRY(a.nonnegative("the time t", {t}));

    auto partial = OV_TRY(a.add(k10, k12));
    auto s = OV_TRY(a.add(partial, k21));
    auto s2 = OV_TRY(a.mul(s, s));
    auto four_k10 = OV_TRY(a.mul(a.f(4.0), k10));
    auto prod = OV_TRY(a.mul(four_k10, k21));
    // Example: k10=0.2, k12=0.1, k21=0.2 give s=0.5 and disc = 0.25 - 0.16 = 0.09. The root is
    // then 0.3, so alpha=0.4 and beta = 0.04/0.4 = 0.1.
    auto disc = OV_TRY(a.sub(s2, prod));
    // A discriminant that rounding made negative counts as zero; max keeps 0.0 on a tie.
    auto disc_pos = OV_TRY(a.max(a.f(0.0), disc));
    auto root = OV_TRY(a.fn(MathFn::Sqrt, disc_pos));
    auto top = OV_TRY(a.add(s, root));
    auto alpha = OV_TRY(a.div(top, a.f(2.0)));
    auto k10_k21 = OV_TRY(a.mul(k10, k21));
    auto beta = OV_TRY(a.div(k10_k21, alpha));

    // A and B below both divide by alpha - beta. That difference must therefore exceed 1e-9 alpha,
    // or the model is refused as degenerate.
    auto tol = OV_TRY(a.mul(a.f(1e-09), alpha));
    auto spread = OV_TRY(a.sub(alpha, beta));
    const bool apart = OV_TRY(a.lt(tol, spread));
    OV_TRY(a.require(apart, MSG_DEGENERATE));

    // The formulas are A = C0 (alpha - k21)/(alpha - beta) and B = C0 (k21 - beta)/(alpha - beta),
    // so A + B = C0. With D=V1=1 and the example above, A≈0.667 and B≈0.333.
    auto C0 = OV_TRY(a.div(D, V1));
    auto fast = OV_TRY(a.sub(alpha, k21));
    auto a_num = OV_TRY(a.mul(C0, fast));
    auto a_den = OV_TRY(a.sub(alpha, beta));
    auto A_ = OV_TRY(a.div(a_num, a_den));
    auto slow = OV_TRY(a.sub(k21, beta));
    auto b_num = OV_TRY(a.mul(C0, slow));
    auto b_den = OV_TRY(a.sub(alpha, beta));
    auto B = OV_TRY(a.div(b_num, b_den));

    // The two terms of the curve A e^(-alpha t) + B e^(-beta t) are scaled separately and then
    // added.
    auto e_alpha = OV_TRY(decay(a, alpha, t));
    auto term_a = OV_TRY(a.mul(A_, e_alpha));
    auto e_beta = OV_TRY(decay(a, beta, t));
    auto term_b = OV_TRY(a.mul(B, e_beta));
    auto C = OV_TRY(a.add(term_a, term_b));
    return std::array{alpha, beta, A_, B, C};
  }
};

}  // namespace

// The argument order D, A, alpha, B, beta pairs each coefficient with its own exponent.
PyResult bmed_pk_two_compartment_micro_constants(const PyValue& D, const PyValue& A, const PyValue& alpha,
                                                 const PyValue& B, const PyValue& beta) {
  return compute<MicroConstants>(D, A, alpha, B, beta);
}

PyResult bmed_pk_two_compartment_bolus(const PyValue& D, const PyValue& V1, const PyValue& k10, const PyValue& k12,
                                       const PyValue& k21, const PyValue& t) {
  return compute<TwoCompartmentBolus>(D, V1, k10, k12, k21, t);
}

}  // namespace bms
