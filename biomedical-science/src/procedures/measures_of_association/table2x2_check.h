// The cell check shared by the estimates of one exposure-outcome 2x2 table: the relative risk and
// the odds ratio.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// None when each of the cells a (exposed with the outcome), b (exposed without it), c and d
// (the same for the unexposed) is a whole number of at least 1; otherwise the refusal of the
// first that is not, tested in the order a, b, c, d.
PyResult _table2x2_check(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d);

}  // namespace bms
