// Equality and ordering of runtime values, sorted(), min() and max().
#pragma once

#include <span>

#include "ov/py/context.h"
#include "ov/py/value.h"

namespace ov::py {

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

namespace detail {

// The nesting guard of comparisons (containers may hold themselves): the depth of the
// comparisons open on this thread, and whether one of them went past the limit, which ends every
// comparison open in the same outermost call. The inline number cases below apply only where
// the guard would let a comparison through, so they answer and refuse as the general ones do.
inline constexpr int MAX_COMPARE_DEPTH = 1000;
inline thread_local int t_compare_depth = 0;
inline thread_local bool t_compare_tripped = false;
inline bool compare_guard_open() { return t_compare_depth < MAX_COMPARE_DEPTH && !t_compare_tripped; }

inline bool int_or_float(Tag t) { return t == Tag::Int || t == Tag::Float; }
inline double f64_of(const PyValue& v) { return v.is(Tag::Int) ? static_cast<double>(v.as_int()) : v.as_float(); }

}  // namespace detail

// The general cases of value_eq, py_lt and py_le (the last two after their work step).
bool value_eq_general(const PyValue& a, const PyValue& b);
PyResult py_lt_general(const PyValue& a, const PyValue& b);
PyResult py_le_general(const PyValue& a, const PyValue& b);

// a == b; ints and floats compare here (an int and a float as binary64), the rest out of line.
inline bool value_eq(const PyValue& a, const PyValue& b) {
  const Tag ta = a.tag(), tb = b.tag();
  if (detail::int_or_float(ta) && detail::int_or_float(tb) && detail::compare_guard_open()) {
    if (ta == Tag::Int && tb == Tag::Int) return a.as_int() == b.as_int();
    return detail::f64_of(a) == detail::f64_of(b);
  }
  return value_eq_general(a, b);
}

Result<Ordering> value_compare(const PyValue& a, const PyValue& b);  // never Unordered
Result<Ordering> exact_compare(const PyValue& a, const PyValue& b);  // may be Unordered
Ordering value_compare_mpf(const PyValue& a, const PyValue& b);      // may be Unordered
bool set_is_subset(const ListBox& a, const ListBox& b);
// a < b and a <= b: a bool; each counts one work step. Two ints compare exactly, an int and a
// float as binary64 (NaN is never less nor equal).
inline PyResult py_lt(const PyValue& a, const PyValue& b) {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  const Tag ta = a.tag(), tb = b.tag();
  if (detail::int_or_float(ta) && detail::int_or_float(tb)) {
    if (ta != Tag::Int || tb != Tag::Int) return PyValue::from_bool(detail::f64_of(a) < detail::f64_of(b));
    if (detail::compare_guard_open()) return PyValue::from_bool(a.as_int() < b.as_int());
  }
  return py_lt_general(a, b);
}
inline PyResult py_le(const PyValue& a, const PyValue& b) {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  const Tag ta = a.tag(), tb = b.tag();
  if (detail::int_or_float(ta) && detail::int_or_float(tb)) {
    if (ta != Tag::Int || tb != Tag::Int) return PyValue::from_bool(detail::f64_of(a) <= detail::f64_of(b));
    if (detail::compare_guard_open()) return PyValue::from_bool(a.as_int() <= b.as_int());
  }
  return py_le_general(a, b);
}
PyResult py_sorted(const PyValue& iterable, bool reverse);
PyResult py_min_max(std::span<const PyValue> args, bool is_max);
PyResult py_min_max_key(const PyValue& iterable, const PyValue& key);

}  // namespace ov::py
