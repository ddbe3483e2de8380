// The SEIR system integrated by Taylor series in dimensionless time up to the first maximum of
// the infectious fraction.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The first maximum of i for ds = -R0 s i, de = R0 s i - k e, di = k e - i (time in units of
// 1/gamma) from (s0, e0, i0), by steps of order N: the tuple (tau_peak, s, e, i) of floats; the
// Value error "no epidemic peak: the infectious fraction never rises" when i falls while R0 s has
// dropped to 1 or the time passes 100000; or the Value error "the integration could not follow
// this epidemic to its peak (...)" when a step cannot move the time on or 200000 steps go by
// before the peak. Any other error of an operation (the work limit) is returned unchanged.
PyResult _seir_taylor_peak(const PyValue& R0, const PyValue& k, const PyValue& s0, const PyValue& e0, const PyValue& i0,
                           const PyValue& N);

// sum(a[j] * x ** j) over the coefficient list a, added left to right from the int 0; neither
// Horner's rule nor compensation, so the value is the one the integrator steps with.
PyResult series_eval(const PyValue& a, const PyValue& x);

// series_eval as a function value of the two arguments (a, x); a missing one is None.
PyValue series_eval_fn();

}  // namespace bms
