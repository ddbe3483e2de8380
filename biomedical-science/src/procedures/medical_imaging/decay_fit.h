// The shared front end of the MRI decay fits: a checked log-linear fit that must fall.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"

namespace bms {

inline constexpr std::string_view MSG_DECAY_POINTS = "give at least two points and one signal per point";
inline constexpr std::string_view MSG_NO_DECAY = "the signal does not decay with ";

// (slope, intercept) of the least-squares line ln y = intercept + slope * t, unrounded, after
// checking that t and y pair up (at least two points) and that the fitted slope is negative;
// `label` names t in the refusal of a signal that does not decay. The positivity of the signals
// and the spread of t are the log-linear fit's own refusals, passed on unchanged.
template <class A>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> decay_fit(A& a, const typename A::List& t,
                                                                                   const typename A::List& y,
                                                                                   std::string_view label) {
  // len(t) == len(y) and, only then, 2 <= len(t).
  auto nt = OV_TRY(a.len(t));
  auto ny = OV_TRY(a.len(y));
  bool paired = a.eq(nt, ny);
  if (paired) paired = OV_TRY(a.le(a.i(2), nt));
  OV_TRY(a.require(paired, MSG_DECAY_POINTS));
  auto line = OV_TRY(loglinear_fit(a, t, y, "the signals"));
  // A zero or NaN slope fails the comparison as well as a rising one.
  const bool falls = OV_TRY(a.lt(line.first, a.i(0)));
  OV_TRY(a.require(falls, [&] { return std::string(MSG_NO_DECAY) + std::string(label); }));
  return line;
}

// The same on runtime values, as the tuple (slope, intercept).
PyResult _decay_fit(const PyValue& t, const PyValue& y, const PyValue& label);

}  // namespace bms
