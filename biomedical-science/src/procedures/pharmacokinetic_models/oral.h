// The one-compartment model with first-order absorption and elimination (the Bateman function):
// the peak and the concentration after one oral dose, and the steady state of repeated doses.
// Inputs in SI: F a plain fraction 0 < F <= 1, D in kg, V in m^3, ka and k in 1/s, t and tau in s.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"t_max", "C_max"}: the time (s) and height (kg/m^3) of the concentration peak.
PyResult bmed_pk_oral_peak(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka, const PyValue& k);

// {"C", "AUC_0_t"}: the concentration (kg/m^3) a time t after the dose and the exact area under
// the curve from 0 to t (kg*s/m^3).
PyResult bmed_pk_oral_concentration(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                                    const PyValue& k, const PyValue& t);

// {"C_max_ss", "t_max_ss", "C_min_ss"}: the steady-state peak (kg/m^3), its time after a dose
// (s) and the trough at the dosing times (kg/m^3) of equal doses every tau.
PyResult bmed_pk_steady_state_oral(const PyValue& F, const PyValue& D, const PyValue& V, const PyValue& ka,
                                   const PyValue& k, const PyValue& tau);

}  // namespace bms
