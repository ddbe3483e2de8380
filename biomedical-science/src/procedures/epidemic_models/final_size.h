// The final-size relation of a closed SIR-type epidemic, shared by the SIR and SEIR final sizes.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The relation f(x) = ln(s0 / x) - R0 ((s0 + i) - x) as a function value capturing s0, R0, i.
PyValue final_size_relation(PyValue s0, PyValue R0, PyValue i);

// s_inf, the root of the relation below min(s0, 1/R0), by at most 400 halvings of the bracket
// [0.5 s0 exp(-R0 (s0 + i)), min(s0, 1/R0)]. The first error met is returned unchanged: "no
// root in the interval" when rounding leaves both ends positive, ZeroDivision when the lower end
// underflows to 0 (R0 (s0 + i) of about 745 or more).
PyResult _final_size(const PyValue& R0, const PyValue& s0, const PyValue& i);

}  // namespace bms
