// Area under a sampled concentration-time curve by the trapezoid rules.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"AUC"} from the times t, the concentrations C (lists in the user's units) and the method
// "linear" or "linear_up_log_down", rounded to 12 digits.
PyResult bmed_pk_auc_trapezoid(const PyValue& t, const PyValue& C, const PyValue& method);

}  // namespace bms
