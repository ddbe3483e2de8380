// The constant-hazard (exponential) survival model: one group's fit and two groups' hazard ratio.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"hazard", "mean", "median"} from follow-up times and event indicators.
PyResult bmed_exponential_survival_fit(const PyValue& times, const PyValue& events);

// {"HR", "lower", "upper"}: the hazard of group 1 over that of group 2 with its Wald interval at
// the confidence level.
PyResult bmed_exponential_hazard_ratio(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                                       const PyValue& events2, const PyValue& level);

}  // namespace bms
