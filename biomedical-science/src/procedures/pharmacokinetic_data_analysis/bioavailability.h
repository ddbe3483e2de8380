// Absolute bioavailability from an IV and an oral concentration profile.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"AUC_iv", "AUC_oral", "F"} from the two doses (kg) and the two profiles (times and
// concentrations as lists in the user's units), rounded to 12 digits.
PyResult bmed_pk_bioavailability_from_profiles(const PyValue& D_iv, const PyValue& t_iv, const PyValue& C_iv,
                                               const PyValue& D_oral, const PyValue& t_oral, const PyValue& C_oral);

}  // namespace bms
