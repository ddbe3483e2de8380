// The odds ratio of an exposure-outcome 2x2 table with its Woolf (logit) confidence interval.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"OR", "lower", "upper"}: ad/(bc) for the cells a, b (exposed with and without the outcome)
// and c, d (unexposed), each a whole number of at least 1, and its limits at the confidence
// level 0.5 <= level < 1.
PyResult bmed_odds_ratio_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                            const PyValue& level);

}  // namespace bms
