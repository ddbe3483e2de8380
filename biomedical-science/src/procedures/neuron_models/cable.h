// The passive cable in steady state: the voltage along it and its input resistance for a
// sealed, killed or semi-infinite far end.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"V_x" (V), "R_in" (ohm)} for Rm (ohm*m^2), Ri (ohm*m), the diameter d (m), the position x (m),
// the held voltage V0 (V), end "sealed", "killed" or "infinite", and the length L (m), which a
// finite cable needs and an infinite one must not have (None when absent).
PyResult bmed_cable_steady_state(const PyValue& Rm, const PyValue& Ri, const PyValue& d, const PyValue& x,
                                 const PyValue& V0, const PyValue& end, const PyValue& L);

}  // namespace bms
