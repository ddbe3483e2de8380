// Hepatic clearance and extraction ratio by the well-stirred and the parallel-tube liver models.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// None when the blood flow Q and the intrinsic clearance CL_int are positive and the unbound
// fraction fu lies in (0, 1]; else the refusal of the first check that fails.
PyResult _hepatic_check(const PyValue& Q, const PyValue& fu, const PyValue& CL_int);

// {"CL_H", "E"} of the well-stirred model from Q (m^3/s), fu and CL_int (m^3/s).
PyResult bmed_pk_hepatic_clearance_well_stirred(const PyValue& Q, const PyValue& fu, const PyValue& CL_int);

// {"CL_H", "E"} of the parallel-tube model from Q (m^3/s), fu and CL_int (m^3/s).
PyResult bmed_pk_hepatic_clearance_parallel_tube(const PyValue& Q, const PyValue& fu, const PyValue& CL_int);

}  // namespace bms
