// The single-compartment equation of motion of the respiratory system, P = R*Q + E*V + P0,
// fitted by ordinary least squares, with the small dense solver behind the fit.
#pragma once

#include <cstdint>

#include "bms/procedures/framework.h"

namespace bms {

// {"R" (cmH2O*s/L), "C" (L/cmH2O, 1/E), "P0" (cmH2O)} from lists of pressures P (cmH2O), flows
// Q (L/s) and volumes V (L) sampled at the same instants, at least four of each.
PyResult bmed_respiratory_mechanics_fit(const PyValue& P, const PyValue& Q, const PyValue& V);

// The least-squares coefficients (a list of floats, one per column) of the response list y on
// the design columns `cols` (a list of lists, each at least as long as y), by the normal
// equations with every entry an exact sum of rounded products.
PyResult _regression_rows(const PyValue& cols, const PyValue& y);

// x with A x = b for a square list-of-rows matrix A and a list b, by Gaussian elimination with
// partial pivoting on a float copy, then back substitution. A pivot no larger than 1e-12 times
// the largest entry of A refuses as singular; A and b are left unchanged.
PyResult _lstsq_solve(const PyValue& A, const PyValue& b);

// The list [start, start + step, ...] of ints short of stop in the direction of step; empty
// when step is 0 or start is already past stop. A range beyond the runtime's list bound fails
// with Unsupported.
PyResult range_list(int64_t start, int64_t stop, int64_t step);

// A function value for float(x): py_float of its first argument; Type "float() takes one
// argument" when called with none.
PyValue float_fn();

// A function value r -> abs(M[r][k]) that shares the matrix M (so it sees every later swap and
// update) and holds the column k; with no argument r is None, which the subscript rejects.
PyValue pivot_key_fn(const PyValue& M, const PyValue& k);

}  // namespace bms
