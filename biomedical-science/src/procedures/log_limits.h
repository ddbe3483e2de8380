// The log-scale confidence limits of a ratio estimate, shared by the ratio measures of association
// and the exponential model's hazard ratio.
#pragma once

#include <utility>

#include "bms/procedures/arith.h"

namespace bms {

// The pair (estimate * exp((-z) * se), estimate * exp(z * se)): the interval
// exp(ln estimate +- z se) formed by scaling the estimate, so that no logarithm is taken. z is
// negated before it multiplies the standard error, and the estimate is the left operand of each
// product.
template <class A>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> log_scale_limits(
    A& a, const typename A::Num& estimate, const typename A::Num& z, const typename A::Num& se) {
  auto neg_z = OV_TRY(a.neg(z));
  auto down = OV_TRY(a.mul(neg_z, se));
  auto down_factor = OV_TRY(a.fn(MathFn::Exp, down));
  auto lower = OV_TRY(a.mul(estimate, down_factor));
  auto up = OV_TRY(a.mul(z, se));
  auto up_factor = OV_TRY(a.fn(MathFn::Exp, up));
  auto upper = OV_TRY(a.mul(estimate, up_factor));
  return std::pair{lower, upper};
}

}  // namespace bms
