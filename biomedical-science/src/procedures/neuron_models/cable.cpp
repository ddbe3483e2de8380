// The steady-state cable equation. The hyperbolic ratios are written with exponentials of
// non-positive arguments only (e^(-x/lambda), e^(-(2L - x)/lambda), e^(-2L/lambda)), so a long
// cable cannot overflow and tends smoothly to the semi-infinite answer.
#include "bms/procedures/neuron_models/cable.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/neuron_constants.h"

namespace bms {

namespace {

// Shown when one_of reports a negative index, that is, when end matches none of the three texts in
// ENDS.
constexpr std::string_view MSG_END = "end is sealed, killed or infinite";
constexpr std::string_view MSG_INFINITE_HAS_L = "an infinite cable has no length L";
constexpr std::string_view MSG_FINITE_NEEDS_L = "a finite cable needs its length L";
constexpr std::string_view MSG_X_ON_CABLE = "x must lie on the cable (x <= L)";
constexpr double PI = 3.141592653589793;

// one_of returns an index into ENDS. SEALED and INFINITE name indices 0 and 2; index 1, killed, is
// the case left over once both have been tested.
constexpr std::array ENDS = {std::string_view("sealed"), std::string_view("killed"), std::string_view("infinite")};
constexpr int64_t SEALED = 0;
constexpr int64_t INFINITE = 2;

// (x * y) / z
template <class A>
typename A::template Result<typename A::Num> times_over(A& a, const typename A::Num& x, const typename A::Num& y,
                                                        const typename A::Num& z) {
  // Multiplies first and divides once, so each output is the one chain (x*y)/z. For example, V0 =
  // 2, a sum of 1.5 and a denominator of 1.25 give 3.0 / 1.25 = 2.4.
  auto p = OV_TRY(a.mul(x, y));
  return a.div(p, z);
}

struct CableSteadyState {
  static constexpr std::array KEYS = {std::string_view("V_x"), std::string_view("R_in")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& Rm_arg, const PyValue& Ri_arg, const PyValue& d_arg,
                            const PyValue& x_arg, const PyValue& V0_arg, const PyValue& end_arg, const PyValue& L_arg) {
    auto Rm = OV_TRY(a.num(Rm_arg));
    auto Ri = OV_TRY(a.num(Ri_arg));
    auto d = OV_TRY(a.num(d_arg));
    auto x = OV_TRY(a.num(x_arg));
    auto V0 = OV_TRY(a.num(V0_arg));
    // Refusals come in a fixed order: Rm, Ri and d, then x, then V0, and only then the end text. A
    // bad value is therefore reported before a bad end.
    OV_TRY(a.positive("Rm, Ri and d", {Rm, Ri, d}));
    OV_TRY(a.nonnegative("the position x", {x}));
    OV_TRY(a.finite("V0", {V0}));
    const int64_t end = OV_TRY(a.one_of(end_arg, ENDS));
    OV_TRY(a.require(end >= 0, MSG_END));

    // lambda = sqrt(Rm d / (4 Ri)). For example, Rm = 1, d = 4e-6 and Ri = 1 give lambda_sq = 1e-6
    // and lambda = 1e-3 m.
    auto rm_d = OV_TRY(a.mul(Rm, d));
    auto four_ri = OV_TRY(a.mul(a.f(4.0), Ri));
    auto lambda_sq = OV_TRY(a.div(rm_d, four_ri));
    auto lambda = OV_TRY(a.fn(MathFn::Sqrt, lambda_sq));
    auto four_ri_again = OV_TRY(a.mul(a.f(4.0), Ri));
    // r_axial = 4 Ri / (pi d d) is the axial resistance per length, with d multiplied twice rather
    // than squared. r_inf = r_axial * lambda is the input resistance of a semi-infinite cable.
    auto pi_d = OV_TRY(a.mul(a.f(PI), d));
    auto area = OV_TRY(a.mul(pi_d, d));
    auto r_axial = OV_TRY(a.div(four_ri_again, area));
    auto r_inf = OV_TRY(a.mul(r_axial, lambda));

    // An infinite cable must come with L as None. Its R_in is r_inf itself, and V_x needs only the
    // one decaying factor.
    if (end == INFINITE) {
      OV_TRY(a.require(L_arg.is_none(), MSG_INFINITE_HAS_L));
      auto e = OV_TRY(decay_over(a, x, lambda));
      auto v_x = OV_TRY(a.mul(V0, e));
      return std::array{v_x, r_inf};
    }

    // A finite cable needs L. L must be positive and x must not pass it, so both exponents given
    // to decay_over are non-negative.
    OV_TRY(a.require(!L_arg.is_none(), MSG_FINITE_NEEDS_L));
    auto L = OV_TRY(a.num(L_arg));
    OV_TRY(a.positive("the length L", {L}));
    const bool on_cable = OV_TRY(a.le(x, L));
    OV_TRY(a.require(on_cable, MSG_X_ON_CABLE));

    // q = exp(-2L/lambda) lies in (0, 1], so 1 + q is never zero. For a long cable, L/lambda = 50
    // gives q near 3.7e-44, and R_in is r_inf to the last digit.
    auto ratio = OV_TRY(a.div(L, lambda));
    auto e1 = OV_TRY(decay_over(a, x, lambda));
    auto two_l = OV_TRY(a.mul(a.f(2.0), L));
    auto reflected = OV_TRY(a.sub(two_l, x));
    auto e2 = OV_TRY(decay_over(a, reflected, lambda));
    auto minus_two = OV_TRY(a.neg(a.f(2.0)));
    auto q_arg = OV_TRY(a.mul(minus_two, ratio));
    auto q = OV_TRY(a.fn(MathFn::Exp, q_arg));

    // A cable so short that q rounds to 1 divides by zero: ZeroDivision, not a refusal.
    if (end == SEALED) {
      // Sealed: V0 (e1 + e2)/(1 + q) equals V0 cosh((L - x)/lambda)/cosh(L/lambda), after the top
      // and bottom are multiplied by e^(-L/lambda). R_in = r_inf (1 + q)/(1 - q) is r_inf
      // coth(L/lambda).
      auto sum = OV_TRY(a.add(e1, e2));
      auto den = OV_TRY(a.add(a.f(1.0), q));
      auto v_x = OV_TRY(times_over(a, V0, sum, den));
      auto num = OV_TRY(a.add(a.f(1.0), q));
      auto den2 = OV_TRY(a.sub(a.f(1.0), q));
      auto r_in = OV_TRY(times_over(a, r_inf, num, den2));
      return std::array{v_x, r_in};
    }
    // Killed: the sinh ratio, written the same way, with R_in = r_inf tanh(L/lambda). At x = L, 2L
    // - L is exactly L, so e1 and e2 are equal and V_x comes out zero.
    auto diff = OV_TRY(a.sub(e1, e2));
    auto den = OV_TRY(a.sub(a.f(1.0), q));
    auto v_x = OV_TRY(times_over(a, V0, diff, den));
    auto num = OV_TRY(a.sub(a.f(1.0), q));
    auto den2 = OV_TRY(a.add(a.f(1.0), q));
    auto r_in = OV_TRY(times_over(a, r_inf, num, den2));
    return std::array{v_x, r_in};
  }
};

}  // namespace

PyResult bmed_cable_steady_state(const PyValue& Rm, const PyValue& Ri, const PyValue& d, const PyValue& x,
                                 const PyValue& V0, const PyValue& end, const PyValue& L) {
  return compute<CableSteadyState>(Rm, Ri, d, x, V0, end, L);
}

}  // namespace bms
