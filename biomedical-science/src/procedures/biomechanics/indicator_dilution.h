// Cardiac output by indicator dilution (Stewart-Hamilton): the injected mass over the area under
// the first-pass concentration curve.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"AUC" (mg*s/L), "CO" (m^3/s)} from the indicator mass m (kg) and the sampled curve: times t
// in s, concentrations C in mg/L, as lists.
PyResult bmed_indicator_dilution_cardiac_output(const PyValue& m, const PyValue& t, const PyValue& C);

}  // namespace bms
