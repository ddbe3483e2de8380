// The principal branch of the Lambert W function, solved from the logarithm of its argument so
// that arguments far beyond the range of a double need never be formed: Newton steps on
// w + ln w - L inside a shrinking bracket, falling back to the bracket's geometric mean when a
// step leaves it.
#pragma once

#include <limits>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"

namespace bms {

namespace lambert_w_detail {

inline constexpr double FLOOR = 1e-300;
inline constexpr int STEP_LIMIT = 200;
inline constexpr double STEP_TOLERANCE = 1e-16;
inline constexpr double SCALE_DOWN = 0x1p-512;
inline constexpr double SCALE_UP = 0x1p512;
inline constexpr double INF = std::numeric_limits<double>::infinity();

// sqrt(lo * hi), the product first. Both ends below about 1.5e-162 underflow the product to 0,
// and the logarithm of the next step then ends the solve with "math domain error": the solver's
// lower limit. Ends whose product overflows (roots above about 1.3e154, where L - ln L is already
// the root) are scaled down by 2^-512 each and the root scaled back up; both ends are then
// above 1, so the scalings are exact and the bits are those of an unbounded product (an infinite
// end gives infinity either way).
template <class A, class N>
typename A::template Result<typename A::Num> geometric_mean(A& a, const N& lo, const N& hi) {
  auto product = OV_TRY(a.mul(lo, hi));
  const bool overflowed = a.eq(product, a.f(INF)) || a.eq(product, a.f(-INF));
  if (!overflowed) return a.fn(MathFn::Sqrt, product);
  auto lo_scaled = OV_TRY(a.mul(lo, a.f(SCALE_DOWN)));
  auto hi_scaled = OV_TRY(a.mul(hi, a.f(SCALE_DOWN)));
  auto scaled = OV_TRY(a.mul(lo_scaled, hi_scaled));
  auto root = OV_TRY(a.fn(MathFn::Sqrt, scaled));
  return a.mul(root, a.f(SCALE_UP));
}

}  // namespace lambert_w_detail

// The positive w with w + ln w = L, that is W(e^L). Raises nothing of its own: for L below about
// -373 (a root below about 1.5e-162) the bracket's geometric mean underflows to 0 and the next
// logarithm fails with "math domain error"; a runtime operator's error (the work limit) passes
// through unchanged.
template <class A, class N>
typename A::template Result<typename A::Num> lambert_w(A& a, const N& L) {
  using namespace lambert_w_detail;
  const auto one = a.f(1.0);
  const auto zero = a.i(0);
  const auto tolerance = a.f(STEP_TOLERANCE);

  auto lo = a.f(FLOOR);
  auto hi_base = OV_TRY(a.max(one, L));
  auto hi = OV_TRY(a.add(hi_base, one));

  // Below 1 the exponential stays under e and cannot overflow; from 1 up, L - ln L is the
  // asymptotic start and is already within a few percent of the root.
  auto w = a.f(0.0);
  const bool small = OV_TRY(a.lt(L, a.i(1)));
  if (small) {
    w = OV_TRY(a.fn(MathFn::Exp, L));
  } else {
    auto log_l = OV_TRY(a.fn(MathFn::Log, L));
    w = OV_TRY(a.sub(L, log_l));
  }
  auto raised = OV_TRY(a.max(w, lo));
  w = OV_TRY(a.min(raised, hi));

  for (int step = 0; step < STEP_LIMIT; ++step) {
    auto log_w = OV_TRY(a.fn(MathFn::Log, w));
    auto sum = OV_TRY(a.add(w, log_w));
    auto f = OV_TRY(a.sub(sum, L));
    // A NaN residual compares false and moves the lower end, as an exact root does.
    const bool above = OV_TRY(a.lt(zero, f));
    if (above) {
      hi = w;
    } else {
      lo = w;
    }

    auto inverse = OV_TRY(a.div(one, w));
    auto slope = OV_TRY(a.add(one, inverse));
    auto newton = OV_TRY(a.div(f, slope));
    auto next = OV_TRY(a.sub(w, newton));

    // An end of the bracket counts as outside it, so an exact root is left once and then
    // approached again from above.
    bool inside = OV_TRY(a.lt(lo, next));
    if (inside) inside = OV_TRY(a.lt(next, hi));
    if (!inside) {
      const bool lo_positive = OV_TRY(a.lt(zero, lo));
      if (lo_positive) {
        next = OV_TRY(geometric_mean(a, lo, hi));
      } else {
        next = OV_TRY(a.mul(a.f(0.5), hi));
      }
    }

    auto change = OV_TRY(a.sub(next, w));
    auto distance = OV_TRY(a.abs(change));
    auto limit = OV_TRY(a.mul(tolerance, w));
    const bool converged = OV_TRY(a.le(distance, limit));
    if (converged) return next;
    w = std::move(next);
  }
  return w;
}

// lambert_w on runtime values.
PyResult _lambert_w(const PyValue& L);

}  // namespace bms
