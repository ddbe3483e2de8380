// Intravenous bolus doses into one compartment with first-order elimination: the concentration
// after one dose, after the nth of equal doses, and the area under the curve of one dose.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"C", "fraction_remaining"}: (D / V) e^(-k t) (kg/m^3) and e^(-k t), for a dose D (kg), a
// volume V (m^3), a rate constant k (1/s) and a time t (s) after the dose.
PyResult bmed_pk_iv_bolus_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& t);

// {"C_max_n", "C"}: the concentration (kg/m^3) just after the nth (1 to 200) of equal doses D
// given every tau (s), and a time t (0 to tau) after it, by superposition.
PyResult bmed_pk_nth_dose_iv(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& tau, const PyValue& n,
                             const PyValue& t);

// {"AUC_inf", "AUC_0_t"}: D / CL and the area up to t (kg*s/m^3) for a clearance CL (m^3/s).
PyResult bmed_pk_auc_iv_bolus(const PyValue& D, const PyValue& CL, const PyValue& V, const PyValue& t);

}  // namespace bms
