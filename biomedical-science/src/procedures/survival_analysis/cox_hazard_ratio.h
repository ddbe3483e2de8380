// The hazard ratio of a one-covariate Cox proportional-hazards model (Efron ties).
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"beta", "HR", "se", "HR_lower", "HR_upper"} from follow-up times, event indicators, one
// covariate value per subject and the confidence level.
PyResult bmed_cox_hazard_ratio(const PyValue& times, const PyValue& events, const PyValue& x, const PyValue& level);

}  // namespace bms
