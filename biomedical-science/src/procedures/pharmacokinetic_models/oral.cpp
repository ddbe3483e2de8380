// Oral dosing in the Bateman form. Every formula divides by ka - k, so the rate constants pass the
// Bateman check first; ka < k (flip-flop kinetics) is fine, since the logarithm and the
// difference in the peak time then change sign together.
#include "bms/procedures/pharmacokinetic_models/oral.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/bateman.h"
#include "bms/procedures/pharmacokinetic_models/exponents.h"

namespace bms {

namespace {

// The refusal for a steady-state peak time outside (0, tau). WHAT_F names F in both fraction
// checks.
constexpr std::string_view MSG_PEAK_OUTSIDE = "the steady-state peak does not fall inside the dosing interval";
constexpr std::string_view WHAT_F = "the bioavailability F";

// The checks both single-dose procedures open with.
template <class A, class N>
inline auto single_dose_checks(A& a, const N& F, const N& D, const N& V, const N& ka, const N& k)
    -> decltype(bateman_check(a, ka, k)) {
  // F is checked first, then D and V, then the rate constants, so the refusal names the first
  // failing input in that order.
  OV_TRY(a.fraction(WHAT_F, F, true, false));
  OV_TRY(a.positive("the dose D and the volume V", {D, V}));
  return bateman_check(a, ka, k);
}

// At the peak, ka e^(-ka t) = k e^(-k t), which collapses the Bateman curve to C_max = (F D / V)
// e^(-k t_max), so only the decaying term is evaluated.
struct OralPeak {
  static constexpr std::array KEYS = {std::string_view("t_max"), std::string_view("C_max")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& F_arg, const PyValue& D_arg, const PyValue& V_arg,
                            const PyValue& ka_arg, const PyValue& k_arg) {
    auto F = OV_TRY(a.num(F_arg));
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto ka = OV_TRY(a.num(ka_arg));
    auto k = OV_TRY(a.num(k_arg));
    OV_TRY(single_dose_checks(a, F, D, V, ka, k));
    auto t_max = OV_TRY(bateman_peak_time(a, ka, k));
    auto fd = OV_TRY(a.mul(F, D));
    auto b = OV_TRY(a.div(fd, V));
    auto x = OV_TRY(decay(a, k, t_max));
    auto C_max = OV_TRY(a.mul(b, x));
    return std::array{t_max, C_max};
  }
};

// C and q both come from bateman_curve on b = F D / V; q also scales the area formed below.
struct OralConcentration {
  static constexpr std::array KEYS = {std::string_view("C"), std::string_view("AUC_0_t")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& F_arg, const PyValue& D_arg, const PyValue& V_arg,
                            const PyValue& ka_arg, const PyValue& k_arg, const PyValue& t_arg) {
    auto F = OV_TRY(a.num(F_arg));
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto ka = OV_TRY(a.num(ka_arg));
    auto k = OV_TRY(a.num(k_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(single_dose_checks(a, F, D, V, ka, k));
    OV_TRY(a.nonnegative("the time t", {t}));
    auto fd = OV_TRY(a.mul(F, D));
    auto b = OV_TRY(a.div(fd, V));
    const auto [q, C] = OV_TRY(bateman_curve(a, b, ka, k, t));

    // AUC_0_t is q times the integral of e^(-k s) - e^(-ka s) from 0 to t: A1 = (1 - e^(-k t)) / k
    // and A2 = -(1 - e^(-ka t)) / ka, both taken through expm1. At t = 0 both vanish and the area
    // is 0.
    auto m1 = OV_TRY(decay_m1(a, k, t));
    auto s1 = OV_TRY(a.neg(m1));
    auto A1 = OV_TRY(a.div(s1, k));
    auto s2 = OV_TRY(decay_m1(a, ka, t));
    auto A2 = OV_TRY(a.div(s2, ka));
    auto areas = OV_TRY(a.add(A1, A2));
    auto auc = OV_TRY(a.mul(q, areas));
    return std::array{C, auc};
  }
};

struct SteadyStateOral {
  static constexpr std::array KEYS = {std::string_view("C_max_ss"), std::string_view("t_max_ss"),
                                      std::string_view("C_min_ss")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& F_arg, const PyValue& D_arg, const PyValue& V_arg,
                            const PyValue& ka_arg, const PyValue& k_arg, const PyValue& tau_arg) {
    auto F = OV_TRY(a.num(F_arg));
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto ka = OV_TRY(a.num(ka_arg));
    auto k = OV_TRY(a.num(k_arg));
    auto tau = OV_TRY(a.num(tau_arg));
    // These are the single-dose checks with tau added to the positive inputs, run in the same
    // order.
    OV_TRY(a.fraction(WHAT_F, F, true, false));
    OV_TRY(a.positive("the dose D, the volume V and the interval tau", {D, V, tau}));
    OV_TRY(bateman_check(a, ka, k));

    // rk = 1 - e^(-k tau) and ra = 1 - e^(-ka tau), taken as negated expm1, are the accumulation
    // denominators of the two exponentials.
    auto em1_k = OV_TRY(decay_m1(a, k, tau));
    auto rk = OV_TRY(a.neg(em1_k));
    auto em1_ka = OV_TRY(decay_m1(a, ka, tau));
    auto ra = OV_TRY(a.neg(em1_ka));

    auto fd = OV_TRY(a.mul(F, D));
    auto p = OV_TRY(a.mul(fd, ka));
    auto d = OV_TRY(a.sub(ka, k));
    auto w = OV_TRY(a.mul(V, d));
    // q = F D ka / (V (ka - k)).
    auto q = OV_TRY(a.div(p, w));

    // Peak where k exp(-k t)/rk = ka exp(-ka t)/ra.
    auto n = OV_TRY(a.mul(ka, rk));
    auto m = OV_TRY(a.mul(k, ra));
    auto r = OV_TRY(a.div(n, m));
    auto L = OV_TRY(a.fn(MathFn::Log, r));
    auto d2 = OV_TRY(a.sub(ka, k));
    // t_max = ln(ka rk / (k ra)) / (ka - k). Example: ka = 2, k = 1, tau = ln 2 give rk = 0.5, ra
    // = 0.75, r = 4/3 and t_max = ln(4/3) ≈ 0.288, which lies inside (0, tau ≈ 0.693).
    auto t_max = OV_TRY(a.div(L, d2));

    // Rounding at the extremes of the double range (or a NaN) can put the peak outside (0, tau).
    bool inside = OV_TRY(a.lt(a.i(0), t_max));
    // Both bounds are strict, so a peak exactly at 0 or at tau is refused.
    if (inside) inside = OV_TRY(a.lt(t_max, tau));
    OV_TRY(a.require(inside, MSG_PEAK_OUTSIDE));

    // The same oral_ss_at gives the peak at t_max and the trough at tau, the end of the interval,
    // from q, k, rk, ka and ra.
    auto C_max = OV_TRY(oral_ss_at(a, q, k, rk, ka, ra, t_max));
    auto C_min = OV_TRY(oral_ss_at(a, q, k, rk, ka, ra, tau));
    return std::array{C_max, t_max, C_min};
  }
};

}  // namespace

// Entries forward their inputs to compute with the matching procedure type, in parameter order.
PyResult bmed_pk_oral_peak(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka, const PyValue& k) {
  return compute<OralPeak>(F, D, V, ka, k);
}

PyResult bmed_pk_oral_concentration(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                                    const PyValue& k, const PyValue& t) {
  return compute<OralConcentration>(F, D, V, ka, k, t);
}

PyResult bmed_pk_steady_state_oral(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                                   const PyValue& k, const PyValue& tau) {
  return compute<SteadyStateOral>(F, D, V, ka, k, tau);
}

}  // namespace bms
