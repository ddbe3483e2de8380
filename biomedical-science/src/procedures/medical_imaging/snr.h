// Signal-to-noise ratio gained by averaging acquisitions with independent noise.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"SNR", "gain", "N"} after averaging: from the single-acquisition SNR1 and either the number
// of averages N (an int) or a target SNR_target, the other of the two being None. With a
// target, the outputs describe the smallest whole number of averages that reaches it.
PyResult bmed_snr_averaging(const PyValue& SNR1, const PyValue& N, const PyValue& SNR_target);

}  // namespace bms
