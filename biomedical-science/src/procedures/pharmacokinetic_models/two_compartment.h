// The linear two-compartment model after an IV bolus (elimination from the central compartment),
// whose central concentration is A exp(-alpha t) + B exp(-beta t).
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"V1", "k10", "k12", "k21", "CL", "Vss"}: the micro-constants (1/s), the central volume and
// the volume at steady state (m^3) and the clearance (m^3/s) from the dose D (kg) and a fitted
// biexponential curve, coefficients A, B (kg/m^3) and exponents alpha > beta (1/s).
PyResult bmed_pk_two_compartment_micro_constants(const PyValue& D, const PyValue& A, const PyValue& alpha,
                                                 const PyValue& B, const PyValue& beta);

// {"alpha", "beta", "A", "B", "C"}: the macro-constants (1/s, kg/m^3) and the central
// concentration (kg/m^3) a time t (s) after the dose D (kg), from the central volume V1 (m^3)
// and the micro-constants k10, k12, k21 (1/s).
PyResult bmed_pk_two_compartment_bolus(const PyValue& D, const PyValue& V1, const PyValue& k10, const PyValue& k12,
                                       const PyValue& k21, const PyValue& t);

}  // namespace bms
