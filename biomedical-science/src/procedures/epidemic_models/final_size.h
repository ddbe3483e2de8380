// The final-size relation of a closed SIR-type epidemic and its solver, shared by the SIR and
// SEIR final sizes. The relation is strictly decreasing below 1/R0 and positive at the lower end,
// so the bracket always holds the one root the epidemic ends at.
#pragma once

#include "bms/procedures/arith.h"

namespace bms {

// The relation f(x) = ln(s0 / x) - R0 ((s0 + i) - x) at x.
template <class A>
typename A::template Result<typename A::Num> final_size_relation_at(A& a, const typename A::Num& s0,
                                                                    const typename A::Num& R0, const typename A::Num& i,
                                                                    const typename A::Num& x) {
  auto ratio = OV_TRY(a.div(s0, x));
  auto log = OV_TRY(a.fn(MathFn::Log, ratio));
  auto total = OV_TRY(a.add(s0, i));
  auto left = OV_TRY(a.sub(total, x));
  auto spread = OV_TRY(a.mul(R0, left));
  return a.sub(log, spread);
}

// The relation as a function value capturing s0, R0 and i, on runtime values.
PyValue final_size_relation(PyValue s0, PyValue R0, PyValue i);

// s_inf, the root of the relation below min(s0, 1/R0), by at most 400 halvings of the bracket
// [0.5 s0 exp(-R0 (s0 + i)), min(s0, 1/R0)]. The first error met is returned unchanged: "no
// root in the interval" when rounding leaves both ends positive, ZeroDivision when the lower end
// underflows to 0 (R0 (s0 + i) of about 745 or more).
template <class A>
typename A::template Result<typename A::Num> final_size(A& a, const typename A::Num& R0, const typename A::Num& s0,
                                                        const typename A::Num& i) {
  const auto relation = [&](const typename A::Num& x) { return final_size_relation_at(a, s0, R0, i, x); };

  auto half_s0 = OV_TRY(a.mul(a.f(0.5), s0));
  auto neg_r0 = OV_TRY(a.neg(R0));
  auto total = OV_TRY(a.add(s0, i));
  auto exponent = OV_TRY(a.mul(neg_r0, total));
  auto decay = OV_TRY(a.fn(MathFn::Exp, exponent));
  auto lo = OV_TRY(a.mul(half_s0, decay));

  auto inverse = OV_TRY(a.div(a.f(1.0), R0));
  // On a tie min keeps s0, the first of the two.
  auto hi = OV_TRY(a.min(s0, inverse));

  return bisect(a, relation, lo, hi, BISECT_DEFAULT_STEPS);
}

// final_size on runtime values.
PyResult _final_size(const PyValue& R0, const PyValue& s0, const PyValue& i);

}  // namespace bms
