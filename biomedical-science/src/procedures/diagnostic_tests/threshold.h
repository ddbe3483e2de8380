// Sensitivity and specificity of a continuous diagnostic score at a given cut-off.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"sensitivity", "specificity", "TP", "FN", "TN", "FP"} when every score at or above
// `threshold` is called positive; the counts are ints, the two proportions floats.
PyResult bmed_dx_threshold_sensitivity_specificity(const PyValue& scores_pos, const PyValue& scores_neg,
                                                   const PyValue& threshold);

}  // namespace bms
