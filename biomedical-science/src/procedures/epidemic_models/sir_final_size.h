// The final size of an SIR epidemic: the susceptible fraction left and the attack fraction.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"s_inf", "attack"}: the root of ln(s0/s_inf) = R0 (s0 + i0 - s_inf) and s0 - s_inf.
PyResult bmed_epi_sir_final_size(const PyValue& R0, const PyValue& s0, const PyValue& i0);

}  // namespace bms
