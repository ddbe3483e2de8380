// The Hodgkin-Huxley resting potential: the unique zero of the steady-state current between
// -120 and +60 mV, accepted only when that state is stable.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The zero-current potential in V, from conductances in S/m^2 and reversal potentials in V;
// mpow is the sodium activation exponent handed to _hh_iv. Refuses unless the scan of the
// current on the 0.25 mV grid finds exactly one bracket.
PyResult _hh_rest_search(const PyValue& gna, const PyValue& gk, const PyValue& gl, const PyValue& ena,
                         const PyValue& ek, const PyValue& el, const PyValue& mpow);

// {"V_rest"} (V) from gNa, gK, gL (S/m^2) and ENa, EK, EL (V).
PyResult bmed_hh_resting_potential(const PyValue& gNa, const PyValue& gK, const PyValue& gL, const PyValue& ENa,
                                   const PyValue& EK, const PyValue& EL);

}  // namespace bms
