// Elimination rate constant and half-life from a log-linear fit of concentration data.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"k", "t_half", "C0"} from the times t and concentrations C (lists in the user's units),
// rounded to 12 digits.
PyResult bmed_pk_terminal_half_life_fit(const PyValue& t, const PyValue& C);

}  // namespace bms
