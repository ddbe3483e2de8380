// The check that every score-list procedure of the diagnostic topic runs first, and the count
// of scores that a cut-off calls positive.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// None when both lists hold at least one score and every score is a finite number; else the
// refusal of the first check that fails.
PyResult _scores_check(const PyValue& scores_pos, const PyValue& scores_neg);

// The int number of scores s with threshold <= s, counted as the sum of a list of ones: a score
// equal to the cut-off is test-positive.
PyResult count_at_or_above(const PyValue& threshold, const PyValue& scores);

}  // namespace bms
