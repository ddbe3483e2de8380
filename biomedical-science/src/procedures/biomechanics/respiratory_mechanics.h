// The single-compartment equation of motion of the respiratory system, P = R*Q + E*V + P0,
// fitted by ordinary least squares, with the small dense solver behind the fit.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"R" (cmH2O*s/L), "C" (L/cmH2O, 1/E), "P0" (cmH2O)} from lists of pressures P (cmH2O), flows
// Q (L/s) and volumes V (L) sampled at the same instants, at least four of each.
PyResult bmed_respiratory_mechanics_fit(const PyValue& P, const PyValue& Q, const PyValue& V);

// x with A x = b for a square list-of-rows matrix A and a list b, by Gaussian elimination with
// partial pivoting on a float copy, then back substitution. A pivot no larger than 1e-12 times
// the largest entry of A refuses as singular; A and b are left unchanged.
PyResult _lstsq_solve(const PyValue& A, const PyValue& b);

// A function value for float(x): py_float of its first argument; Type "float() takes one
// argument" when called with none.
PyValue float_fn();

}  // namespace bms
