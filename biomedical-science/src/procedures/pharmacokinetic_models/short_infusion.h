// A single constant-rate infusion of fixed duration into a one-compartment body with first-order
// elimination.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"C", "C_end"}: the concentration (kg/m^3) a time t (s) after the start of an infusion at the
// rate R0 (kg/s) lasting T_inf (s), and the concentration at its end, with the clearance CL
// (m^3/s) and the volume V (m^3).
PyResult bmed_pk_short_infusion(const PyValue& R0, const PyValue& T_inf, const PyValue& CL, const PyValue& V,
                                const PyValue& t);

}  // namespace bms
