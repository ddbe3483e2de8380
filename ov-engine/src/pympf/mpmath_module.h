// The mpmath module by short function name: binary64 answers at the default precision, and the
// one-argument elementary functions, fsum, polyroots and mpf in multi-precision above 53 bits.
#pragma once

#include <span>
#include <string_view>

#include "ov/py/value.h"

namespace ov::pympf {

// mpmath.<name>(*args). Arguments beyond those a function reads are ignored; a missing one gives
// Type "{name}() missing an argument"; an unknown name Unsupported "mpmath.{name}". With one
// argument above 53 bits, the elementary functions (exp, log, ln, sin, cos, tan, sec, csc, cot,
// sqrt, asin, acos, atan, sinh, cosh, tanh, fabs, expm1, log1p) compute at mp_prec and answer
// mpf values; other names of those families give Unsupported "mpmath.{name} at extended
// precision".
py::PyResult mpmath_call(std::string_view name, std::span<const py::PyValue> args);

// mpmath.mpc(a, b) as a complex value a + b·i (with one argument, or more than two, the first
// argument as a complex value); Type "unsupported operand for complex" for a non-number.
py::PyResult mp_mpc(std::span<const py::PyValue> args);

// The sum of the items at mp_prec + 64 bits, rounded to mp_prec; *not mine* at 53 bits or less
// (the caller then uses math.fsum). Type "fsum of a non-number" for an item without a number.
py::HandOff<py::PyValue> mp_fsum(std::span<const py::PyValue> items);

}  // namespace ov::pympf
