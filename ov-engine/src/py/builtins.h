// The built-in functions that procedure code calls by name: float, int, abs, len, sum, zip,
// enumerate, reversed, map, the attributes real and imag, and the operators `is` and `in`.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "ov/py/value.h"

namespace ov::py {

// set() is py_set (ov/py/ops.h) and calling a function value is py_call (ov/py/value.h).

// float(x): a str is read as a float literal, every other kind goes through value_to_float.
PyResult py_float(const PyValue& x);

// int(x), base 10 for a str: truncation toward zero, with the 4300-digit limit on texts.
PyResult py_int(const PyValue& x);

// An already truncated binary64 as an integer value: an int below 9.2e18 in magnitude (NaN gives
// 0), else the exact big integer; an infinity is Unsupported "an integer beyond 64 bits".
PyResult int_from_float(double truncated);

// abs(x): bool and ints give ints, a complex its modulus as a float, a Fraction a Fraction.
PyResult py_abs(const PyValue& x);

// len(x) as an int; a str counts code points.
PyResult py_len(const PyValue& x);

// sum(items) and sum(items, start); the start is the int 0 when not given. Ints are summed
// exactly, then the rest, when all numeric, in binary64 with Neumaier compensation.
PyResult py_sum(const PyValue& items);
PyResult py_sum(const PyValue& items, const PyValue& start);

// zip(*args) as a list of tuples, as long as the shortest argument.
PyResult py_zip(std::span<const PyValue> args);

// enumerate(items) as a list of (index, item) tuples, counted from 0.
PyResult py_enumerate(const PyValue& items);

// reversed(items) as a new list.
PyResult py_reversed(const PyValue& items);

// The state of one map(f, items): the collected items, a cursor, the function and the failure
// that ended the map early, if any.
struct MapState {
  std::vector<PyValue> items;
  size_t cursor = 0;
  PyValue fn;
  std::optional<PyErr> error;
};

// One step of map: the function applied to the next item, or nothing at the end. A callee that
// is not a function, or a failing call, puts its failure into state.error and ends the map.
std::optional<PyValue> py_map_next(MapState& state);

// The whole of map(f, items) collected into a new list; the failure of a step, if any, instead.
PyResult py_map(const PyValue& fn, const PyValue& items);

// x.real and x.imag of bool, int, big int, float and complex values.
PyResult value_real(const PyValue& x);
PyResult value_imag(const PyValue& x);

// a is b: None, bools by value, small ints (-5 to 256) by value, containers and strs by payload.
bool py_is(const PyValue& a, const PyValue& b);

// item in container, as a bool value: a substring test for a str, a key test for a dict.
PyResult py_contains(const PyValue& container, const PyValue& item);

}  // namespace ov::py
