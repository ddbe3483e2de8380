// The built-in functions float, int, abs, len, sum, zip, enumerate, reversed and map, the
// attributes real and imag, and the identity and membership operators.
#include "ov/py/builtins.h"

#include <gmp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "ov/f64/f64.h"
#include "ov/num/number_text.h"
#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/py/slots.h"
#include "ov/py/subscript.h"
#include "ov/py/text.h"

namespace ov::py {
namespace {

// The two text conversions append the repr of the rejected argument to their prefix; the other
// messages stand alone.
constexpr std::string_view MSG_FLOAT_TEXT = "could not convert string to float: ";
constexpr std::string_view MSG_FLOAT_NAN_TO_INT = "cannot convert float NaN to integer";
constexpr std::string_view MSG_INT_LITERAL = "invalid literal for int() with base 10: ";
constexpr std::string_view MSG_NO_LEN = "object has no len()";
constexpr std::string_view MSG_NOT_CALLABLE = "object is not callable";
constexpr std::string_view MSG_NO_REAL = "object has no attribute 'real'";
constexpr std::string_view MSG_NO_IMAG = "object has no attribute 'imag'";

// Below this magnitude a truncated binary64 fits a signed 64-bit int with room to spare.
constexpr double INT_FROM_FLOAT_LIMIT = 9.2e18;

// int() of a binary64 that has not been truncated yet.
PyResult int_of_float(double x) {
  // NaN and infinity are refused before truncation, so from this path int_from_float only ever
  // receives a finite whole number and its own NaN and infinity branches are not reached.
  if (std::isnan(x)) return value_error(std::string(MSG_FLOAT_NAN_TO_INT));
  if (std::isinf(x)) return overflow_error();
  return int_from_float(std::trunc(x));
}

// mpz_tdiv_q truncates toward zero, matching int(): -7/2 gives -3, where floor division would give
// -4.
PyValue truncated_rational(const mpq_class& q) {
  mpz_class z;
  mpz_tdiv_q(z.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return value_from_big_int(std::move(z));
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// int() of a text in base 10: an optional sign, then digits with single underscores between them.
PyResult int_of_text(const PyValue& s) {
  // Surrounding Unicode white space is dropped first, so " 42\n" reads as 42; only one sign is
  // taken, and an empty rest such as "-" fails the check below.
  std::string_view t = num::trim_white_space(s.str());
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // Underscores may only sit singly between digits: "1_000" passes, while "_1", "1_", "1__0" and
  // "+_1" are refused with the repr of the original argument; any character other than an ASCII
  // digit or '_' is refused too.
  bool ok = !t.empty() && t.front() != '_' && t.back() != '_' && t.find("__") == std::string_view::npos;
  for (size_t i = 0; ok && i < t.size(); ++i) ok = is_ascii_digit(t[i]) || t[i] == '_';
  if (!ok) return value_error(std::string(MSG_INT_LITERAL) + value_repr(s));

  std::string digits;
  digits.reserve(t.size());
  for (char c : t)
    if (c != '_') digits.push_back(c);
  // The limit counts the digits left after removing underscores, leading zeros included, so 4301
  // zeros are refused even though their value is 0.
  if (digits.size() > num::INT_MAX_STR_DIGITS) {
    return value_error("Exceeds the limit (" + num::decimal_text(num::INT_MAX_STR_DIGITS) +
                       " digits) for integer string conversion: value has " + num::decimal_text(digits.size()) +
                       " digits; use sys.set_int_max_str_digits() to increase the limit");
  }
  mpz_class z;
  // The text is now a non-empty run of ASCII digits, so a failure here cannot come from the input.
  if (mpz_set_str(z.get_mpz_t(), digits.c_str(), 10) != 0) internal_failure("int() of a checked digit text failed");
  // The sign is applied after conversion, so "-0" gives 0.
  if (negative) z = -z;
  return value_from_big_int(std::move(z));
}

// Complex, Fraction and symbolic values are not numeric here, so a sum containing them takes the
// py_add path instead of the binary64 phase.
constexpr bool is_numeric(Tag t) {
  return t == Tag::Bool || t == Tag::Int || t == Tag::BigInt || t == Tag::Float || t == Tag::Mpf;
}
constexpr bool is_integer(Tag t) { return t == Tag::Int || t == Tag::BigInt; }
constexpr bool is_int_like(Tag t) { return t == Tag::Bool || is_integer(t); }

// The binary64 phase of sum(): Neumaier's compensated sum, seeded with the running total.
PyResult compensated_sum(const PyValue& acc, std::span<const PyValue> rest) {
  // The first item that value_to_float refuses ends the sum with that error; mpf items are reduced
  // to binary64 here.
  CompensatedSum sum{OV_TRY(value_to_float(acc))};
  for (const PyValue& item : rest) sum.add(OV_TRY(value_to_float(item)));
  return PyValue::from_float(sum.result());
}

}  // namespace

PyResult py_float(const PyValue& x) {
  // Strings go through parse_float_text, which also accepts "inf", "infinity" and "nan" in any
  // case, a sign, and underscores between digits; anything else raises ValueError.
  if (x.is(Tag::Str)) {
    std::optional<double> d = num::parse_float_text(x.str());
    if (!d) return value_error(std::string(MSG_FLOAT_TEXT) + value_repr(x));
    return PyValue::from_float(*d);
  }
  return PyValue::from_float(OV_TRY(value_to_float(x)));
}

// NaN gives 0 here and infinity gives an unsupported-error. Magnitudes under 9.2e18 stay below
// INT64_MAX (about 9.223e18), so the cast is exact. Larger values such as 1e19 become big ints,
// and mpz_set_d copies them exactly because they are already whole.
PyResult int_from_float(double truncated) {
  if (std::isnan(truncated)) return PyValue::from_int(0);
  if (std::fabs(truncated) < INT_FROM_FLOAT_LIMIT) return PyValue::from_int(static_cast<int64_t>(truncated));
  if (std::isinf(truncated)) return unsupported(std::string(MSG_BEYOND_64_BITS));
  mpz_class z;
  mpz_set_d(z.get_mpz_t(), truncated);  // exact: the value is a whole number
  return value_from_big_int(std::move(z));
}

PyResult py_int(const PyValue& x) {
  switch (x.tag()) {
    case Tag::Bool: return PyValue::from_int(x.as_bool() ? 1 : 0);
    case Tag::Int:
    // Integers are returned as they are; no copy or normalisation is made.
    case Tag::BigInt: return x;
    case Tag::Float: return int_of_float(x.as_float());
    case Tag::Fraction: return truncated_rational(x.fraction());
    case Tag::Str: return int_of_text(x);
    case Tag::Sym:
    case Tag::Mpf: {
      // When the kind's exact_rational slot exists and gives a value, the truncation is exact;
      // otherwise the value goes through binary64, which can lose digits of a large mpf.
      if (auto exact = type_slots(x.tag()).exact_rational)
        if (std::optional<mpq_class> q = exact(x)) return truncated_rational(*q);
      return int_of_float(OV_TRY(value_to_float(x)));
    }
    default: return unsupported_operand("int");
  }
}

PyResult py_abs(const PyValue& x) {
  switch (x.tag()) {
    case Tag::Bool: return PyValue::from_int(x.as_bool() ? 1 : 0);
    case Tag::Int: {
      const int64_t i = x.as_int();
      // Negating INT64_MIN overflows int64, so its absolute value, 9223372036854775808, is built
      // as a big int.
      if (i == INT64_MIN) return value_from_big_int(-mpz_class(static_cast<long>(i)));
      return PyValue::from_int(i < 0 ? -i : i);
    }
    case Tag::BigInt: return value_from_big_int(abs(x.big_int()));
    case Tag::Float: return PyValue::from_float(std::fabs(x.as_float()));
    case Tag::Complex: {
      // The norm is computed from the absolute parts; NaN parts are left out of max and reported
      // through found_nan. Finite parts whose norm overflows, such as (1e308, 1e308), raise
      // OverflowError instead of returning inf.
      double parts[2] = {std::fabs(x.re()), std::fabs(x.im())};
      const bool found_nan = std::isnan(parts[0]) || std::isnan(parts[1]);
      double max = 0.0;
      for (double p : parts)
        if (!std::isnan(p) && p > max) max = p;
      const bool finite = std::isfinite(parts[0]) && std::isfinite(parts[1]);
      const double m = f64::math_vector_norm(parts, found_nan, max);
      if (finite && std::isinf(m)) return overflow_error();
      return PyValue::from_float(m);
    }
    case Tag::Fraction: return PyValue::new_fraction(abs(x.fraction()));
    case Tag::Mpf:
      if (auto abs_slot = type_slots(x.tag()).abs) return abs_slot(x);
      return unsupported_operand("abs");
    default: return unsupported_operand("abs");
  }
}

PyResult py_len(const PyValue& x) {
  size_t n = 0;
  switch (x.tag()) {
    // A string's length is its character count from str_char_count, not its byte count.
    case Tag::Str: n = str_char_count(x.str()); break;
    case Tag::List:
    case Tag::Set: {
      // Lists, sets and dicts are sized under a read borrow of their cell; a tuple needs none.
      ReadBorrow r(x.list().cell);
      n = x.list().items.size();
      break;
    }
    case Tag::Tuple: n = x.tuple().items.size(); break;
    case Tag::Dict: {
      ReadBorrow r(x.dict().cell);
      n = x.dict().entries.size();
      break;
    }
    default: return type_error(std::string(MSG_NO_LEN));
  }
  return PyValue::from_int(static_cast<int64_t>(n));
}

PyResult py_sum(const PyValue& items) { return py_sum(items, PyValue::from_int(0)); }

PyResult py_sum(const PyValue& items, const PyValue& start) {
  std::vector<PyValue> xs = OV_TRY(value_iter(items));
  PyValue acc = start;
  size_t i = 0;
  while (i < xs.size() && is_integer(acc.tag()) && is_int_like(xs[i].tag())) acc = OV_TRY(py_add(acc, xs[i++]));
  if (i == xs.size()) return acc;

  bool all_numeric = is_numeric(acc.tag());
  for (size_t j = i; all_numeric && j < xs.size(); ++j) all_numeric = is_numeric(xs[j].tag());
  // Continuing the example, 3 and 0.5 are all numeric, so the result is the binary64 sum 3.5. Once
  // one float appears, the rest of the sum is a float.
  if (all_numeric) return compensated_sum(acc, std::span<const PyValue>(xs).subspan(i));

  // Otherwise each remaining item is added with py_add from left to right, and the first failing
  // addition ends the sum.
  for (; i < xs.size(); ++i) acc = OV_TRY(py_add(acc, xs[i]));
  return acc;
}

PyResult py_zip(std::span<const PyValue> args) {
  std::vector<std::vector<PyValue>> columns;
  columns.reserve(args.size());
  // Every argument is fully materialised; with no arguments the result is an empty list, and
  // otherwise the shortest column decides the row count.
  for (const PyValue& a : args) columns.push_back(OV_TRY(value_iter(a)));
  size_t n = 0;
  if (!columns.empty()) {
    n = columns[0].size();
    for (const auto& c : columns) n = std::min(n, c.size());
  }
  std::vector<PyValue> rows;
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<PyValue> row;
    row.reserve(columns.size());
    // Items are moved out of the columns; each column is read only once.
    for (auto& c : columns) row.push_back(std::move(c[i]));
    rows.push_back(PyValue::new_tuple(std::move(row)));
  }
  return PyValue::new_list(std::move(rows));
}

PyResult py_enumerate(const PyValue& items) {
  std::vector<PyValue> xs = OV_TRY(value_iter(items));
  std::vector<PyValue> out;
  out.reserve(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    std::vector<PyValue> pair;
    pair.reserve(2);
    pair.push_back(PyValue::from_int(static_cast<int64_t>(i)));
    pair.push_back(std::move(xs[i]));
    out.push_back(PyValue::new_tuple(std::move(pair)));
  }
  return PyValue::new_list(std::move(out));
}

PyResult py_reversed(const PyValue& items) {
  std::vector<PyValue> xs = OV_TRY(value_iter(items));
  std::reverse(xs.begin(), xs.end());
  return PyValue::new_list(std::move(xs));
}

std::optional<PyValue> py_map_next(MapState& state) {
  // The end is checked before the callable, so an empty input with a non-callable fn ends with no
  // error.
  if (state.cursor >= state.items.size()) return std::nullopt;
  // The cursor advances before the call, so the item that produced an error counts as consumed.
  const PyValue& item = state.items[state.cursor++];
  if (!state.fn.is(Tag::Function)) {
    state.error = PyErr{PyErrKind::Type, std::string(MSG_NOT_CALLABLE)};
    return std::nullopt;
  }
  PyResult r = py_call(state.fn, std::span<const PyValue>(&item, 1));
  // The error is stored in the state and nullopt is returned, so callers must check state.error to
  // tell a failure from the end.
  if (!r) {
    state.error = std::move(r).error();
    return std::nullopt;
  }
  return std::move(*r);
}

PyResult py_map(const PyValue& fn, const PyValue& items) {
  MapState state;
  // map is eager: all items are read first, and every result is collected into a list.
  state.items = OV_TRY(value_iter(items));
  state.fn = fn;
  std::vector<PyValue> out;
  out.reserve(state.items.size());
  while (std::optional<PyValue> v = py_map_next(state)) out.push_back(std::move(*v));
  if (state.error) return std::unexpected(std::move(*state.error));
  return PyValue::new_list(std::move(out));
}

PyResult value_real(const PyValue& x) {
  switch (x.tag()) {
    // A bool's real part is the int 1 or 0, not the bool itself; a Fraction or mpf raises the
    // attribute error.
    case Tag::Bool: return PyValue::from_int(x.as_bool() ? 1 : 0);
    case Tag::Int:
    case Tag::BigInt:
    case Tag::Float: return x;
    case Tag::Complex: return PyValue::from_float(x.re());
    default: return type_error(std::string(MSG_NO_REAL));
  }
}

PyResult value_imag(const PyValue& x) {
  switch (x.tag()) {
    case Tag::Bool:
    case Tag::Int:
    case Tag::BigInt: return PyValue::from_int(0);
    case Tag::Float: return PyValue::from_float(0.0);
    case Tag::Complex: return PyValue::from_float(x.im());
    default: return type_error(std::string(MSG_NO_IMAG));
  }
}

bool py_is(const PyValue& a, const PyValue& b) {
  // Identity is emulated by kind: None is always identical to None, and bools compare by value.
  if (a.tag() != b.tag()) return false;
  switch (a.tag()) {
    case Tag::None: return true;
    case Tag::Bool: return a.as_bool() == b.as_bool();
    // Python keeps one object for each of the small ints only.
    case Tag::Int: return a.as_int() == b.as_int() && a.as_int() >= -5 && a.as_int() <= 256;
    case Tag::Str:
    case Tag::List:
    case Tag::Tuple:
    case Tag::Dict:
    // Strings and containers are identical only when they share one payload; floats and the other
    // kinds are never identical, even to a copy of themselves.
    case Tag::Set: return a.same_payload(b);
    default: return false;
  }
}

PyResult py_contains(const PyValue& container, const PyValue& item) {
  if (container.is(Tag::Str)) {
    if (!item.is(Tag::Str)) return type_error(std::string(MSG_STR_REQUIRED));
    // This is a substring test, so an empty item is found in any string.
    return PyValue::from_bool(container.str().find(item.str()) != std::string_view::npos);
  }
  if (container.is(Tag::Dict)) {
    ReadBorrow r(container.dict().cell);
    // Only keys are compared, one by one with value_eq.
    for (const DictEntry& e : container.dict().entries)
      if (value_eq(e.key, item)) return PyValue::from_bool(true);
    return PyValue::from_bool(false);
  }
  if (container.is(Tag::Tuple)) {  // a tuple's items never change: read in place
    for (const PyValue& x : container.tuple().items)
      if (value_eq(x, item)) return PyValue::from_bool(true);
    return PyValue::from_bool(false);
  }
  // Other containers are materialised through value_iter first, so a value that cannot be iterated
  // fails there.
  std::vector<PyValue> xs = OV_TRY(value_iter(container));
  for (const PyValue& x : xs)
    if (value_eq(x, item)) return PyValue::from_bool(true);
  return PyValue::from_bool(false);
}

}  // namespace ov::py
