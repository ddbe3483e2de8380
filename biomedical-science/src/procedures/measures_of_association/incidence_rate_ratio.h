// The incidence rate ratio of two person-time groups with its log-scale Wald interval.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"IRR", "lower", "upper"}: (events1/time1)/(events2/time2), group 2 the reference, for whole
// event counts of at least 1 and positive person-times in one unit, with the limits
// IRR * exp(+-z sqrt(1/events1 + 1/events2)) at the confidence level 0.5 <= level < 1.
PyResult bmed_incidence_rate_ratio_ci(const PyValue& events1, const PyValue& time1, const PyValue& events2,
                                      const PyValue& time2, const PyValue& level);

}  // namespace bms
