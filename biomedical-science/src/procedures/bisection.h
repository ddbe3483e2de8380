// The shared root finder over the arithmetic: halving a sign-changing bracket until its midpoint
// stops moving.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "bms/procedures/arith.h"
#include "ov/py/convert.h"

namespace bms {

inline constexpr std::string_view MSG_NO_ROOT = "no root in the interval";

// The number of halvings as a machine integer: a count the body gives, or a runtime value
// (_bisect's argument), taken only once the bracket has passed its checks.
template <class A>
typename A::template Result<int64_t> bisect_halvings(A& /*a*/, int64_t n) {
  return n;
}
inline ov::py::Result<int64_t> bisect_halvings(ValueArith& /*a*/, const PyValue& n) { return ov::py::value_to_i64(n); }

// A root of `f` on the bracket [lo, hi] (either order) by at most n halvings; `f(a, x)` is the
// function's value at x on the arithmetic. Both signs are tested afresh at each halving, as
// (0 < fm) == (0 < fa) is written: each test is a counted comparison.
template <class A, class F, class N>
typename A::template Result<typename A::Num> bisect(A& a, const F& f, typename A::Num lo, typename A::Num hi,
                                                    const N& n) {
  const auto zero = a.i(0);
  auto flo = OV_TRY(f(a, lo));
  auto fhi = OV_TRY(f(a, hi));
  if (a.eq(flo, zero)) return lo;
  if (a.eq(fhi, zero)) return hi;
  bool plo = OV_TRY(a.lt(zero, flo));
  const bool phi = OV_TRY(a.lt(zero, fhi));
  OV_TRY(a.require(plo != phi, MSG_NO_ROOT));
  const int64_t k = OV_TRY(bisect_halvings(a, n));
  const auto half = a.f(0.5);
  for (int64_t i = 0; i < k; ++i) {
    auto sum = OV_TRY(a.add(lo, hi));
    auto m = OV_TRY(a.mul(half, sum));
    if (a.eq(m, lo) || a.eq(m, hi)) break;
    auto fm = OV_TRY(f(a, m));
    if (a.eq(fm, zero)) return m;
    const bool pm = OV_TRY(a.lt(zero, fm));
    plo = OV_TRY(a.lt(zero, flo));
    if (pm == plo) {
      lo = std::move(m);
      flo = std::move(fm);
    } else {
      hi = std::move(m);
    }
  }
  auto sum = OV_TRY(a.add(lo, hi));
  return a.mul(half, sum);
}

}  // namespace bms
