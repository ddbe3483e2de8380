// The area under the ROC curve of a continuous diagnostic score, in its Mann-Whitney form.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"AUC", "U"}: U counts the (diseased, non-diseased) pairs with the diseased score higher, a
// tie one half; AUC = U / (n1 n0). Both floats.
PyResult bmed_dx_roc_auc(const PyValue& scores_pos, const PyValue& scores_neg);

}  // namespace bms
