// The power operator ** and its workers: the binary64 power with Python's exception rules, the
// exact big-integer power under its size guard, exact Fraction powers and the complex power.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "ov/py/value.h"

namespace ov::py {

// An exact Fraction power takes an exponent of at most this magnitude.
inline constexpr int64_t FRACTION_POW_MAX_EXPONENT = 100000;
inline constexpr std::string_view MSG_EXACT_POWER_BEYOND = "an exact power beyond 100000";

// base ** exponent with Python's semantics. Counts no work step. Operands go to the
// multi-precision and then to the symbolic operators first; integer results pass through
// value_from_big_int and exact powers of Fractions stay Fractions.
PyResult py_pow(const PyValue& base, const PyValue& exponent);

// x ** y on binary64 values: a float, or a complex value for a negative base and a non-whole
// finite exponent; ZeroDivision for a zero base to a finite negative power, Overflow when finite
// operands give an infinity.
PyResult float_pow(double x, double y);

// The exact power of a big integer by an unsigned exponent, refused with Unsupported
// MSG_BEYOND_64_BITS before any arithmetic when (bit length of |base| - 1) * e exceeds
// BIG_INT_MAX_BITS. The result goes through value_from_big_int.
PyResult big_int_pow(const mpz_class& base, uint64_t e);

// z ** w on (re, im) pairs: repeated multiplication for whole exponents up to 100 in magnitude,
// else through the logarithm. ZeroDivision for zero to a negative or complex power, Overflow when
// finite operands give an infinite or NaN part.
PyResult complex_pow(std::pair<double, double> z, std::pair<double, double> w);

}  // namespace ov::py
