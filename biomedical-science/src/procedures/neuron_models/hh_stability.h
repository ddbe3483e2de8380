// The linear stability test of a Hodgkin-Huxley steady state: the Jacobian of the four-variable
// model by central differences, its characteristic polynomial and the Routh-Hurwitz conditions.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// True when the state at v (mV) with every gate at its steady state is linearly stable, for the
// conductances gNa, gK, gL (S/m^2) and reversal potentials ENa, EK, EL (V). No refusals.
PyResult _hh_stable(const PyValue& v, const PyValue& gNa, const PyValue& gK, const PyValue& gL, const PyValue& ENa,
                    const PyValue& EK, const PyValue& EL);

// HhRhsFn: a function value of the state [v, m, h, n] answering [dv/dt, dm/dt, dh/dt, dn/dt],
// with the conductance tuple (mS/cm^2) and reversal tuple (mV) captured.
PyValue make_hh_rhs_fn(PyValue conductances, PyValue reversals);

}  // namespace bms
