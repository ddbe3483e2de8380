// The restricted mean survival time: the area under the Kaplan-Meier curve from 0 to tau.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"RMST"} from follow-up times, event indicators and the restriction time tau.
PyResult bmed_restricted_mean_survival_time(const PyValue& times, const PyValue& events, const PyValue& tau);

}  // namespace bms
