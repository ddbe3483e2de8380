// Equality and ordering of runtime values, sorted(), min() and max().
#pragma once

#include <span>

#include "ov/py/value.h"

namespace ov::py {

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

bool value_eq(const PyValue& a, const PyValue& b);
Result<Ordering> value_compare(const PyValue& a, const PyValue& b);     // never Unordered
Result<Ordering> exact_compare(const PyValue& a, const PyValue& b);     // may be Unordered
Ordering value_compare_mpf(const PyValue& a, const PyValue& b);         // may be Unordered
bool set_is_subset(const ListBox& a, const ListBox& b);
PyResult py_lt(const PyValue& a, const PyValue& b);  // a bool; counts one work step
PyResult py_le(const PyValue& a, const PyValue& b);  // a bool; counts one work step
PyResult py_sorted(const PyValue& iterable, bool reverse);
PyResult py_min_max(std::span<const PyValue> args, bool is_max);
PyResult py_min_max_key(const PyValue& iterable, const PyValue& key);

}  // namespace ov::py
