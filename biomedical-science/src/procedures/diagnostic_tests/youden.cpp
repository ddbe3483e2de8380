// Youden cut-off: every distinct observed score is tried from the highest down, and J is kept as
// an exact Fraction so that ties between cut-offs never depend on float rounding.
#include "bms/procedures/diagnostic_tests/youden.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "bms/procedures/diagnostic_tests/scores_check.h"
#include "bms/procedures/double_stores.h"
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

// A double algorithm of its own, not the body below on other numbers: it counts with machine
// integers where the runtime keeps Fractions, so it stays beside the general path with its
// differential tests (ProceduresOnDoubles.YoudenCutoff). For two lists of finite floats that the
// set operations take: the candidates are the distinct scores (0.0 and -0.0 one score, spelt as
// its first occurrence in the positives, else in the negatives), highest first, and J = TP/n1 -
// FP/n0 is kept exactly as (TP n0 - FP n1) / (n1 n0), whose quotient of two exact binary64
// integers is the correctly rounded float(J). The same comparisons, sums and quotients are
// counted. Nothing when the scores do not separate the groups (the general path words that
// refusal) or the budget does not hold the steps.
std::optional<PyResult> youden_f64(const PyValue& scores_pos, const PyValue& scores_neg) {
  using ov::py::Tag;
  if (!scores_pos.is(Tag::List) || !scores_neg.is(Tag::List)) return std::nullopt;
  std::optional<std::vector<double>> pos = finite_floats(scores_pos);
  if (!pos) return std::nullopt;
  std::optional<std::vector<double>> neg = finite_floats(scores_neg);
  if (!neg || pos->empty() || neg->empty()) return std::nullopt;
  if (pos->size() > ov::py::SET_MAX_ITEMS || neg->size() > ov::py::SET_MAX_ITEMS) return std::nullopt;
  uint64_t steps = 3;  // 1 <= n1, 1 <= n0, and the lists joined for their check

  std::vector<double> candidates;
  for (const std::vector<double>* group : {&*pos, &*neg})
    for (double x : *group)
      if (std::find(candidates.begin(), candidates.end(), x) == candidates.end()) candidates.push_back(x);
  std::sort(candidates.begin(), candidates.end(), std::greater<>());

  const int64_t n1 = static_cast<int64_t>(pos->size()), n0 = static_cast<int64_t>(neg->size());
  const auto at_or_above = [&steps](double t, const std::vector<double>& scores) {
    int64_t count = 0;
    for (double s : scores) count += t <= s ? 1 : 0;
    steps += scores.size() + static_cast<uint64_t>(count);  // the comparisons, then the sum of ones
    return count;
  };
  bool first = true;
  int64_t best_num = 0, best_tp = 0, best_fp = 0;
  double best_t = 0.0;
  for (double t : candidates) {
    const int64_t tp = at_or_above(t, *pos);
    const int64_t fp = at_or_above(t, *neg);
    const int64_t num = tp * n0 - fp * n1;
    ++steps;  // sens - fpr
    bool better = first;
    if (!first) {
      ++steps;  // best J < J
      better = best_num < num;
    }
    if (better) {
      best_num = num;
      best_t = t;
      best_tp = tp;
      best_fp = fp;
    }
    first = false;
  }
  ++steps;  // 0 < J
  if (!(0 < best_num)) return std::nullopt;
  steps += 3;  // TP / n1, FP / n0 and 1 - FP / n0
  if (!take_work_steps(steps)) return std::nullopt;
  const double sensitivity = static_cast<double>(best_tp) / static_cast<double>(n1);
  const double fp_rate = static_cast<double>(best_fp) / static_cast<double>(n0);
  const double J = static_cast<double>(best_num) / static_cast<double>(n1 * n0);
  return _finish(output_dict({{"threshold", PyValue::from_float(best_t)},
                              {"sensitivity", PyValue::from_float(sensitivity)},
                              {"specificity", PyValue::from_float(1.0 - fp_rate)},
                              {"J", PyValue::from_float(J)}}));
}

}  // namespace

PyResult bmed_dx_youden_cutoff(const PyValue& scores_pos, const PyValue& scores_neg) {
  using namespace ov::py;
  if (detail::compare_guard_open()) {
    if (std::optional<PyResult> fast = youden_f64(scores_pos, scores_neg)) return std::move(*fast);
  }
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
