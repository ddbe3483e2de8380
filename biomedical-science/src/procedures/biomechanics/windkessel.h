// Windkessel models of the arterial tree: the two-element diastolic pressure decay and the input
// impedance of the two- and three-element models.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"P"}: the pressure (Pa) a time t (s) into diastole, falling from P0 towards Pv (Pa) with the
// time constant R*C (resistance Pa*s/m^3, compliance m^3/Pa).
PyResult bmed_windkessel_diastolic_decay(const PyValue& P0, const PyValue& Pv, const PyValue& R, const PyValue& C,
                                         const PyValue& t);

// {"Z_mod", "phase_deg"}: the modulus (Pa*s/m^3) and phase (degrees) of Zc + R/(1 + j 2 pi f R C)
// for model "two_element" (Zc None) or "three_element" (Zc required).
PyResult bmed_windkessel_input_impedance(const PyValue& model, const PyValue& R, const PyValue& C, const PyValue& f,
                                         const PyValue& Zc);

}  // namespace bms
