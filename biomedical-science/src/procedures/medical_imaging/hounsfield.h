// CT number in Hounsfield units from linear attenuation coefficients.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"HU", "mu_rel"} from the attenuation coefficients of the material, water and air (1/m; the
// dispatcher passes 0.0 for an absent mu_air), rounded to 12 digits.
PyResult bmed_hounsfield_units(const PyValue& mu, const PyValue& mu_water, const PyValue& mu_air);

}  // namespace bms
