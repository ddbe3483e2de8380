// Larmor (precession) frequency of nuclear spins in a magnetic field.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The proton's reduced gyromagnetic ratio gamma/2 pi in MHz/T, one cell per thread.
PyResult gamma_bar_proton_init();
PyResult gamma_bar_proton_get();

// {"f", "f_MHz", "omega"} from the flux density B (T) and the reduced gyromagnetic ratio
// gamma_bar (MHz/T, None for the proton), rounded to 12 digits.
PyResult bmed_larmor_frequency(const PyValue& B, const PyValue& gamma_bar);

}  // namespace bms
