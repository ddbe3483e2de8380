// Constant-rate intravenous infusions into one compartment with first-order elimination: the
// concentration during one infusion, the steady state of repeated short infusions, and the
// loading bolus with the maintenance rate that hold a target concentration.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"C", "C_ss"}: (R0 / CL)(1 - e^(-CL t / V)) and R0 / CL (kg/m^3) for a rate R0 (kg/s), a
// clearance CL (m^3/s), a volume V (m^3) and a time t (s) since the infusion started.
PyResult bmed_pk_infusion_concentration(const PyValue& R0, const PyValue& CL, const PyValue& V, const PyValue& t);

// {"C_max_ss", "C_min_ss"}: the steady-state concentration (kg/m^3) at the end of each infusion
// of duration T_inf (s) and at the end of each interval tau (s), T_inf < tau.
PyResult bmed_pk_intermittent_infusion_steady_state(const PyValue& R0, const PyValue& T_inf, const PyValue& tau,
                                                    const PyValue& CL, const PyValue& V);

// {"LD", "R0"}: the bolus C_target V (kg) and the infusion rate C_target CL (kg/s).
PyResult bmed_pk_loading_maintenance(const PyValue& C_target, const PyValue& V, const PyValue& CL);

}  // namespace bms
