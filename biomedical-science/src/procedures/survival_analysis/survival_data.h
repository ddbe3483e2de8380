// The survival data every survival procedure shares: the check of times and event indicators,
// the event-time table (time, number at risk, number of events), the constant-hazard rate of one
// group, and the exact one half the Kaplan-Meier median is compared with.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/double_stores.h"
#include "bms/procedures/framework.h"
#include "ov/f64/f64.h"
#include "ov/py/context.h"
#include "ov/pymath/math_module.h"

namespace bms {

inline constexpr std::string_view MSG_SURVIVAL_LENGTH_HEAD = "give one event indicator per time (";
inline constexpr std::string_view MSG_SURVIVAL_TIMES = "times must be finite and >= 0";
inline constexpr std::string_view MSG_SURVIVAL_INDICATORS = "event indicators are 1 (event) or 0 (censored)";
inline constexpr std::string_view MSG_SURVIVAL_NO_EVENT = "at least one event is needed";
inline constexpr std::string_view MSG_SURVIVAL_TIMES_POSITIVE = "times must be positive";

// One group's times as floats and its indicators as ints, once checked.
template <class A>
struct CheckedGroup {
  typename A::List times;
  typename A::Wholes events;
};

// Checks one group's times and indicators over the arithmetic. `label` names the group inside
// the parentheses of the length refusal.
template <class A>
typename A::template Result<CheckedGroup<A>> times_events_check(A& a, const PyValue& times_arg,
                                                                const PyValue& events_arg, std::string_view label) {
  auto times = OV_TRY(a.list(times_arg));
  auto events = OV_TRY(a.list(events_arg));
  auto nt = OV_TRY(a.len(times));
  auto ne = OV_TRY(a.len(events));
  bool sized = a.eq(nt, ne);
  if (sized) sized = OV_TRY(a.le(a.i(1), nt));
  OV_TRY(a.require(sized, [&] { return std::string(MSG_SURVIVAL_LENGTH_HEAD) + std::string(label) + ")"; }));

  const auto ts = OV_TRY(a.items(times));
  const auto es = OV_TRY(a.items(events));
  for (const auto& t : ts) {
    // isfinite(t) and then, for a finite t, 0 <= t.
    bool ok = OV_TRY(a.is_finite(t));
    if (ok) ok = OV_TRY(a.le(a.i(0), t));
    OV_TRY(a.require(ok, MSG_SURVIVAL_TIMES));
  }
  for (const auto& e : es) {
    const bool member = OV_TRY(a.among(e, {0, 1}));
    OV_TRY(a.require(member, MSG_SURVIVAL_INDICATORS));
  }
  auto ft = OV_TRY(a.floats(ts));
  auto ie = OV_TRY(a.ints(es));
  return CheckedGroup<A>{std::move(ft), std::move(ie)};
}

// The tuple (times as floats, indicators as ints) of the check above on runtime values.
PyResult _times_events_check(const PyValue& times, const PyValue& events, std::string_view label);

// The two lists of a checked tuple, as `times, events = _times_events_check(...)` unpacks them.
ov::py::Result<std::pair<PyValue, PyValue>> unpack_checked(const PyValue& checked);

// The list of (u, n, d) tuples, one per distinct event time u in ascending order: n subjects with
// a time of at least u (a censoring at u counts as at risk), d events at exactly u. Takes the
// lists _times_events_check returned; data without events give an empty list.
PyResult _km_table(const PyValue& times, const PyValue& events);

// One row of the table, read back as (u, n, d) with n and d as machine integers for the callers
// that need them as counts; u, n and d stay runtime values too.
struct KmRow {
  PyValue u, n, d;
};
ov::py::Result<std::vector<KmRow>> km_rows(const PyValue& table);

// The maximum-likelihood hazard of an exponential model over the arithmetic: events / fsum(times),
// as a float, of a checked group's lists.
template <class A>
typename A::template Result<typename A::Num> exp_hazard(A& a, const typename A::List& times,
                                                        const typename A::Wholes& events) {
  auto d = OV_TRY(a.sum(events));
  const bool some = OV_TRY(a.le(a.i(1), d));
  OV_TRY(a.require(some, MSG_SURVIVAL_NO_EVENT));

  // Every comparison is made before their conjunction is tested.
  const auto ts = OV_TRY(a.items(times));
  bool all_positive = true;
  for (const auto& t : ts) {
    const bool pos = OV_TRY(a.lt(a.i(0), t));
    all_positive = all_positive && pos;
  }
  OV_TRY(a.require(all_positive, MSG_SURVIVAL_TIMES_POSITIVE));

  auto events_again = OV_TRY(a.sum(events));
  auto total = OV_TRY(a.fsum(times));
  return a.div(events_again, total);
}

// The same on runtime values.
PyResult _exp_hazard(const PyValue& times, const PyValue& events);

// A new exact Fraction 1/2 at every call.
PyResult half_fraction_init();

// ---------------------------------------------------------------------------------------------
// The same data on machine numbers, for the binary64 algorithms of the survival procedures. They
// are not a second copy of the procedures' operations but another algorithm: they count at-risk
// subjects and events from the sorted times (and the Kaplan-Meier product stays exact) where the
// runtime's compares each event time with every subject, so they are kept as algorithms of their
// own, each held against the runtime's by its differential tests (doubles_survival_test).

// One group as _times_events_check passes it: the times as binary64 numbers (finite, >= 0) and the
// indicators as 0 or 1. The check's work is 1 + size() steps (1 <= len(times), then 0 <= t for
// each time).
struct F64Group {
  std::vector<double> t;
  std::vector<uint8_t> e;
  size_t events = 0;  // the number of indicators that are 1

  size_t size() const { return t.size(); }
  uint64_t check_steps() const { return 1 + t.size(); }
};

// The group when the double arithmetic may run, the times are a list of finite floats >= 0 and the
// indicators a list of the same length (at least 1, at most `max_items`) of the ints or floats
// 0 and 1; nothing otherwise, where the general check decides (and words any refusal).
std::optional<F64Group> f64_group(const PyValue& times, const PyValue& events, size_t max_items);

// The distinct event times of the groups, ascending (0.0 and -0.0 one time).
std::vector<double> f64_event_times(std::initializer_list<const F64Group*> groups);

// A group's counts at the event times `us` (ascending, distinct): at_risk[k] the times u <= t,
// events[k] the events at exactly u. `steps` is the work of the row's sums in _km_table and the
// log-rank loop: size() comparisons, then the two sums of ones.
struct F64Counts {
  std::vector<size_t> at_risk, events;
  uint64_t steps = 0;
};
F64Counts f64_counts(const std::vector<double>& us, const F64Group& g);

// The numbers of arguments that are all floats (not ints, not bools), when the double arithmetic
// may run; nothing otherwise. Their finiteness is the caller's to test, as its checks word it.
template <class... V>
std::optional<std::array<double, sizeof...(V)>> float_args(const V&... v) {
  if (!t_double_arith || !(v.is(ov::py::Tag::Float) && ...)) return std::nullopt;
  return std::array<double, sizeof...(V)>{v.as_float()...};
}

// Binary64 arithmetic standing for the runtime operations on floats, for the survival algorithms
// above: each operation tallies the work steps its runtime operation counts (one for + - * / <
// and a power, none for the math functions), gives the bits the runtime gives, and clears `ok`
// where the runtime operation would fail instead (a zero divisor, a math domain error, a power
// that overflows). An algorithm built on it runs to the end, then counts `steps` at once with
// take_work_steps, and the procedure runs on runtime values when `ok` is false or the budget does
// not hold the steps.
struct CountedF64 {
  uint64_t steps = 0;
  bool ok = true;

  double add(double a, double b) {
    ++steps;
    return a + b;
  }
  double sub(double a, double b) {
    ++steps;
    return a - b;
  }
  double mul(double a, double b) {
    ++steps;
    return a * b;
  }
  double div(double a, double b) {
    ++steps;
    if (b == 0.0) ok = false;
    return a / b;
  }
  bool lt(double a, double b) {
    ++steps;
    return a < b;
  }

  // A function of the math module on a float: its value, no work step, and `ok` cleared where
  // the module fails (math_fn_f64).
  double fn(ov::pymath::MathFn f, double x) {
    const std::expected<double, ov::pymath::MathFailure> r = ov::pymath::math_fn_f64(f, x);
    if (!r) {
      ok = false;
      return 0.0;
    }
    return *r;
  }

  // x ** k for an int k, as py_pow_shift counts and float_pow computes it: NaN stays NaN, a zero
  // to a negative power is the runtime's ZeroDivision and an infinite power of a finite x its
  // Overflow (`ok` cleared for both).
  double pow(double x, int64_t k) {
    ++steps;
    if (k == 0) return 1.0;
    if (std::isnan(x)) return x;
    if (k < 0 && x == 0.0) {
      ok = false;
      return 0.0;
    }
    const double r = ov::f64::f64_pow(x, static_cast<double>(k));
    if (std::isfinite(x) && std::isinf(r)) ok = false;
    return r;
  }

  // Counts the tallied steps when nothing failed and the budget holds them all.
  bool finish() { return ok && take_work_steps(steps); }
};

}  // namespace bms
