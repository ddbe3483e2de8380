// The postsynaptic potential of a passive membrane driven by an exponentially decaying
// synaptic current.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"V_t" (V), "t_peak" (s), "V_peak" (V)} for the membrane time constant tau_m (s), the synaptic
// decay tau_s (s), R_m (ohm), the current amplitude I0 (A, not 0) and the time t (s).
PyResult bmed_postsynaptic_potential(const PyValue& tau_m, const PyValue& tau_s, const PyValue& R_m, const PyValue& I0,
                                     const PyValue& t);

// PspCurveFn: the function value x -> A (exp(-x/tau_s) - exp(-x/tau_m)).
PyValue make_psp_curve_fn(PyValue amplitude, PyValue tau_s, PyValue tau_m);

}  // namespace bms
