// The leaky integrator: the subthreshold membrane potential under a constant current, and the
// firing rate of the leaky integrate-and-fire neuron with reset and refractory period.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"V"} (V) a time t (s) after a constant current I (A) starts, from V0 (V), relaxing towards
// V_rest + R_m I with the time constant tau_m (s); R_m in ohm.
PyResult bmed_lif_subthreshold_voltage(const PyValue& tau_m, const PyValue& R_m, const PyValue& I,
                                       const PyValue& V_rest, const PyValue& V0, const PyValue& t);

// {"rate" (Hz), "ISI" (s)}: t_ref + tau_m ln((V_inf - V_reset)/(V_inf - V_th)) and its inverse,
// V_inf = V_rest + R_m I; refused unless V_reset < V_th < V_inf.
PyResult bmed_lif_firing_rate(const PyValue& tau_m, const PyValue& R_m, const PyValue& I, const PyValue& V_rest,
                              const PyValue& V_th, const PyValue& V_reset, const PyValue& t_ref);

}  // namespace bms
