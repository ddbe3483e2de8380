// mpmath's diff and findroot on function values of the runtime, and call_fn_f64, the one way the
// numeric routines call a function value at a binary64 point.
#pragma once

#include <span>

#include "ov/py/value.h"
#include "ov/sym/numeric_derivative.h"

namespace ov::pysym {

// f called with the float x, its result converted by float(). Type "object is not callable"
// when f is not a function value; the call's and the conversion's failures unchanged.
py::Result<double> call_fn_f64(const py::PyValue& f, double x);

// mpmath.diff(f, point, ...): the first derivative of f at a point (a number, or a list or
// tuple of numbers) in its first coordinate; further arguments are not read. For a point
// evaluator with one parameter per coordinate: from Taylor series at mp_prec ≤ 53, above by
// evaluating the symbolic derivative. Otherwise for one coordinate only: at mp_prec ≤ 53
// Ridders' method in binary64 (a float); above, one central difference at 2p + 40 bits with the
// step 2^(-10 - p), rounded back to p bits. mp_prec is always restored before returning.
py::PyResult mp_diff(std::span<const py::PyValue> args);

// mpmath.findroot(f, [a, b]): a zero of f by bisection in binary64 inside a bracket whose ends
// have function values of different sign, at most 200 midpoint evaluations; a float.
py::PyResult mp_findroot(const py::PyValue& f, const py::PyValue& bracket);

}  // namespace ov::pysym
