// The checks of the initial fractions of the SIR and SEIR models, shared by their final sizes and
// their peaks.
#pragma once

#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

inline constexpr std::string_view MSG_SIR_START_SUM = "s0 + i0 cannot exceed 1";
inline constexpr std::string_view MSG_SEIR_START_SUM = "s0 + e0 + i0 cannot exceed 1";

// The fractions' sum at most 1 + 1e-12: fractions read from percentages may overshoot 1 by
// rounding, and 1e-12 absorbs that.
template <class A>
typename A::template Result<void> start_sum_check(A& a, const typename A::Num& sum, std::string_view message) {
  auto bound = OV_TRY(a.add(a.i(1), a.f(1e-12)));
  const bool within = OV_TRY(a.le(sum, bound));
  OV_TRY(a.require(within, message));
  return {};
}

// s0 in (0, 1], i0 in (0, 1) and s0 + i0 at most 1 + 1e-12.
template <class A>
typename A::template Result<void> sir_start_check(A& a, const typename A::Num& s0, const typename A::Num& i0) {
  OV_TRY(a.fraction("s0", s0, true, false));
  OV_TRY(a.fraction("i0", i0, true, true));
  auto sum = OV_TRY(a.add(s0, i0));
  return start_sum_check(a, sum, MSG_SIR_START_SUM);
}

// s0 in (0, 1], e0 and i0 in [0, 1], some exposed or infectious present (else the refusal
// `nobody_infected`, which each procedure words itself), and s0 + e0 + i0 at most 1 + 1e-12.
template <class A>
typename A::template Result<void> seir_start_check(A& a, const typename A::Num& s0, const typename A::Num& e0,
                                                   const typename A::Num& i0, std::string_view nobody_infected) {
  OV_TRY(a.fraction("s0", s0, true, false));
  OV_TRY(a.fraction("e0", e0, false, false));
  OV_TRY(a.fraction("i0", i0, false, false));
  auto infected = OV_TRY(a.add(e0, i0));
  const bool present = OV_TRY(a.lt(a.i(0), infected));
  OV_TRY(a.require(present, nobody_infected));
  auto se = OV_TRY(a.add(s0, e0));
  auto sum = OV_TRY(a.add(se, i0));
  return start_sum_check(a, sum, MSG_SEIR_START_SUM);
}

}  // namespace bms
