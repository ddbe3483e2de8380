// MRI signal models. Once the inputs pass their checks every exponent is at or below zero, so
// exp stays in [0, 1]; the only failure left is a zero denominator when a ratio TR/T1 (and, for
// the gradient echo, the flip angle) is vanishingly small, which is an internal error.
#include "bms/procedures/medical_imaging/mri_signals.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// Refusal texts for the timing and flip-angle checks.
constexpr std::string_view MSG_TE_TR = "TE must be shorter than TR";
constexpr std::string_view MSG_TI_TR = "TI must be shorter than TR";
constexpr std::string_view MSG_FLIP = "the flip angle must lie between 0 and 90 degrees";
constexpr double PI = 3.141592653589793;

// exp(-x / y), negating before the division.
template <class A, class X, class Y>
typename A::template Result<typename A::Num> exp_of_ratio(A& a, const X& x, const Y& y) {
  // x is negated before the division, so the exponent is -x / y and not -(x / y).
  auto minus = OV_TRY(a.neg(x));
  auto q = OV_TRY(a.div(minus, y));
  return a.fn(MathFn::Exp, q);
}

// The strict ordering short < long as a refusal with `message`.
template <class A, class X>
typename A::template Result<void> require_shorter(A& a, const X& shorter, const X& longer, std::string_view message) {
  // The test is strict, so equal times such as TE == TR are refused.
  const bool ok = OV_TRY(a.lt(shorter, longer));
  OV_TRY(a.require(ok, message));
  return {};
}

// 0 < alpha <= pi/2, the upper bound formed and compared only when the lower one holds.
template <class A, class X>
typename A::template Result<bool> flip_in_range(A& a, const X& alpha) {
  // The bound used is pi/2, so alpha is compared in radians.
  const bool above = OV_TRY(a.lt(a.i(0), alpha));
  if (!above) return false;
  auto half_pi = OV_TRY(a.div(a.f(PI), a.i(2)));
  return a.le(alpha, half_pi);
}

// S = M0 (1 - exp(-TR/T1)) exp(-TE/T2). For example, M0 = 1, TR = 500, T1 = 1000, TE = 20 and T2 =
// 100 give 0.3935 × 0.8187, about 0.322.
struct SpinEcho {
  static constexpr std::array KEYS = {std::string_view("S")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& M0_arg, const PyValue& TR_arg, const PyValue& TE_arg,
                            const PyValue& T1_arg, const PyValue& T2_arg) {
    auto M0 = OV_TRY(a.num(M0_arg));
    auto TR = OV_TRY(a.num(TR_arg));
    auto TE = OV_TRY(a.num(TE_arg));
    auto T1 = OV_TRY(a.num(T1_arg));
    auto T2 = OV_TRY(a.num(T2_arg));
    OV_TRY(a.positive("M0, TR, TE, T1 and T2", {M0, TR, TE, T1, T2}));
    // The positivity check runs first, so only two positive times are ever compared here.
    OV_TRY(require_shorter(a, TE, TR, MSG_TE_TR));
    // 1 - exp(-TR/T1) as -expm1(-TR/T1), which keeps its digits when TR is short against T1.
    auto minus_tr = OV_TRY(a.neg(TR));
    auto q = OV_TRY(a.div(minus_tr, T1));
    auto recovery = OV_TRY(one_minus_exp(a, q));
    auto longitudinal = OV_TRY(a.mul(M0, recovery));
    auto decay = OV_TRY(exp_of_ratio(a, TE, T2));
    auto S = OV_TRY(a.mul(longitudinal, decay));
    return std::array{S};
  }
};

// S = M0 sin(alpha) (1 - E1) / (1 - cos(alpha) E1) exp(-TE/T2star), with E1 = exp(-TR/T1).
struct GradientEcho {
  static constexpr std::array KEYS = {std::string_view("S")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& M0_arg, const PyValue& TR_arg, const PyValue& TE_arg,
                            const PyValue& T1_arg, const PyValue& T2star_arg, const PyValue& alpha_arg) {
    auto M0 = OV_TRY(a.num(M0_arg));
    auto TR = OV_TRY(a.num(TR_arg));
    auto TE = OV_TRY(a.num(TE_arg));
    auto T1 = OV_TRY(a.num(T1_arg));
    auto T2star = OV_TRY(a.num(T2star_arg));
    auto alpha = OV_TRY(a.num(alpha_arg));
    OV_TRY(a.positive("M0, TR, TE, T1 and T2star", {M0, TR, TE, T1, T2star}));
    OV_TRY(require_shorter(a, TE, TR, MSG_TE_TR));
    const bool flip_ok = OV_TRY(flip_in_range(a, alpha));
    // All five positivity checks and the TE < TR check come before the flip test, so the first
    // refusal reported follows that order.
    OV_TRY(a.require(flip_ok, MSG_FLIP));

    const auto one = a.i(1);
    auto E1 = OV_TRY(exp_of_ratio(a, TR, T1));
    auto sin_a = OV_TRY(a.fn(MathFn::Sin, alpha));
    auto m_sin = OV_TRY(a.mul(M0, sin_a));
    // Here 1 - E1 is a plain subtraction, unlike the spin echo's recovery term.
    auto recovery = OV_TRY(a.sub(one, E1));
    auto numerator = OV_TRY(a.mul(m_sin, recovery));
    auto cos_a = OV_TRY(a.fn(MathFn::Cos, alpha));
    auto cos_e1 = OV_TRY(a.mul(cos_a, E1));
    // With E1 in (0, 1) and cos(alpha) in [0, 1) the denominator is positive; at alpha = pi/2 it
    // is exactly 1.
    auto denominator = OV_TRY(a.sub(one, cos_e1));
    auto quotient = OV_TRY(a.div(numerator, denominator));
    auto decay = OV_TRY(exp_of_ratio(a, TE, T2star));
    auto S = OV_TRY(a.mul(quotient, decay));
    return std::array{S};
  }
};

// Mz_ratio = 1 - 2 exp(-TI/T1) + exp(-TR/T1), and TI_null = T1 ln(2 / (1 + exp(-TR/T1))), the TI
// at which Mz_ratio is zero.
struct InversionRecovery {
  static constexpr std::array KEYS = {std::string_view("Mz_ratio"), std::string_view("TI_null")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& T1_arg, const PyValue& TR_arg, const PyValue& TI_arg) {
    auto T1 = OV_TRY(a.num(T1_arg));
    auto TR = OV_TRY(a.num(TR_arg));
    auto TI = OV_TRY(a.num(TI_arg));
    OV_TRY(a.positive("T1, TR and TI", {T1, TR, TI}));
    OV_TRY(require_shorter(a, TI, TR, MSG_TI_TR));

    auto E = OV_TRY(exp_of_ratio(a, TR, T1));
    auto inverted = OV_TRY(exp_of_ratio(a, TI, T1));
    auto twice = OV_TRY(a.mul(a.f(2.0), inverted));
    auto recovered = OV_TRY(a.sub(a.f(1.0), twice));
    // T1 = 1000, TR = 5000 and TI = 500 give 1 - 1.2131 + 0.0067, about -0.206.
    auto mz = OV_TRY(a.add(recovered, E));

    auto base = OV_TRY(a.add(a.f(1.0), E));
    auto ratio = OV_TRY(a.div(a.f(2.0), base));
    auto log_ratio = OV_TRY(a.fn(MathFn::Log, ratio));
    // The same example gives 1000 ln(2 / 1.006738), about 686.4. As TR grows, E tends to 0 and
    // TI_null tends to T1 ln 2.
    auto ti_null = OV_TRY(a.mul(T1, log_ratio));
    return std::array{mz, ti_null};
  }
};

// alpha = acos(exp(-TR/T1)) maximises the spoiled gradient-echo signal. S_rel is that signal over
// M0 without T2star decay and simplifies to sqrt((1 - E1)/(1 + E1)).
struct ErnstAngle {
  static constexpr std::array KEYS = {std::string_view("alpha"), std::string_view("alpha_deg"),
                                      std::string_view("S_rel")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& TR_arg, const PyValue& T1_arg) {
    auto TR = OV_TRY(a.num(TR_arg));
    auto T1 = OV_TRY(a.num(T1_arg));
    OV_TRY(a.positive("TR and T1", {TR, T1}));
    const auto one = a.i(1);
    auto E1 = OV_TRY(exp_of_ratio(a, TR, T1));
    // For TR = T1, E1 = e^-1, about 0.368, which gives alpha about 1.194 rad (68.4 degrees) and
    // S_rel about 0.680.
    auto alpha = OV_TRY(a.fn(MathFn::Acos, E1));
    auto sin_a = OV_TRY(a.fn(MathFn::Sin, alpha));
    auto recovery = OV_TRY(a.sub(one, E1));
    auto numerator = OV_TRY(a.mul(sin_a, recovery));
    auto cos_a = OV_TRY(a.fn(MathFn::Cos, alpha));
    auto e1_cos = OV_TRY(a.mul(E1, cos_a));
    auto denominator = OV_TRY(a.sub(one, e1_cos));
    auto s_rel = OV_TRY(a.div(numerator, denominator));
    auto degrees = OV_TRY(a.fn(MathFn::Degrees, alpha));
    return std::array{alpha, degrees, s_rel};
  }
};

}  // namespace

// Each entry point passes its arguments unchanged to compute with the matching struct.
PyResult bmed_mri_spin_echo_signal(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                   const PyValue& T2) {
  return compute<SpinEcho>(M0, TR, TE, T1, T2);
}

PyResult bmed_mri_spoiled_gradient_echo(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                        const PyValue& T2star, const PyValue& alpha) {
  return compute<GradientEcho>(M0, TR, TE, T1, T2star, alpha);
}

PyResult bmed_mri_inversion_recovery(const PyValue& T1, const PyValue& TR, const PyValue& TI) {
  return compute<InversionRecovery>(T1, TR, TI);
}

PyResult bmed_mri_ernst_angle(const PyValue& TR, const PyValue& T1) { return compute<ErnstAngle>(TR, T1); }

}  // namespace bms
