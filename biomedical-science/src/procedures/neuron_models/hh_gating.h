// Hodgkin-Huxley gates under voltage clamp: the steady states at one potential, and the
// potassium gate and conductance a time after a step.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"m_inf", "h_inf", "n_inf"} at the clamped potential V (V), -150 mV <= V <= +100 mV.
PyResult bmed_hh_gating_steady_state(const PyValue& V);

// {"g_K" (S/m^2), "n"} a time t (s) after a step from V_hold to V_step (V), the gate starting
// at its steady state at V_hold; gK_max in S/m^2.
PyResult bmed_hh_potassium_conductance_clamp(const PyValue& gK_max, const PyValue& V_hold, const PyValue& V_step,
                                             const PyValue& t);

}  // namespace bms
