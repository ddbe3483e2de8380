// The risk ratio of a cohort 2x2 table with its log-scale (Katz) confidence interval.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"RR", "lower", "upper"}: [a/(a + b)]/[c/(c + d)] for the cells a, b (exposed with and without
// the outcome) and c, d (unexposed), each a whole number of at least 1, and its limits at the
// confidence level 0.5 <= level < 1.
PyResult bmed_relative_risk_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                               const PyValue& level);

}  // namespace bms
