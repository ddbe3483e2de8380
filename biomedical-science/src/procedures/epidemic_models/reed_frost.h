// The Reed-Frost chain-binomial epidemic in a small closed group: the exact distribution of the
// final size, its mean and the chance of no spread.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"mean_final", "P_no_spread", "distribution"}: with n susceptibles, m infectives (both 1 to 30)
// and a per-pair infection probability p in a generation, the probabilities of 0 ... n infected
// in the end (a list of n + 1 floats), their mean and the first of them.
PyResult bmed_epi_reed_frost_final_size(const PyValue& n, const PyValue& m, const PyValue& p);

}  // namespace bms
