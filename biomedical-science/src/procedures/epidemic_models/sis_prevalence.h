// The SIS compartment model (no immunity after recovery): prevalence at a time and the endemic
// equilibrium it approaches.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"i", "i_star"}: the infected fraction at time t (s) from i0 under transmission rate beta and
// recovery rate gamma (1/s), by the logistic solution, and the endemic level max(0, 1 - gamma/beta).
PyResult bmed_epi_sis_prevalence(const PyValue& beta, const PyValue& gamma, const PyValue& i0, const PyValue& t);

}  // namespace bms
