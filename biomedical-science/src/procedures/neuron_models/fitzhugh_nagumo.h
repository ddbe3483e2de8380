// The fixed point of the dimensionless FitzHugh-Nagumo model and its linear stability.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"v_star", "w_star", "trace", "determinant", "stable"} for v' = v - v^3/3 - w + I,
// w' = eps (v + a - b w), with 0 < b < 1 and eps > 0; stable is a bool.
PyResult bmed_fitzhugh_nagumo_fixed_point(const PyValue& a, const PyValue& b, const PyValue& eps, const PyValue& I);

// FhnNullclineFn: the function value v -> v - v^3/3 - (v + a)/b + I, zero at the fixed point.
PyValue make_fhn_nullcline_fn(PyValue a, PyValue b, PyValue I);

}  // namespace bms
