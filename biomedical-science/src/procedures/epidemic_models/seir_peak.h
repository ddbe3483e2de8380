// The SEIR compartment model's peak: the time of the first maximum of the infectious fraction,
// that maximum and the susceptible and exposed fractions then.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"t_peak", "i_max", "s_at_peak", "e_at_peak"}: t_peak in s, from the rates beta, sigma and
// gamma (1/s) and the initial fractions s0, e0, i0.
PyResult bmed_epi_seir_peak(const PyValue& beta, const PyValue& sigma, const PyValue& gamma, const PyValue& s0,
                            const PyValue& e0, const PyValue& i0);

}  // namespace bms
