// Arithmetic operators, big-integer normalisation and the container operators.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/binop.h"
#include "ov/py/context.h"
#include "ov/py/value.h"

namespace ov::py {

// Repetition, concatenation and the methods that build texts and lists have no natural bound
// ('ab' * 10**18 is a legal expression). A str result may hold at most 2^28 bytes (256 MiB) and
// a list or tuple result at most 2^24 items (each a 24-byte value, so 384 MiB); anything larger
// is refused with Unsupported before any memory is taken. No procedure comes near either bound.
inline constexpr size_t STR_RESULT_MAX_BYTES = size_t{1} << 28;
inline constexpr size_t LIST_RESULT_MAX_ITEMS = size_t{1} << 24;
inline constexpr std::string_view MSG_STR_RESULT_TOO_LONG = "a str beyond 268435456 bytes";
inline constexpr std::string_view MSG_LIST_RESULT_TOO_LONG = "a list beyond 16777216 items";
inline constexpr std::string_view MSG_TUPLE_RESULT_TOO_LONG = "a tuple beyond 16777216 items";

// Big-integer results larger than this many bits are refused.
inline constexpr size_t BIG_INT_MAX_BITS = size_t{1} << 22;

// Sets are vectors searched with value_eq, so building one costs up to n^2 / 2 comparisons.
// set() and the set operators refuse an operand of more than this many items (Unsupported
// MSG_SET_TOO_LARGE), which bounds one operation at about 2^29 comparisons; engine inputs hold
// at most 2000 numbers.
inline constexpr size_t SET_MAX_ITEMS = size_t{1} << 14;
inline constexpr std::string_view MSG_SET_TOO_LARGE = "a set operation on more than 16384 items";

PyValue value_from_big_int(mpz_class z);  // the one gate of every integer result

// The general cases of + - * / after their work step.
PyResult py_add_general(const PyValue& a, const PyValue& b);
PyResult py_sub_general(const PyValue& a, const PyValue& b);
PyResult py_mul_general(const PyValue& a, const PyValue& b);
PyResult py_truediv_general(const PyValue& a, const PyValue& b);

namespace detail {
inline bool machine_pair(const PyValue& a, const PyValue& b) {
  return (a.is(Tag::Int) || a.is(Tag::Float)) && (b.is(Tag::Int) || b.is(Tag::Float));
}
inline double f64_operand(const PyValue& v) { return v.is(Tag::Int) ? static_cast<double>(v.as_int()) : v.as_float(); }
}  // namespace detail

// a + b, a - b, a * b and a / b, each one work step first. Two ints that do not overflow, and
// an int or float with a float, are computed here (the int as binary64), the rest out of line.
inline PyResult py_add(const PyValue& a, const PyValue& b) {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  if (detail::machine_pair(a, b)) {
    if (!a.is(Tag::Int) || !b.is(Tag::Int)) return PyValue::from_float(detail::f64_operand(a) + detail::f64_operand(b));
    int64_t r;
    if (!__builtin_add_overflow(a.as_int(), b.as_int(), &r)) return PyValue::from_int(r);
  }
  return py_add_general(a, b);
}
inline PyResult py_sub(const PyValue& a, const PyValue& b) {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  if (detail::machine_pair(a, b)) {
    if (!a.is(Tag::Int) || !b.is(Tag::Int)) return PyValue::from_float(detail::f64_operand(a) - detail::f64_operand(b));
    int64_t r;
    if (!__builtin_sub_overflow(a.as_int(), b.as_int(), &r)) return PyValue::from_int(r);
  }
  return py_sub_general(a, b);
}
inline PyResult py_mul(const PyValue& a, const PyValue& b) {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  if (detail::machine_pair(a, b)) {
    if (!a.is(Tag::Int) || !b.is(Tag::Int)) return PyValue::from_float(detail::f64_operand(a) * detail::f64_operand(b));
    int64_t r;
    if (!__builtin_mul_overflow(a.as_int(), b.as_int(), &r)) return PyValue::from_int(r);
  }
  return py_mul_general(a, b);
}
inline PyResult py_truediv(const PyValue& a, const PyValue& b) {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  if (detail::machine_pair(a, b)) {
    // No integer rule: int / int divides the two binary64 conversions.
    const double y = detail::f64_operand(b);
    if (y != 0.0) return PyValue::from_float(detail::f64_operand(a) / y);
  }
  return py_truediv_general(a, b);
}
PyResult py_neg(const PyValue& x);
PyResult py_iadd(const PyValue& a, const PyValue& b);
PyResult py_or(const PyValue& a, const PyValue& b);

// The complex quotient a / b by Smith's method, with no work step (powers count none);
// nothing for a zero divisor.
std::optional<std::pair<double, double>> complex_quotient(std::pair<double, double> a, std::pair<double, double> b);
HandOff<PyValue> container_binop(const PyValue& a, const PyValue& b, BinOp op);

// set() of an iterable: later duplicates dropped, first occurrences kept in order.
PyResult py_set(const PyValue& iterable);
// The same for items already collected; the caller has bounded their number.
PyValue set_of_items(std::vector<PyValue> items);
// Merges `source` into the dict `target`: from a dict, or from a list or tuple of pairs. Equal
// keys (value_eq) replace the value in place, new keys are appended. The caller holds no borrow
// of `target`; a failure stops the update, keeping the entries written before it.
Result<void> dict_update(const PyValue& target, const PyValue& source);

}  // namespace ov::py
