// Hagen-Poiseuille flow through a rigid cylindrical vessel.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"Q", "v_mean", "tau_wall", "R_hyd"} from the pressure drop dP (Pa), the radius r and length
// L (m) and the viscosity mu (Pa*s).
PyResult bmed_poiseuille_vessel_flow(const PyValue& dP, const PyValue& r, const PyValue& L, const PyValue& mu);

}  // namespace bms
