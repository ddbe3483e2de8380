// Non-compartmental analysis of a concentration profile after an IV bolus.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"AUC_last", "lambda_z", "t_half", "AUC_inf", "CL", "Vz"} from the dose D (kg), the times t (h),
// the concentrations C (mg/L) and the number of last points n_terminal for the terminal slope,
// rounded to 12 digits.
PyResult bmed_pk_nca_iv_bolus(const PyValue& D, const PyValue& t, const PyValue& C, const PyValue& n_terminal);

}  // namespace bms
