// Log-rank test: observed against expected events of group 1 over the pooled event times, with
// the hypergeometric variance; the p-value is the chi-square(1) tail erfc(sqrt(chi2 / 2)). The
// accumulators are plain left-to-right float sums in ascending time (not compensated), and the
// variance of a time is skipped when one subject alone is at risk, where n - 1 would be 0.
#include "bms/procedures/survival_analysis/logrank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "bms/procedures/double_stores.h"
#include "bms/procedures/kept_outputs.h"
#include "bms/procedures/survival_analysis/survival_data.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_NO_VARIANCE = "the log-rank variance is zero (no informative event times)";

// The number of times x with u <= x, as sum() of a list of ones.
PyResult at_risk(const PyValue& u, const std::vector<PyValue>& ts) {
  size_t ones = 0;
  bool floats = u.is(ov::py::Tag::Float);
  for (const PyValue& x : ts) floats = floats && x.is(ov::py::Tag::Float);
  if (floats) {
    // Comparisons of floats cannot fail: their steps are counted at once first.
    OV_TRY_VOID(ov::py::work_steps(ts.size()));
    for (const PyValue& x : ts)
      if (u.as_float() <= x.as_float()) ++ones;
    return sum_of_ones(ones);
  }
  for (const PyValue& x : ts) {
    PyValue in = OV_TRY(ov::py::py_le(u, x));
    if (in.as_bool()) ++ones;
  }
  return sum_of_ones(ones);
}

// The number of positions with ts[i] == u and es[i] == 1, as sum() of a list of ones.
PyResult events_at(const PyValue& u, const std::vector<PyValue>& ts, const std::vector<PyValue>& es) {
  const PyValue one = PyValue::from_int(1);
  size_t ones = 0;
  for (size_t i = 0; i < ts.size() && i < es.size(); ++i)
    if (ov::py::value_eq(ts[i], u) && ov::py::value_eq(es[i], one)) ++ones;
  return sum_of_ones(ones);
}

// The same two counts for every pooled event time at once, for float times (none NaN) and int
// indicators: read from the group's sorted times, each count the one a row's comparisons would
// find, with the same steps. `ok` is false, and nothing is prepared, outside that case.
struct SortedCounts {
  bool ok = false;
  std::vector<double> sorted_t;
  std::vector<size_t> events;  // by position in the pooled event times

  SortedCounts(const std::vector<PyValue>& us, const std::vector<PyValue>& ts, const std::vector<PyValue>& es) {
    using ov::py::Tag;
    ok = ov::py::detail::compare_guard_open();
    for (const PyValue& u : us) ok = ok && u.is(Tag::Float);
    for (const PyValue& t : ts) ok = ok && t.is(Tag::Float) && !std::isnan(t.as_float());
    for (const PyValue& e : es) ok = ok && e.is(Tag::Int);
    if (!ok) return;
    for (const PyValue& t : ts) sorted_t.push_back(t.as_float());
    std::sort(sorted_t.begin(), sorted_t.end());
    std::vector<double> event_u;
    for (const PyValue& u : us) event_u.push_back(u.as_float());  // ascending, distinct
    events.assign(us.size(), 0);
    for (size_t i = 0; i < ts.size() && i < es.size(); ++i) {
      if (es[i].as_int() != 1) continue;
      const double t = ts[i].as_float();
      auto k = std::lower_bound(event_u.begin(), event_u.end(), t);
      if (k != event_u.end() && *k == t) ++events[static_cast<size_t>(k - event_u.begin())];
    }
  }

  // at_risk(u, ts): u <= s is not s < u.
  PyResult at_risk(const PyValue& u) const {
    OV_TRY_VOID(ov::py::work_steps(sorted_t.size()));  // the comparisons, which cannot fail here
    const auto first = std::lower_bound(sorted_t.begin(), sorted_t.end(), u.as_float());
    return sum_of_ones(static_cast<size_t>(sorted_t.end() - first));
  }
  // events_at(u, ts, es) for the pooled event time u at position `row`.
  PyResult events_at(size_t row) const { return sum_of_ones(events[row]); }
};

// The test below on machine numbers, an algorithm of its own (the counts of each pooled event time
// read from the sorted groups), held against the runtime's by its differential tests: for float
// times and indicators 0 and 1 that pass both checks, with at most SET_MAX_ITEMS subjects in all
// (the pooled event times make a set): the counts of each pooled event time read from the groups,
// every count an exact int in binary64, the accumulators computed in the same order as on values.
// The steps: both checks, the two lists joined, each row's comparisons and sums with its seven
// operations and, where more than one subject is at risk, the nine of the variance term; then 0 <
// var and the four operations of the statistic. Nothing when the variance is not positive, an
// operation would fail, or the budget does not hold the steps.
std::optional<PyResult> logrank_f64(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                                    const PyValue& events2) {
  std::optional<F64Group> g1 = f64_group(times1, events1, ov::py::SET_MAX_ITEMS);
  if (!g1) return std::nullopt;
  std::optional<F64Group> g2 = f64_group(times2, events2, ov::py::SET_MAX_ITEMS);
  if (!g2 || g1->size() + g2->size() > ov::py::SET_MAX_ITEMS) return std::nullopt;
  const std::vector<double> us = f64_event_times({&*g1, &*g2});
  const F64Counts c1 = f64_counts(us, *g1), c2 = f64_counts(us, *g2);

  CountedF64 c;
  c.steps = g1->check_steps() + g2->check_steps() + 2 + c1.steps + c2.steps;
  double o1 = 0.0, e1_sum = 0.0, var = 0.0;
  for (size_t k = 0; k < us.size(); ++k) {
    const int64_t n1 = static_cast<int64_t>(c1.at_risk[k]), n2 = static_cast<int64_t>(c2.at_risk[k]);
    const int64_t d1 = static_cast<int64_t>(c1.events[k]), d2 = static_cast<int64_t>(c2.events[k]);
    const int64_t d = d1 + d2, n = n1 + n2;
    const auto f = [](int64_t i) { return static_cast<double>(i); };
    c.steps += 2;  // d1 + d2, n1 + n2
    o1 = c.add(o1, f(d1));
    ++c.steps;  // d * n1
    const double expected = c.div(f(d * n1), f(n));
    e1_sum = c.add(e1_sum, expected);
    ++c.steps;  // 1 < n
    if (1 < n) {
      const double q1 = c.div(f(n1), f(n));
      const double q2 = c.div(f(n2), f(n));
      double term = c.mul(f(d), q1);
      term = c.mul(term, q2);
      c.steps += 2;  // n - d, n - 1
      term = c.mul(term, f(n - d));
      term = c.div(term, f(n - 1));
      var = c.add(var, term);
    }
  }
  if (!c.lt(0, var)) return std::nullopt;
  const double diff = c.sub(o1, e1_sum);
  const double squared = c.pow(diff, 2);
  const double chi_square = c.div(squared, var);
  const double half = c.div(chi_square, 2.0);
  const double root = c.fn(ov::pymath::MathFn::Sqrt, half);
  const double p_value = c.fn(ov::pymath::MathFn::Erfc, root);
  if (!c.finish()) return std::nullopt;
  thread_local KeptFloatOutputs<2> outputs({"chi_square", "p_value"});
  return outputs({chi_square, p_value});
}

}  // namespace

PyResult bmed_logrank_test(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                           const PyValue& events2) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = logrank_f64(times1, events1, times2, events2)) return std::move(*fast);
  using ov::pymath::math_erfc;
  using ov::pymath::math_sqrt;
  PyValue checked1 = OV_TRY(_times_events_check(times1, events1, "group 1"));
  const auto [t1, e1] = OV_TRY(unpack_checked(checked1));
  PyValue checked2 = OV_TRY(_times_events_check(times2, events2, "group 2"));
  const auto [t2, e2] = OV_TRY(unpack_checked(checked2));

  PyValue o1 = PyValue::from_float(0.0);
  PyValue e1_sum = PyValue::from_float(0.0);
  PyValue var = PyValue::from_float(0.0);

  PyValue all_t = OV_TRY(py_add(t1, t2));
  PyValue all_e = OV_TRY(py_add(e1, e2));
  // The pairs of zip(all_t, all_e), side by side up to the shorter list, read without building them.
  const std::vector<PyValue> pair_t = OV_TRY(value_iter(all_t));
  const std::vector<PyValue> pair_e = OV_TRY(value_iter(all_e));
  const PyValue one = PyValue::from_int(1);
  std::vector<PyValue> event_times;
  for (size_t i = 0; i < pair_t.size() && i < pair_e.size(); ++i)
    if (value_eq(pair_e[i], one)) event_times.push_back(pair_t[i]);
  PyValue distinct = OV_TRY(py_set(PyValue::new_list(std::move(event_times))));
  PyValue ordered = OV_TRY(py_sorted(distinct, false));
  const std::vector<PyValue> us = OV_TRY(value_iter(ordered));

  const std::vector<PyValue> ts1 = OV_TRY(value_iter(t1));
  const std::vector<PyValue> es1 = OV_TRY(value_iter(e1));
  const std::vector<PyValue> ts2 = OV_TRY(value_iter(t2));
  const std::vector<PyValue> es2 = OV_TRY(value_iter(e2));
  const SortedCounts counts1(us, ts1, es1), counts2(us, ts2, es2);
  for (size_t row = 0; row < us.size(); ++row) {
    const PyValue& u = us[row];
    PyValue n1 = OV_TRY(counts1.ok ? counts1.at_risk(u) : at_risk(u, ts1));
    PyValue n2 = OV_TRY(counts2.ok ? counts2.at_risk(u) : at_risk(u, ts2));
    PyValue d1 = OV_TRY(counts1.ok ? counts1.events_at(row) : events_at(u, ts1, es1));
    PyValue d2 = OV_TRY(counts2.ok ? counts2.events_at(row) : events_at(u, ts2, es2));
    PyValue d = OV_TRY(py_add(d1, d2));
    PyValue n = OV_TRY(py_add(n1, n2));
    o1 = OV_TRY(py_add(o1, d1));
    PyValue dn1 = OV_TRY(py_mul(d, n1));
    PyValue expected = OV_TRY(py_truediv(dn1, n));
    e1_sum = OV_TRY(py_add(e1_sum, expected));
    PyValue several = OV_TRY(py_lt(one, n));
    if (several.as_bool()) {
      PyValue q1 = OV_TRY(py_truediv(n1, n));
      PyValue q2 = OV_TRY(py_truediv(n2, n));
      PyValue term = OV_TRY(py_mul(d, q1));
      term = OV_TRY(py_mul(term, q2));
      PyValue survivors = OV_TRY(py_sub(n, d));
      term = OV_TRY(py_mul(term, survivors));
      PyValue n_less_one = OV_TRY(py_sub(n, one));
      term = OV_TRY(py_truediv(term, n_less_one));
      var = OV_TRY(py_add(var, term));
    }
  }
  PyValue informative = OV_TRY(py_lt(PyValue::from_int(0), var));
  OV_TRY(_require(informative.as_bool(), MSG_NO_VARIANCE));

  PyValue diff = OV_TRY(py_sub(o1, e1_sum));
  PyValue squared = OV_TRY(py_pow_shift(diff, PyValue::from_int(2)));
  PyValue chi_square = OV_TRY(py_truediv(squared, var));
  PyValue half = OV_TRY(py_truediv(chi_square, PyValue::from_float(2.0)));
  PyValue root = OV_TRY(math_sqrt(half));
  PyValue p_value = OV_TRY(math_erfc(root));
  return _finish(output_dict({{"chi_square", std::move(chi_square)}, {"p_value", std::move(p_value)}}));
}

}  // namespace bms
