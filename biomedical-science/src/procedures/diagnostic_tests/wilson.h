// Sensitivity and specificity from the 2x2 counts of a diagnostic test, with Wilson intervals.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The Wilson score interval (lower, upper) of x successes in n >= 1 trials at the normal
// quantile z, as a tuple of floats; no continuity correction and no clamping to [0, 1].
PyResult _wilson(const PyValue& x, const PyValue& n, const PyValue& z);

// {"sensitivity", "sens_lower", "sens_upper", "specificity", "spec_lower", "spec_upper"} from the
// counts TP, FN, TN, FP and a confidence level 0.5 <= level < 1.
PyResult bmed_dx_sensitivity_specificity_ci(const PyValue& TP, const PyValue& FN, const PyValue& TN, const PyValue& FP,
                                            const PyValue& level);

}  // namespace bms
