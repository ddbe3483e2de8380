// The Mantel-Haenszel odds ratio pooled over strata, with the Robins-Breslow-Greenland interval.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"OR_MH", "lower", "upper"}: sum(a d / n) / sum(b c / n) over the rows [a, b, c, d] of tables,
// one row per stratum of whole counts >= 0 with n = a + b + c + d > 0, and its limits at the
// confidence level 0.5 <= level < 1.
PyResult bmed_mantel_haenszel_odds_ratio(const PyValue& tables, const PyValue& level);

}  // namespace bms
