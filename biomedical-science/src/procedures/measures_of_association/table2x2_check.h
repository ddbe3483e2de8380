// The cell check shared by the estimates of one exposure-outcome 2x2 table: the relative risk and
// the odds ratio.
#pragma once

#include <type_traits>
#include <utility>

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

// A table's cells, read with whole() and checked, and its confidence level's normal quantile.
template <class A>
struct Table2x2 {
  using Cell = std::remove_cvref_t<decltype(*std::declval<A&>().whole(std::declval<const PyValue&>()))>;
  Cell a, b, c, d;
  typename A::Num z;
};

template <class A>
typename A::template Result<Table2x2<A>> table2x2_level(A& a, const PyValue& a_arg, const PyValue& b_arg,
                                                        const PyValue& c_arg, const PyValue& d_arg,
                                                        const PyValue& level_arg) {
  auto ca = OV_TRY(a.whole(a_arg));
  auto cb = OV_TRY(a.whole(b_arg));
  auto cc = OV_TRY(a.whole(c_arg));
  auto cd = OV_TRY(a.whole(d_arg));
  auto level = OV_TRY(a.num(level_arg));
  OV_TRY(table2x2_check(a, ca, cb, cc, cd));
  auto z = OV_TRY(a.z_level(level));
  return Table2x2<A>{ca, cb, cc, cd, z};
}

// The same on runtime values: None when the cells pass.
PyResult _table2x2_check(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d);

}  // namespace bms
