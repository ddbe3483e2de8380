// X-ray attenuation of a narrow monoenergetic beam through a stack of tissue layers.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"T", "I"}: the transmitted fraction exp(-sum (mu/rho)_i rho_i x_i) and I0 T, from the
// incident intensity I0 (W/m^2) and three per-layer lists in cm^2/g, g/cm^3 and cm.
PyResult bmed_xray_attenuation_layers(const PyValue& I0, const PyValue& mu_rho, const PyValue& rho, const PyValue& x);

}  // namespace bms
