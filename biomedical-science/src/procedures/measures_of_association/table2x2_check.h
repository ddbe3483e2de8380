// The cell check shared by the estimates of one exposure-outcome 2x2 table: the relative risk and
// the odds ratio.
#pragma once

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"

namespace bms {

// Each of the cells a (exposed with the outcome), b (exposed without it), c and d (the same for
// the unexposed) is a whole number of at least 1; otherwise the refusal of the first that is not,
// tested in the order a, b, c, d. The cells are read with whole().
template <class A, class W>
typename A::template Result<void> table2x2_check(A& a, const W& ca, const W& cb, const W& cc, const W& cd) {
  OV_TRY(a.whole_at_least("a", ca, 1));
  OV_TRY(a.whole_at_least("b", cb, 1));
  OV_TRY(a.whole_at_least("c", cc, 1));
  OV_TRY(a.whole_at_least("d", cd, 1));
  return {};
}

// The same on runtime values: None when the cells pass.
PyResult _table2x2_check(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d);

}  // namespace bms
