// The exponents of first-order decay that the one-compartment formulas share, each formed with
// its negation first, as (-k) * t.
#pragma once

#include "bms/procedures/arith.h"

namespace bms {

// (-rate) * t.
template <class A, class R, class T>
typename A::template Result<typename A::Num> decay_exponent(A& a, const R& rate, const T& t) {
  auto neg = OV_TRY(a.neg(rate));
  return a.mul(neg, t);
}

// expm1((-rate) * t): -(1 - exp(-rate t)) without cancellation.
template <class A, class R, class T>
typename A::template Result<typename A::Num> decay_m1(A& a, const R& rate, const T& t) {
  auto x = OV_TRY(decay_exponent(a, rate, t));
  return a.fn(MathFn::Expm1, x);
}

// 1 - exp((-rate) * t) as -expm1: the rise towards a plateau, full precision early on.
template <class A, class R, class T>
typename A::template Result<typename A::Num> rise(A& a, const R& rate, const T& t) {
  auto x = OV_TRY(decay_exponent(a, rate, t));
  return one_minus_exp(a, x);
}

}  // namespace bms
