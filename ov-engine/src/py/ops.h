// Arithmetic operators, big-integer normalisation and the container operators.
#pragma once

#include <gmpxx.h>

#include "ov/py/context.h"
#include "ov/py/value.h"

namespace ov::py {

// Big-integer results larger than this many bits are refused.
inline constexpr size_t BIG_INT_MAX_BITS = size_t{1} << 22;

PyValue value_from_big_int(mpz_class z);  // the one gate of every integer result

PyResult py_add(const PyValue& a, const PyValue& b);
PyResult py_sub(const PyValue& a, const PyValue& b);
PyResult py_mul(const PyValue& a, const PyValue& b);
PyResult py_truediv(const PyValue& a, const PyValue& b);
PyResult py_neg(const PyValue& x);
PyResult py_iadd(const PyValue& a, const PyValue& b);
PyResult py_or(const PyValue& a, const PyValue& b);
HandOff<PyValue> container_binop(const PyValue& a, const PyValue& b, char op);

// set() of an iterable: later duplicates dropped, first occurrences kept in order.
PyResult py_set(const PyValue& iterable);
// dict.update from a dict: equal keys replace the value in place, new keys are appended.
// The caller holds no borrow of `target`.
Result<void> dict_update(const PyValue& target, const PyValue& source);

}  // namespace ov::py
