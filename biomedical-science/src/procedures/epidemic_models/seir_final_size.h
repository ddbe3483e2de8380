// The final size of an SEIR epidemic, which the latent stage leaves as in the SIR model.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"s_inf", "attack"}: the SIR final size with e0 + i0 as the initially infected fraction;
// neither e0 nor i0 counts in the attack fraction s0 - s_inf.
PyResult bmed_epi_seir_final_size(const PyValue& R0, const PyValue& s0, const PyValue& e0, const PyValue& i0);

}  // namespace bms
