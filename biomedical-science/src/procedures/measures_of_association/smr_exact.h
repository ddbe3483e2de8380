// The standardised mortality (incidence) ratio O/E with its exact (Garwood) Poisson limits.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// P(X <= k; lambda) for a Poisson count X, summed in log space about the largest term and capped
// at 1.0; 1.0 at lambda == 0 without taking log(0). k is an int.
PyResult _poisson_sum(const PyValue& k, const PyValue& lambda);

// The function values whose roots in lambda are the lower and upper limits of an observed count
// O at the half tail probability half_alpha:
//   lower: (1.0 - P(X <= O - 1; lambda)) - half_alpha, that is P(X >= O; lambda) - half_alpha;
//   upper: P(X <= O; lambda) - half_alpha.
PyValue poisson_lower_fn(PyValue observed, PyValue half_alpha);
PyValue poisson_upper_fn(PyValue observed, PyValue half_alpha);

// {"SMR", "lower", "upper"}: observed / expected for a whole observed count from 0 to 1000 and a
// positive expected count, with the exact limits at the confidence level 0.5 <= level < 1.
PyResult bmed_smr_exact_ci(const PyValue& observed, const PyValue& expected, const PyValue& level);

}  // namespace bms
