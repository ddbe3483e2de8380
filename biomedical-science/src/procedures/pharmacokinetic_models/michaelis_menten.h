// Michaelis-Menten (saturable) elimination in one compartment: the time to fall between two
// concentrations, the steady state under a constant dosing rate, and the concentration at a time.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"t"}: the time (s) for the concentration to fall from C0 to C (kg/m^3) with the largest
// elimination rate Vmax (kg/s), the Michaelis constant Km (kg/m^3) and the volume V (m^3).
PyResult bmed_pk_michaelis_menten_time(const PyValue& C0, const PyValue& C, const PyValue& Vmax, const PyValue& Km,
                                       const PyValue& V);

// {"C_ss"}: the concentration (kg/m^3) at which the dosing rate R0 (kg/s) equals the elimination
// rate; refused unless R0 < Vmax.
PyResult bmed_pk_michaelis_menten_steady_state(const PyValue& R0, const PyValue& Vmax, const PyValue& Km);

// {"C"}: the concentration (kg/m^3) a time t (s) after a bolus giving C0, through Lambert W.
PyResult bmed_pk_michaelis_menten_concentration(const PyValue& C0, const PyValue& Vmax, const PyValue& Km,
                                                const PyValue& V, const PyValue& t);

}  // namespace bms
