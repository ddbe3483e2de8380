// The cut-off of a continuous diagnostic score that maximises the Youden index.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"threshold", "sensitivity", "specificity", "J"} at the observed score with the largest
// J = TP/n1 - FP/n0, compared exactly; among equal J the highest cut-off. All floats.
PyResult bmed_dx_youden_cutoff(const PyValue& scores_pos, const PyValue& scores_neg);

}  // namespace bms
