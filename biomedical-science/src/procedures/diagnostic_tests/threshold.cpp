// The 2x2 table of a diagnostic score at one cut-off, with its sensitivity and specificity.
#include "bms/procedures/diagnostic_tests/threshold.h"

#include <utility>

#include "bms/procedures/diagnostic_tests/scores_check.h"
#include "ov/py/builtins.h"
#include "ov/py/ops.h"

namespace bms {

PyResult bmed_dx_threshold_sensitivity_specificity(const PyValue& scores_pos, const PyValue& scores_neg,
                                                   const PyValue& threshold) {
  using namespace ov::py;
  // The check guarantees both lists hold at least one finite score. This makes n1 and n0 at least
  // 1, so neither division below can be by zero.
  OV_TRY(_scores_check(scores_pos, scores_neg));
  OV_TRY(_finite("the threshold", {threshold}));
  // A score equal to the cut-off counts as positive. For positives [0.2, 0.5, 0.9] at threshold
  // 0.5, TP = 2, FN = 1 and sensitivity = 2/3.
  PyValue tp = OV_TRY(count_at_or_above(threshold, scores_pos));
  PyValue fp = OV_TRY(count_at_or_above(threshold, scores_neg));
  PyValue n1 = OV_TRY(py_len(scores_pos));
  PyValue n0 = OV_TRY(py_len(scores_neg));
  PyValue fn = OV_TRY(py_sub(n1, tp));
  PyValue tn = OV_TRY(py_sub(n0, fp));
  // TP + FN equals n1 and TN + FP equals n0; these are rebuilt from the counts rather than reused
  // from the lengths.
  PyValue diseased = OV_TRY(py_add(tp, fn));
  PyValue sensitivity = OV_TRY(py_truediv(tp, diseased));
  PyValue healthy = OV_TRY(py_add(tn, fp));
  PyValue specificity = OV_TRY(py_truediv(tn, healthy));
  return _finish(output_dict({{"sensitivity", std::move(sensitivity)},
                              {"specificity", std::move(specificity)},
                              {"TP", std::move(tp)},
                              {"FN", std::move(fn)},
                              {"TN", std::move(tn)},
                              {"FP", std::move(fp)}}));
}

}  // namespace bms
