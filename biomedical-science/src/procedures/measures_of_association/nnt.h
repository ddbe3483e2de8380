// The absolute risk reduction of a two-arm trial and the number needed to treat, with Wald limits.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"ARR", "ARR_lower", "ARR_upper", "NNT", "NNT_lower", "NNT_upper"}: the control risk minus the
// treated risk with its unpooled Wald interval, and their reciprocals, for events_t of n_t treated
// and events_c of n_c controls at the confidence level 0.5 <= level < 1. Refused unless the lower
// limit of the risk reduction is above zero, so that every NNT is finite and positive.
PyResult bmed_nnt_ci(const PyValue& events_t, const PyValue& n_t, const PyValue& events_c, const PyValue& n_c,
                     const PyValue& level);

}  // namespace bms
