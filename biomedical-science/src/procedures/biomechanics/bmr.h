// Basal metabolic rate by the Mifflin-St Jeor or the revised Harris-Benedict regression, and
// the two module constants it reads.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"BMR_kcal_day", "BMR_W", "BMR_MJ_day"} from the mass m (kg), the height h (m), the age in
// years, the sex ("male" or "female") and the regression's name.
PyResult bmed_bmr(const PyValue& m, const PyValue& h, const PyValue& age, const PyValue& sex, const PyValue& equation);

// 4184 J / 86400 s: kcal/day to W.
PyResult kcal_day_to_w_init();
PyResult kcal_day_to_w_get();
// The tuple ("mifflin_st_jeor", "harris_benedict_revised").
PyResult bmr_equations_init();
PyResult bmr_equations_get();

}  // namespace bms
