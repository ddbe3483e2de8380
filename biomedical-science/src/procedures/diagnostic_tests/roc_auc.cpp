// ROC area over all n1 n0 pairs of scores: no ranking, so ties need no special handling beyond
// the half point, and the exact sum keeps U a whole or half number.
#include "bms/procedures/diagnostic_tests/roc_auc.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bms/procedures/diagnostic_tests/scores_check.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"

namespace bms {

PyResult bmed_dx_roc_auc(const PyValue& scores_pos, const PyValue& scores_neg) {
  using namespace ov::py;
  OV_TRY(_scores_check(scores_pos, scores_neg));
  const std::vector<PyValue> pos = OV_TRY(value_iter(scores_pos));
  const std::vector<PyValue> neg = OV_TRY(value_iter(scores_neg));
  std::vector<PyValue> pair_scores;
  // Engine inputs hold at most 200 scores a list; a larger direct call grows the list as it goes.
  pair_scores.reserve(std::min<size_t>(pos.size() * neg.size(), 200 * 200));
  for (const PyValue& x : pos) {
    for (const PyValue& y : neg) {
      PyValue higher = OV_TRY(py_lt(y, x));
      double score = 0.0;
      if (higher.as_bool()) {
        score = 1.0;
      } else if (value_eq(x, y)) {
        score = 0.5;
      }
      pair_scores.push_back(PyValue::from_float(score));
    }
  }
  PyValue u = OV_TRY(math_fsum_values(pair_scores));
  PyValue n1 = OV_TRY(py_len(scores_pos));
  PyValue n0 = OV_TRY(py_len(scores_neg));
  PyValue pairs = OV_TRY(py_mul(n1, n0));
  PyValue auc = OV_TRY(py_truediv(u, pairs));
  return _finish(output_dict({{"AUC", std::move(auc)}, {"U", std::move(u)}}));
}

}  // namespace bms
