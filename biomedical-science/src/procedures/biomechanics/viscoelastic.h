// Linear viscoelastic tissue models under a step load at time zero: the standard linear solid
// in relaxation and in creep, and the Kelvin-Voigt element in creep.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"stress", "stress_inf"} (Pa): a spring E_inf parallel to a Maxwell arm E1-eta (Pa, Pa*s),
// a time t (s) after the step strain eps0.
PyResult bmed_sls_stress_relaxation(const PyValue& eps0, const PyValue& E_inf, const PyValue& E1, const PyValue& eta,
                                    const PyValue& t);

// {"strain", "strain_inf"}: the same solid a time t (s) after the step stress sigma (Pa).
PyResult bmed_sls_creep(const PyValue& sigma, const PyValue& E_inf, const PyValue& E1, const PyValue& eta,
                        const PyValue& t);

// {"strain"}: a spring E parallel to a dashpot eta (Pa, Pa*s) a time t (s) after the step
// stress sigma (Pa).
PyResult bmed_kelvin_voigt_creep(const PyValue& sigma, const PyValue& E, const PyValue& eta, const PyValue& t);

}  // namespace bms
