// The one-compartment model with first-order elimination under repeated or constant dosing: the
// time to a fraction of the infusion plateau and the steady state of repeated IV boluses.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"t"}: the time (s) at which a constant infusion started from zero reaches the fraction
// 0 < f < 1 of its steady state, from the clearance CL (m^3/s) and the volume V (m^3).
PyResult bmed_pk_time_to_steady_state_fraction(const PyValue& CL, const PyValue& V, const PyValue& f);

// {"C_max_ss", "C_min_ss", "C_avg_ss", "R_ac"}: the steady-state peak, trough and average
// (kg/m^3) and the accumulation factor of boluses D (kg) every tau (s), with the volume V (m^3)
// and the elimination rate constant k (1/s).
PyResult bmed_pk_steady_state_iv(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& tau);

}  // namespace bms
