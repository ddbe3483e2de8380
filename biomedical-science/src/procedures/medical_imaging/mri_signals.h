// MRI signal models from relaxation times and sequence timing: spin echo, spoiled gradient echo
// (the Ernst equation), inversion recovery and the Ernst angle. Times in s, angles in rad.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"S"} = M0 (1 - exp(-TR/T1)) exp(-TE/T2), in the units of M0.
PyResult bmed_mri_spin_echo_signal(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                   const PyValue& T2);

// {"S"}: the steady-state spoiled gradient-echo signal at the flip angle alpha (0 < alpha <= pi/2).
PyResult bmed_mri_spoiled_gradient_echo(const PyValue& M0, const PyValue& TR, const PyValue& TE, const PyValue& T1,
                                        const PyValue& T2star, const PyValue& alpha);

// {"Mz_ratio", "TI_null"}: the signed Mz/M0 at the inversion time TI and the nulling inversion time.
PyResult bmed_mri_inversion_recovery(const PyValue& T1, const PyValue& TR, const PyValue& TI);

// {"alpha", "alpha_deg", "S_rel"}: the Ernst angle arccos(exp(-TR/T1)) and the signal there.
PyResult bmed_mri_ernst_angle(const PyValue& TR, const PyValue& T1);

}  // namespace bms
