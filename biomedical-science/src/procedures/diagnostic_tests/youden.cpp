// Youden cut-off: every distinct observed score is tried from the highest down, and J is kept as
// an exact Fraction so that ties between cut-offs never depend on float rounding.
#include "bms/procedures/diagnostic_tests/youden.h"

#include <optional>
#include <utility>
#include <vector>

#include "bms/procedures/diagnostic_tests/scores_check.h"
#include "ov/engine/border.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_SEPARATION =
    "the scores do not separate the groups (no cut-off with positive Youden index)";

struct Best {
  PyValue J, t, TP, FP;
};

PyResult fraction(const PyValue& a, const PyValue& b) {
  const PyValue args[] = {a, b};
  return ov::py::fraction_new(args);
}

}  // namespace

PyResult bmed_dx_youden_cutoff(const PyValue& scores_pos, const PyValue& scores_neg) {
  using namespace ov::py;
  OV_TRY(_scores_check(scores_pos, scores_neg));
  PyValue n1 = OV_TRY(py_len(scores_pos));
  PyValue n0 = OV_TRY(py_len(scores_neg));

  PyValue pos_set = OV_TRY(py_set(scores_pos));
  PyValue neg_set = OV_TRY(py_set(scores_neg));
  PyValue all = OV_TRY(py_or(pos_set, neg_set));
  PyValue descending = OV_TRY(py_sorted(all, true));
  const std::vector<PyValue> candidates = OV_TRY(value_iter(descending));

  std::optional<Best> best;
  for (const PyValue& t : candidates) {
    PyValue tp = OV_TRY(count_at_or_above(t, scores_pos));
    PyValue fp = OV_TRY(count_at_or_above(t, scores_neg));
    PyValue sens = OV_TRY(fraction(tp, n1));
    PyValue fpr = OV_TRY(fraction(fp, n0));
    PyValue j = OV_TRY(py_sub(sens, fpr));
    bool better = !best.has_value();
    if (!better) {
      // Strictly greater only: an equal J leaves the higher cut-off in place.
      PyValue lt = OV_TRY(py_lt(best->J, j));
      better = lt.as_bool();
    }
    if (better) best = Best{std::move(j), t, std::move(tp), std::move(fp)};
  }
  if (!best) ov::py::internal_failure("the checked score lists gave no cut-off candidate");

  PyValue separates = OV_TRY(py_lt(PyValue::from_int(0), best->J));
  OV_TRY(_require(separates.as_bool(), MSG_NO_SEPARATION));
  PyValue threshold = OV_TRY(py_float(best->t));
  PyValue sensitivity = OV_TRY(py_truediv(best->TP, n1));
  PyValue fp_rate = OV_TRY(py_truediv(best->FP, n0));
  PyValue specificity = OV_TRY(py_sub(PyValue::from_int(1), fp_rate));
  PyValue J = OV_TRY(py_float(best->J));
  return _finish(output_dict({{"threshold", std::move(threshold)},
                              {"sensitivity", std::move(sensitivity)},
                              {"specificity", std::move(specificity)},
                              {"J", std::move(J)}}));
}

}  // namespace bms
