// The reproduction number implied by an exponential growth rate under a gamma-distributed
// generation interval (Wallinga-Lipsitch).
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"R"}: (1 + r theta)^k with k = (Tg_mean/Tg_sd)^2 and theta = Tg_sd^2/Tg_mean, for the growth
// rate r (1/s, negative for a decline) and the interval's mean and standard deviation (s).
PyResult bmed_epi_r_from_growth_rate(const PyValue& r, const PyValue& Tg_mean, const PyValue& Tg_sd);

}  // namespace bms
