// The steady-state ionic current of the Hodgkin-Huxley model and HhIvFn, the function value
// through which the resting-potential search evaluates it at one potential at a time.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// gna m_inf^mpow h_inf (v - ena) + gk n_inf^4 (v - ek) + gl (v - el), every gate at its steady
// state at v; potentials in mV, conductances in mS/cm^2, the current in uA/cm^2.
PyResult _hh_iv(const PyValue& v, const PyValue& gna, const PyValue& gk, const PyValue& gl, const PyValue& ena,
                const PyValue& ek, const PyValue& el, const PyValue& mpow);

// HhIvFn: a function value of the potential that calls _hh_iv with the items of `conductances`
// and `reversals` after it, bound by position, and `mpow` bound by the keyword "mpow".
PyValue make_hh_iv_fn(PyValue conductances, PyValue reversals, PyValue mpow);

}  // namespace bms
