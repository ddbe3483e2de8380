// Cohen's kappa of two raters or two tests from their square agreement table.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"kappa", "p_observed"} of a k x k table of whole-number counts (2 <= k <= 8), rows for the
// first rater, columns for the second; both floats.
PyResult bmed_cohens_kappa(const PyValue& counts);

}  // namespace bms
