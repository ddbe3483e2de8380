// The shared front end of the MRI decay fits: a checked log-linear fit that must fall.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The tuple (slope, intercept) of the least-squares line ln y = intercept + slope * t, unrounded,
// after checking that t and y pair up (at least two points) and that the fitted slope is
// negative; `label` names t in the refusal of a signal that does not decay.
PyResult _decay_fit(const PyValue& t, const PyValue& y, const PyValue& label);

}  // namespace bms
