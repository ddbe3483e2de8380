// Ultrasound: the wavelength in a medium, the reflection and transmission at a flat interface,
// and the transmission through one matching layer, all at normal incidence.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"wavelength", "wavelength_mm", "period", "k"} from the frequency f (Hz) and the speed of
// sound c (m/s; the dispatcher passes 1540.0 when none was given).
PyResult bmed_ultrasound_wavelength(const PyValue& f, const PyValue& c);

// {"R", "T", "r_p", "t_p"}: intensity and pressure coefficients between the acoustic
// impedances Z1 and Z2 (kg/(m^2*s)).
PyResult bmed_ultrasound_interface(const PyValue& Z1, const PyValue& Z2);

// {"T", "kd"}: the intensity transmitted from Z1 through a layer Zm of thickness d (m) and sound
// speed c_m (m/s) into Z2 at the frequency f (Hz), and the layer's phase thickness.
PyResult bmed_ultrasound_matching_layer(const PyValue& Z1, const PyValue& Zm, const PyValue& Z2, const PyValue& d,
                                        const PyValue& c_m, const PyValue& f);

}  // namespace bms
