// The pieces shared by every procedure with a Bateman-form curve: the check that two first-order
// rate constants are positive and apart, and the steady-state curve under repeated oral doses.
#pragma once

#include "bms/procedures/float_fast.h"
#include "bms/procedures/framework.h"

namespace bms {

// None when ka and k are positive finite numbers with |ka - k| > 1e-06 max(ka, k); otherwise a
// refusal. The messages always call the pair ka and k, whichever constants the caller passes.
PyResult _bateman_check(const PyValue& ka, const PyValue& k);

// _bateman_check on finite floats, tallied in `c`: the two positivity tests, ka - k, the larger
// of the pair, the tolerance and its comparison with the gap, six steps; true when it passes.
bool bateman_f64(CountedF64& c, double ka, double k);

// The function value t -> q (exp(-k t)/rk - exp(-ka t)/ra), the concentration a time t after a
// dose at the steady state of repeated oral doses, with rk = 1 - exp(-k tau) and
// ra = 1 - exp(-ka tau). It keeps the five values and changes none of them, so it can be called
// any number of times; arguments after the first are ignored, and without one t is None and
// the first product fails with the runtime's error.
PyValue oral_ss_curve(PyValue q, PyValue k, PyValue rk, PyValue ka, PyValue ra);

}  // namespace bms
