// The log-rank (Mantel-Cox) test of equal survival in two groups.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"chi_square", "p_value"} from the times and event indicators of group 1 and group 2.
PyResult bmed_logrank_test(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                           const PyValue& events2);

}  // namespace bms
