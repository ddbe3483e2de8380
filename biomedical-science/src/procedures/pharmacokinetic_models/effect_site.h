// The effect-compartment model: a one-compartment body after an IV bolus, linked with the rate
// ke0 to an effect site of negligible volume.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"Ce", "t_peak", "Ce_peak"}: the effect-site concentration (kg/m^3) a time t (s) after the
// dose D (kg), the time of its peak (s) and the peak value (kg/m^3), with the volume V (m^3),
// the elimination rate constant k and the equilibration rate constant ke0 (1/s).
PyResult bmed_pk_effect_site_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& ke0,
                                           const PyValue& t);

}  // namespace bms
