// The cmath module by name: Python's complex functions in binary64 with CPython's branch cuts and
// rescalings; arguments with an infinite or NaN part are refused instead of tabulated.
#pragma once

#include <string_view>

#include "ov/py/value.h"

namespace ov::pymath {

// A complex number as two binary64 parts.
struct Complex64 {
  double re = 0.0;
  double im = 0.0;
};

using ComplexResult = py::Result<Complex64>;

// Applies the cmath function `name` (without the "cmath." prefix) to one value: a complex value
// for the elementary functions, a float for phase, a tuple (modulus, phase) for polar and a bool
// for isnan and isfinite. An unknown name gives Unsupported "cmath.{}" before the argument is
// looked at; a non-numeric argument gives Type "unsupported operand for {}" with the name. Every
// function but phase, polar, isnan and isfinite refuses a part that is infinite or NaN with
// Unsupported "cmath.{} of an infinite or nan argument", naming the function that does the work
// (sin names sinh, log10 names log). Counts no work step.
py::PyResult cmath_call(std::string_view name, const py::PyValue& x);

// The argument as (re, im) through value_to_complex; Type "unsupported operand for {}" with the
// function's name when it is not a number.
ComplexResult complex_from_value(const py::PyValue& x, std::string_view name);

// The functions behind cmath_call, on finite or non-finite parts as given; each refuses
// non-finite parts itself, so the inner call's name appears in the message.
ComplexResult cmath_exp(double re, double im);
ComplexResult cmath_sqrt(double re, double im);
ComplexResult cmath_log(double re, double im);
ComplexResult cmath_cosh(double re, double im);
ComplexResult cmath_sinh(double re, double im);
ComplexResult cmath_tanh(double re, double im);
ComplexResult cmath_sin(double re, double im);
ComplexResult cmath_tan(double re, double im);
ComplexResult cmath_acos(double re, double im);
ComplexResult cmath_asin(double re, double im);
ComplexResult cmath_atan(double re, double im);
ComplexResult cmath_acosh(double re, double im);
ComplexResult cmath_asinh(double re, double im);
ComplexResult cmath_atanh(double re, double im);

// The modulus through the accurate norm, infinite when a part is infinite (even beside a NaN);
// Overflow when two finite parts have an infinite modulus.
py::Result<double> cmath_abs(double re, double im);

}  // namespace ov::pymath
