// Kaplan-Meier survival at a time with its log(-log) (exponential Greenwood) confidence interval.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"S_t", "lower", "upper"} from follow-up times, event indicators, the time t and the level.
PyResult bmed_km_confidence_interval(const PyValue& times, const PyValue& events, const PyValue& t,
                                     const PyValue& level);

}  // namespace bms
