// Cox partial likelihood with Efron's handling of ties: at an event time with d tied events the
// l-th of d log terms removes the fraction l/d of the tied subjects' weight from the risk set.
// Risk-set sums are exact (fsum), so the likelihood does not depend on the order of subjects
// beyond the final roundings.
#include "bms/procedures/survival_analysis/cox_partial_likelihood.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_FLAT = "the partial likelihood is flat: the hazard ratio is not estimable";
constexpr std::string_view MSG_DIVERGES = "the estimate diverges (monotone likelihood): the hazard ratio is not finite";
constexpr int ITERATIONS = 200;
constexpr int HALVINGS = 60;
constexpr double DECREASE_TOLERANCE = 1e-12;
constexpr double STEP_TOLERANCE = 1e-14;
constexpr int64_t BETA_BOUND = 25;

PyResult fsum_of(const std::vector<PyValue>& items) { return ov::py::math_fsum_values(items); }

// The vectors of one evaluation's sums, kept across its event times so that their storage is
// taken once.
struct SumScratch {
  std::vector<PyValue> s0, s1, s2;
  std::vector<double> f0, f1, f2;
};

// The sums of w, w*x and (w*x)*x over the subjects `idx`.
Result<std::array<PyValue, 3>> weighted_sums(const std::vector<size_t>& idx, const std::vector<PyValue>& w,
                                             const std::vector<PyValue>& x, SumScratch& scratch) {
  using namespace ov::py;
  std::vector<PyValue>& s0 = scratch.s0;
  std::vector<PyValue>& s1 = scratch.s1;
  std::vector<PyValue>& s2 = scratch.s2;
  s0.clear();
  s1.clear();
  s2.clear();
  bool floats = true;
  for (size_t i : idx) floats = floats && w[i].is(Tag::Float) && x[i].is(Tag::Float);
  if (floats) {
    // Products of floats cannot fail: their three steps a subject are counted at once first, and
    // the sums are taken over the numbers themselves.
    OV_TRY_VOID(work_steps(3 * static_cast<uint64_t>(idx.size())));
    std::vector<double>& f0 = scratch.f0;
    std::vector<double>& f1 = scratch.f1;
    std::vector<double>& f2 = scratch.f2;
    f0.clear();
    f1.clear();
    f2.clear();
    for (size_t i : idx) {
      const double wi = w[i].as_float(), xi = x[i].as_float();
      f0.push_back(wi);
      f1.push_back(wi * xi);
      f2.push_back((wi * xi) * xi);
    }
    return std::array<PyValue, 3>{PyValue::from_float(math_fsum_f64(f0)), PyValue::from_float(math_fsum_f64(f1)),
                                  PyValue::from_float(math_fsum_f64(f2))};
  }
  for (size_t i : idx) s0.push_back(w[i]);
  for (size_t i : idx) s1.push_back(OV_TRY(py_mul(w[i], x[i])));
  for (size_t i : idx) {
    PyValue wx = OV_TRY(py_mul(w[i], x[i]));
    s2.push_back(OV_TRY(py_mul(wx, x[i])));
  }
  PyValue a = OV_TRY(fsum_of(s0));
  PyValue b = OV_TRY(fsum_of(s1));
  PyValue c = OV_TRY(fsum_of(s2));
  return std::array<PyValue, 3>{std::move(a), std::move(b), std::move(c)};
}

struct Evaluation {
  PyValue loglik, score, information;
};

Result<Evaluation> evaluate(const PyValue& times, const PyValue& events, const PyValue& x, const PyValue& beta) {
  PyValue r = OV_TRY(_cox_loglik(times, events, x, beta));
  const auto& items = r.tuple().items;
  return Evaluation{items[0], items[1], items[2]};
}

// The risk sets' sums of every event time at once, for float times (none NaN), int event
// indicators and finite float weights and covariates whose products stay far inside the binary64
// range: the subjects join in descending time, each sum kept exact as the set grows, and read
// correctly rounded at each event time, which is the sum fsum makes of the same set in any order.
// Also the subjects dying at each event time, in subject order. `ok` is false, and nothing is
// prepared, outside that case.
struct RiskSums {
  bool ok = false;
  std::vector<size_t> at_risk;
  std::vector<double> s0, s1, s2;
  std::vector<std::vector<size_t>> dead;

  RiskSums(const std::vector<PyValue>& us, const std::vector<PyValue>& ts, const std::vector<PyValue>& es,
           const std::vector<PyValue>& w, const std::vector<PyValue>& xs) {
    using ov::py::Tag;
    constexpr double SAFE = 1e290;  // a sum of a few thousand such numbers stays finite
    ok = ov::py::detail::compare_guard_open();
    for (const PyValue& u : us) ok = ok && u.is(Tag::Float);
    for (size_t i = 0; ok && i < ts.size(); ++i) {
      ok = ts[i].is(Tag::Float) && !std::isnan(ts[i].as_float()) && es[i].is(Tag::Int) && w[i].is(Tag::Float) &&
           xs[i].is(Tag::Float);
      if (!ok) break;
      const double wi = w[i].as_float(), xi = xs[i].as_float();
      ok = std::fabs(wi) < SAFE && std::fabs(wi * xi) < SAFE && std::fabs((wi * xi) * xi) < SAFE;
    }
    if (!ok || ts.size() > 100000) {
      ok = false;
      return;
    }
    std::vector<size_t> order(ts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ts[b].as_float() < ts[a].as_float(); });
    const size_t m = us.size();
    at_risk.assign(m, 0);
    s0.assign(m, 0.0);
    s1.assign(m, 0.0);
    s2.assign(m, 0.0);
    ov::py::ExactSum e0, e1, e2;
    size_t joined = 0;
    for (size_t row = m; row-- > 0;) {
      const double u = us[row].as_float();
      while (joined < order.size() && !(ts[order[joined]].as_float() < u)) {
        const size_t i = order[joined++];
        const double wi = w[i].as_float(), xi = xs[i].as_float();
        e0.add(wi);
        e1.add(wi * xi);
        e2.add((wi * xi) * xi);
      }
      at_risk[row] = joined;
      s0[row] = e0.rounded();
      s1[row] = e1.rounded();
      s2[row] = e2.rounded();
    }
    std::vector<double> event_u;
    for (const PyValue& u : us) event_u.push_back(u.as_float());  // ascending, distinct
    dead.assign(m, {});
    for (size_t i = 0; i < ts.size(); ++i) {
      if (es[i].as_int() != 1) continue;
      const double t = ts[i].as_float();
      auto k = std::lower_bound(event_u.begin(), event_u.end(), t);
      if (k != event_u.end() && *k == t) dead[static_cast<size_t>(k - event_u.begin())].push_back(i);
    }
  }
};

}  // namespace

PyResult _cox_loglik(const PyValue& times, const PyValue& events, const PyValue& x, const PyValue& beta) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_log;
  PyValue ll = PyValue::from_float(0.0);
  PyValue score = PyValue::from_float(0.0);
  PyValue info = PyValue::from_float(0.0);

  const std::vector<PyValue> ts = OV_TRY(value_iter(times));
  const std::vector<PyValue> es = OV_TRY(value_iter(events));
  const std::vector<PyValue> xs = OV_TRY(value_iter(x));
  if (ts.size() != es.size() || ts.size() != xs.size())
    internal_failure("the partial likelihood takes lists of equal length");
  std::vector<PyValue> w;
  w.reserve(xs.size());
  for (const PyValue& xi : xs) {
    PyValue bx = OV_TRY(py_mul(beta, xi));
    w.push_back(OV_TRY(math_exp(bx)));
  }

  const PyValue one = PyValue::from_int(1);
  std::vector<PyValue> event_times;
  for (size_t i = 0; i < ts.size(); ++i)
    if (value_eq(es[i], one)) event_times.push_back(ts[i]);
  PyValue distinct = OV_TRY(py_set(PyValue::new_list(std::move(event_times))));
  PyValue ordered = OV_TRY(py_sorted(distinct, false));
  const std::vector<PyValue> us = OV_TRY(value_iter(ordered));

  const RiskSums sums(us, ts, es, w, xs);
  std::vector<size_t> risk, dead;
  std::vector<PyValue> dead_x;
  SumScratch scratch;
  for (size_t row = 0; row < us.size(); ++row) {
    const PyValue& t = us[row];
    risk.clear();
    dead.clear();
    std::optional<std::array<PyValue, 3>> risk_sums;
    if (sums.ok) {
      // The comparisons t <= ts[i] and the products of the risk set's sums, none of which can
      // fail here, counted as they count; the sums are the ones made as the risk set grew.
      OV_TRY_VOID(work_steps(ts.size()));
      OV_TRY_VOID(work_steps(3 * static_cast<uint64_t>(sums.at_risk[row])));
      risk_sums = std::array<PyValue, 3>{PyValue::from_float(sums.s0[row]), PyValue::from_float(sums.s1[row]),
                                         PyValue::from_float(sums.s2[row])};
      dead = sums.dead[row];
    } else {
      for (size_t i = 0; i < ts.size(); ++i) {
        PyValue in = OV_TRY(py_le(t, ts[i]));
        if (in.as_bool()) risk.push_back(i);
      }
      for (size_t i = 0; i < ts.size(); ++i)
        if (value_eq(ts[i], t) && value_eq(es[i], one)) dead.push_back(i);
      risk_sums = OV_TRY(weighted_sums(risk, w, xs, scratch));
    }
    const PyValue d = PyValue::from_int(static_cast<int64_t>(dead.size()));

    const auto& [S0, S1, S2] = *risk_sums;
    const auto [D0, D1, D2] = OV_TRY(weighted_sums(dead, w, xs, scratch));
    dead_x.clear();
    for (size_t i : dead) dead_x.push_back(xs[i]);
    PyValue X = OV_TRY(fsum_of(dead_x));
    PyValue bX = OV_TRY(py_mul(beta, X));
    ll = OV_TRY(py_add(ll, bX));
    score = OV_TRY(py_add(score, X));

    for (size_t l = 0; l < dead.size(); ++l) {
      PyValue f = OV_TRY(py_truediv(PyValue::from_int(static_cast<int64_t>(l)), d));
      PyValue fD0 = OV_TRY(py_mul(f, D0));
      PyValue s0 = OV_TRY(py_sub(S0, fD0));
      PyValue fD1 = OV_TRY(py_mul(f, D1));
      PyValue s1 = OV_TRY(py_sub(S1, fD1));
      PyValue fD2 = OV_TRY(py_mul(f, D2));
      PyValue s2 = OV_TRY(py_sub(S2, fD2));
      PyValue log_s0 = OV_TRY(math_log(s0));
      ll = OV_TRY(py_sub(ll, log_s0));
      PyValue mean_x = OV_TRY(py_truediv(s1, s0));
      score = OV_TRY(py_sub(score, mean_x));
      PyValue mean_x2 = OV_TRY(py_truediv(s2, s0));
      PyValue mean_x_again = OV_TRY(py_truediv(s1, s0));
      PyValue squared = OV_TRY(py_pow_shift(mean_x_again, PyValue::from_int(2)));
      PyValue spread = OV_TRY(py_sub(mean_x2, squared));
      info = OV_TRY(py_add(info, spread));
    }
  }
  return PyValue::new_tuple({std::move(ll), std::move(score), std::move(info)});
}

PyResult _cox_maximise(const PyValue& times, const PyValue& events, const PyValue& x) {
  using namespace ov::py;
  const PyValue zero = PyValue::from_int(0);
  PyValue beta = PyValue::from_float(0.0);
  Evaluation cur = OV_TRY(evaluate(times, events, x, beta));
  for (int iteration = 0; iteration < ITERATIONS; ++iteration) {
    PyValue informative = OV_TRY(py_lt(zero, cur.information));
    OV_TRY(_require(informative.as_bool(), MSG_FLAT));

    PyValue step = OV_TRY(py_truediv(cur.score, cur.information));
    PyValue beta_new = OV_TRY(py_add(beta, step));
    Evaluation trial = OV_TRY(evaluate(times, events, x, beta_new));
    PyValue h = PyValue::from_int(0);
    for (;;) {
      // A trial is accepted unless it lowers the log-likelihood by more than a relative 1e-12.
      PyValue size = OV_TRY(py_abs(cur.loglik));
      PyValue slack = OV_TRY(py_mul(PyValue::from_float(DECREASE_TOLERANCE), size));
      PyValue floor = OV_TRY(py_sub(cur.loglik, slack));
      PyValue worse = OV_TRY(py_lt(trial.loglik, floor));
      if (!worse.as_bool()) break;
      PyValue more = OV_TRY(py_lt(h, PyValue::from_int(HALVINGS)));
      if (!more.as_bool()) break;
      step = OV_TRY(py_truediv(step, PyValue::from_float(2.0)));
      beta_new = OV_TRY(py_add(beta, step));
      trial = OV_TRY(evaluate(times, events, x, beta_new));
      h = OV_TRY(py_add(h, PyValue::from_int(1)));
    }
    PyValue magnitude = OV_TRY(py_abs(beta_new));
    PyValue bounded = OV_TRY(py_lt(magnitude, PyValue::from_int(BETA_BOUND)));
    OV_TRY(_require(bounded.as_bool(), MSG_DIVERGES));

    PyValue moved = OV_TRY(py_sub(beta_new, beta));
    PyValue moved_abs = OV_TRY(py_abs(moved));
    PyValue scale_args[] = {PyValue::from_float(1.0), OV_TRY(py_abs(beta_new))};
    PyValue scale = OV_TRY(py_min_max(scale_args, true));
    PyValue tolerance = OV_TRY(py_mul(PyValue::from_float(STEP_TOLERANCE), scale));
    PyValue converged = OV_TRY(py_le(moved_abs, tolerance));

    beta = std::move(beta_new);
    cur = std::move(trial);
    if (converged.as_bool()) break;
  }
  return PyValue::new_tuple({std::move(beta), std::move(cur.information)});
}

}  // namespace bms
