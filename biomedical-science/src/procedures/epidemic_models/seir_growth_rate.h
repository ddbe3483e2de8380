// The initial exponential growth rate of an SEIR epidemic in a fully susceptible population.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"r"}: the larger root (1/s) of r^2 + (sigma + gamma) r - sigma gamma (R0 - 1) = 0.
PyResult bmed_epi_seir_growth_rate(const PyValue& R0, const PyValue& sigma, const PyValue& gamma);

}  // namespace bms
