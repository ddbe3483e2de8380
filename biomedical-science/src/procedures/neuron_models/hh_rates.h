// The six voltage-dependent rates of the Hodgkin-Huxley model (1952 squid axon, modern
// convention with rest near -65 mV), shared by every Hodgkin-Huxley procedure.
#pragma once

#include <array>
#include <utility>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"
#include "bms/procedures/neuron_models/neuron_constants.h"

namespace bms {

// The six rates in 1/ms at one potential.
template <class A>
struct HhRates {
  typename A::Num alpha_m, beta_m, alpha_h, beta_h, alpha_n, beta_n;
};

namespace hh_detail {

// factor * exp((-(v + shift)) / scale); this and scaled_g are inline, so that on doubles their
// constants fold into the rate that calls them.
template <class A>
inline typename A::template Result<typename A::Num> scaled_exp(A& a, const typename A::Num& v, double factor,
                                                               double shift, double scale) {
  auto s = OV_TRY(a.add(v, a.f(shift)));
  auto n = OV_TRY(a.neg(s));
  auto x = OV_TRY(a.div(n, a.f(scale)));
  auto e = OV_TRY(a.fn(MathFn::Exp, x));
  return a.mul(a.f(factor), e);
}

// factor * g((v + shift) / scale)
template <class A>
inline typename A::template Result<typename A::Num> scaled_g(A& a, const typename A::Num& v, double factor,
                                                             double shift, double scale) {
  auto s = OV_TRY(a.add(v, a.f(shift)));
  auto u = OV_TRY(a.div(s, a.f(scale)));
  auto g = OV_TRY(ghk_g(a, u));
  return a.mul(a.f(factor), g);
}

// A potential above which no rate fails: the first failure, the Overflow of beta_h's
// exponential, comes below -7132 mV.
inline constexpr double SAFE_RATES_MV = -1000.0;

}  // namespace hh_detail

// alpha_n and beta_n at the potential v in mV. This and hh_mh_rates are always inlined, so that
// the rates stay in registers and, on doubles, their constants fold as in one function.
template <class A>
[[gnu::always_inline]] inline typename A::template Result<std::pair<typename A::Num, typename A::Num>> hh_n_pair(
    A& a, const typename A::Num& v) {
  using namespace hh_detail;
  auto alpha_n = OV_TRY(scaled_g(a, v, 0.1, 55.0, 10.0));
  auto beta_n = OV_TRY(scaled_exp(a, v, 0.125, 65.0, 80.0));
  return std::pair{alpha_n, beta_n};
}

// alpha_m, beta_m, alpha_h and beta_h at the potential v in mV, in that order.
template <class A>
[[gnu::always_inline]] inline typename A::template Result<std::array<typename A::Num, 4>> hh_mh_rates(
    A& a, const typename A::Num& v) {
  using namespace hh_detail;
  auto alpha_m = OV_TRY(scaled_g(a, v, 1.0, 40.0, 10.0));
  auto beta_m = OV_TRY(scaled_exp(a, v, 4.0, 65.0, 18.0));
  auto alpha_h = OV_TRY(scaled_exp(a, v, 0.07, 65.0, 20.0));
  auto s = OV_TRY(a.add(v, a.f(35.0)));
  auto n = OV_TRY(a.neg(s));
  auto x = OV_TRY(a.div(n, a.f(10.0)));
  auto e = OV_TRY(a.fn(MathFn::Exp, x));
  auto d = OV_TRY(a.add(a.f(1.0), e));
  auto beta_h = OV_TRY(a.div(a.f(1.0), d));
  return std::array{alpha_m, beta_m, alpha_h, beta_h};
}

// The rates at the potential v in mV. No checks: errors of the operations (Overflow below about
// -7 V) pass through unchanged. The n pair is computed first.
template <class A>
typename A::template Result<HhRates<A>> hh_rates(A& a, const typename A::Num& v) {
  auto n = OV_TRY(hh_n_pair(a, v));
  auto mh = OV_TRY(hh_mh_rates(a, v));
  return HhRates<A>{mh[0], mh[1], mh[2], mh[3], n.first, n.second};
}

// The n pair of hh_rates, with the work of the other four rates, which the runtime computes too
// but nothing here reads. Above -1000 mV none of them can fail, and their steps hang on no math
// function's value (g tests its argument for zero before its exponential).
template <class A>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> hh_n_rates(A& a, const typename A::Num& v) {
  auto n = OV_TRY(hh_n_pair(a, v));
  OV_TRY(a.unused(v, hh_detail::SAFE_RATES_MV, [](auto& b, const auto& x) { return hh_mh_rates(b, x); }));
  return n;
}

// The steady state alpha / (alpha + beta) of one rate pair, the sum formed first.
template <class A>
typename A::template Result<typename A::Num> hh_gate_steady(A& a, const typename A::Num& alpha,
                                                            const typename A::Num& beta) {
  auto sum = OV_TRY(a.add(alpha, beta));
  return a.div(alpha, sum);
}

// ((alpha_m, beta_m), (alpha_h, beta_h), (alpha_n, beta_n)) at v on runtime values.
PyResult _hh_rates(const PyValue& v);

// hh_gate_steady of a pair of runtime values, unpacked as a tuple unpacking takes it.
PyResult hh_gate_steady(const PyValue& pair);

}  // namespace bms
