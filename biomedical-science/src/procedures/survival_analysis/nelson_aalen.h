// The Nelson-Aalen cumulative hazard at a time.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"H_t"} from follow-up times, event indicators and the time t.
PyResult bmed_nelson_aalen_hazard(const PyValue& times, const PyValue& events, const PyValue& t);

}  // namespace bms
