// The pieces shared by every procedure with a Bateman-form curve: the check that two first-order
// rate constants are positive and apart, and the steady-state curve under repeated oral doses.
#pragma once

#include <string_view>
#include <utility>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"

namespace bms {

inline constexpr std::string_view MSG_EQUAL_RATES =
    "ka equals k: the Bateman form does not apply (ka = k is not covered)";

// Passes when ka and k are positive finite numbers with |ka - k| > 1e-06 max(ka, k); otherwise a
// refusal. The messages always call the pair ka and k, whichever constants the caller passes.
template <class A, class N>
auto bateman_check(A& a, const N& ka, const N& k) -> decltype(a.require(true, MSG_EQUAL_RATES)) {
  OV_TRY(a.positive("the rate constants ka and k", {ka, k}));
  auto diff = OV_TRY(a.sub(ka, k));
  auto gap = OV_TRY(a.abs(diff));
  auto larger = OV_TRY(a.max(ka, k));
  auto tol = OV_TRY(a.mul(a.f(1e-06), larger));
  const bool apart = OV_TRY(a.lt(tol, gap));
  return a.require(apart, MSG_EQUAL_RATES);
}

// The peak time ln(ka / k) / (ka - k) of a Bateman curve. A ratio that underflowed to zero makes
// log refuse with "math domain error".
template <class A, class N>
typename A::template Result<typename A::Num> bateman_peak_time(A& a, const N& ka, const N& k) {
  auto r = OV_TRY(a.div(ka, k));
  auto L = OV_TRY(a.fn(MathFn::Log, r));
  auto d = OV_TRY(a.sub(ka, k));
  return a.div(L, d);
}

// The Bateman curve of a dose whose initial concentration is b, at a time t: the factor
// q = b ka / (ka - k) and q (exp(-k t) - exp(-ka t)).
template <class A, class N>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> bateman_curve(A& a, const N& b, const N& ka,
                                                                                       const N& k, const N& t) {
  auto p = OV_TRY(a.mul(b, ka));
  auto d = OV_TRY(a.sub(ka, k));
  auto q = OV_TRY(a.div(p, d));
  auto e_k = OV_TRY(decay(a, k, t));
  auto e_ka = OV_TRY(decay(a, ka, t));
  auto gap = OV_TRY(a.sub(e_k, e_ka));
  auto c = OV_TRY(a.mul(q, gap));
  return std::pair{q, c};
}

// q (exp(-k t)/rk - exp(-ka t)/ra), the concentration a time t after a dose at the steady state
// of repeated oral doses, with rk = 1 - exp(-k tau) and ra = 1 - exp(-ka tau).
template <class A, class N, class T>
typename A::template Result<typename A::Num> oral_ss_at(A& a, const N& q, const N& k, const N& rk, const N& ka,
                                                        const N& ra, const T& t) {
  auto ek = OV_TRY(decay(a, k, t));
  auto term_k = OV_TRY(a.div(ek, rk));
  auto eka = OV_TRY(decay(a, ka, t));
  auto term_ka = OV_TRY(a.div(eka, ra));
  auto diff = OV_TRY(a.sub(term_k, term_ka));
  return a.mul(q, diff);
}

// None when ka and k pass bateman_check; otherwise its refusal.
PyResult _bateman_check(const PyValue& ka, const PyValue& k);

// The function value t -> oral_ss_at(q, k, rk, ka, ra, t). It keeps the five values and changes
// none of them, so it can be called any number of times; arguments after the first are ignored,
// and without one t is None and the first product fails with the runtime's error.
PyValue oral_ss_curve(PyValue q, PyValue k, PyValue rk, PyValue ka, PyValue ra);

}  // namespace bms
