// mpmath's quad in binary64 with complex integrand values: tanh-sinh on finite intervals, and an
// adaptive 15-point Gauss-Kronrod scheme on [0, 1] for intervals with an infinite end.
#pragma once

#include <functional>

#include "ov/py/value.h"

namespace ov::pymp {

// An integrand value or a sum of them.
struct Complex64 {
  double re = 0.0;
  double im = 0.0;
};

// An integral estimate and its error estimate.
struct QuadEstimate {
  Complex64 value;
  double error = 0.0;
};

// An integrand of the Gauss-Kronrod scheme: the point in, a value or the first failure out.
using Integrand = std::function<py::Result<Complex64>(double)>;

// mpmath.quad(f, [a, b, ...]): the sum of the integrals over consecutive points (at least two,
// read by float(); an interval may run downwards). A float when the total's imaginary part is
// exactly zero, else a complex value. The level limit and error bound follow mp_prec.
py::PyResult mp_quad(const py::PyValue& f, const py::PyValue& points);

// f at the float x: a complex result as it is, any other through float() with imaginary part 0.
py::Result<Complex64> call_fn_complex(const py::PyValue& f, double x);

// call_fn_complex for a tanh-sinh node of the interval between end_a and end_b: a node that
// rounded onto or beyond an end counts as zero when f fails there or gives a non-finite value.
py::Result<Complex64> call_fn_complex_guarded(const py::PyValue& f, double x, double end_a, double end_b);

// The integral over [a, b] with either end possibly infinite (mapped onto t in [0, 1]).
py::Result<QuadEstimate> gk_integrate(const py::PyValue& f, double a, double b);

// Splits the interval with the largest error until the summed error falls below
// max(1e-14 × |value|, 1e-300), at most 4000 splits.
py::Result<QuadEstimate> gk_adaptive(const Integrand& g, double lo, double hi);

// The Gauss-Kronrod 7/15-point pair on [lo, hi]; the error is |Kronrod − Gauss| by parts.
py::Result<QuadEstimate> gk15_rule(const Integrand& g, double lo, double hi);

}  // namespace ov::pymp
