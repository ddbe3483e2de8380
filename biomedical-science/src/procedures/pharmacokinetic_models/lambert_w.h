// The principal branch of the Lambert W function, solved from the logarithm of its argument so
// that arguments far beyond the range of a double need never be formed.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The positive w with w + ln w = L, that is W(e^L), by safeguarded Newton steps on runtime
// floats. Raises nothing of its own: for L below about -373 (a root below about 1.5e-162) the
// bracket's geometric mean underflows to 0 and the next logarithm fails with "math domain error";
// a runtime operator's error (the work limit) passes through unchanged.
PyResult _lambert_w(const PyValue& L);

}  // namespace bms
