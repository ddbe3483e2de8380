// Kaplan-Meier survival at a time and the median survival time, in exact rational arithmetic.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"S_t", "median"} from follow-up times, event indicators and the time t; median is None when
// the estimate never falls to one half.
PyResult bmed_km_survival_median(const PyValue& times, const PyValue& events, const PyValue& t);

}  // namespace bms
