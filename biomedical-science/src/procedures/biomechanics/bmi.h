// Body mass index from mass and height.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"BMI", "BMI_prime"} from the mass m (kg) and the height h (m), rounded to 12 digits.
PyResult bmed_bmi(const PyValue& m, const PyValue& h);

}  // namespace bms
