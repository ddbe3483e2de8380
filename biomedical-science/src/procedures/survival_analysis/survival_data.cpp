// Survival data checks and the event-time table. The table is built by direct counting (one pass
// over the subjects per event time); with at most a few hundred subjects nothing cleverer pays,
// and every comparison and addition stays a counted runtime step.
#include "bms/procedures/survival_analysis/survival_data.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bms/procedures/double_stores.h"
#include "ov/engine/border.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

using ov::py::Result;

PyResult _times_events_check(const PyValue& times, const PyValue& events, std::string_view label) {
  ValueArith a;
  CheckedGroup<ValueArith> g = OV_TRY(times_events_check(a, times, events, label));
  return PyValue::new_tuple({std::move(g.times), std::move(g.events)});
}

Result<std::pair<PyValue, PyValue>> unpack_checked(const PyValue& checked) {
  const std::vector<PyValue> parts = OV_TRY(ov::py::value_iter(checked));
  if (parts.size() != 2) ov::py::internal_failure("the survival data check returns two lists");
  return std::pair<PyValue, PyValue>(parts[0], parts[1]);
}

PyResult _km_table(const PyValue& times, const PyValue& events) {
  using namespace ov::py;
  const PyValue one = PyValue::from_int(1);
  const std::vector<PyValue> ts = OV_TRY(value_iter(times));
  // The (time, event) pairs of zip(times, events): ts[i] and pair_e[i] for i below the shorter
  // length, read without building the pairs.
  std::vector<PyValue> pair_e = OV_TRY(value_iter(events));
  const size_t paired = std::min(ts.size(), pair_e.size());
  pair_e.resize(paired);
  const std::vector<PyValue>& pair_t = ts;

  std::vector<PyValue> event_times;
  for (size_t i = 0; i < paired; ++i)
    if (value_eq(pair_e[i], one)) event_times.push_back(pair_t[i]);
  PyValue distinct = OV_TRY(py_set(PyValue::new_list(std::move(event_times))));
  PyValue ordered = OV_TRY(py_sorted(distinct, false));
  const std::vector<PyValue> us = OV_TRY(value_iter(ordered));

  // Float times, none NaN, and int event indicators: the counts of a row are read from the
  // sorted times (u <= s is not s < u, and u == s puts s in u's place among the distinct event
  // times), with the row's steps counted as its comparisons and sums count them.
  bool sorted_counts = detail::compare_guard_open();
  for (const PyValue& t : ts) sorted_counts = sorted_counts && t.is(Tag::Float) && !std::isnan(t.as_float());
  for (const PyValue& e : pair_e) sorted_counts = sorted_counts && e.is(Tag::Int);
  std::vector<double> sorted_t, event_u;
  std::vector<size_t> failed_at;
  if (sorted_counts) {
    for (const PyValue& t : ts) sorted_t.push_back(t.as_float());
    std::sort(sorted_t.begin(), sorted_t.end());
    for (const PyValue& u : us) event_u.push_back(u.as_float());  // ascending, distinct
    failed_at.assign(us.size(), 0);
    for (size_t i = 0; i < paired; ++i) {
      if (pair_e[i].as_int() != 1) continue;
      const double t = pair_t[i].as_float();
      auto k = std::lower_bound(event_u.begin(), event_u.end(), t);
      if (k != event_u.end() && *k == t) ++failed_at[static_cast<size_t>(k - event_u.begin())];
    }
  }
  std::vector<PyValue> rows;
  rows.reserve(us.size());
  for (size_t row = 0; row < us.size(); ++row) {
    const PyValue& u = us[row];
    if (sorted_counts) {
      OV_TRY_VOID(work_steps(ts.size()));  // the comparisons u <= s, which cannot fail here
      const auto first = std::lower_bound(sorted_t.begin(), sorted_t.end(), u.as_float());
      PyValue n = OV_TRY(sum_of_ones(static_cast<size_t>(sorted_t.end() - first)));
      PyValue d = OV_TRY(sum_of_ones(failed_at[row]));
      rows.push_back(PyValue::new_tuple({u, std::move(n), std::move(d)}));
      continue;
    }
    size_t at_risk = 0;
    for (const PyValue& s : ts) {
      PyValue in = OV_TRY(py_le(u, s));
      if (in.as_bool()) ++at_risk;
    }
    PyValue n = OV_TRY(sum_of_ones(at_risk));
    size_t failed = 0;
    for (size_t i = 0; i < paired; ++i)
      if (value_eq(pair_t[i], u) && value_eq(pair_e[i], one)) ++failed;
    PyValue d = OV_TRY(sum_of_ones(failed));
    rows.push_back(PyValue::new_tuple({u, std::move(n), std::move(d)}));
  }
  return PyValue::new_list(std::move(rows));
}

Result<std::vector<KmRow>> km_rows(const PyValue& table) {
  const std::vector<PyValue> rows = OV_TRY(ov::py::value_iter(table));
  std::vector<KmRow> out;
  out.reserve(rows.size());
  for (const PyValue& r : rows) {
    const auto& item = r.tuple().items;
    if (item.size() != 3) ov::py::internal_failure("an event-time row holds (u, n, d)");
    out.push_back(KmRow{item[0], item[1], item[2]});
  }
  return out;
}

PyResult _exp_hazard(const PyValue& times, const PyValue& events) {
  ValueArith a;
  return exp_hazard(a, times, events);
}

std::optional<F64Group> f64_group(const PyValue& times, const PyValue& events, size_t max_items) {
  using ov::py::Tag;
  if (!t_double_arith || !ov::py::detail::compare_guard_open()) return std::nullopt;
  if (!times.is(Tag::List) || !events.is(Tag::List)) return std::nullopt;
  const ov::py::ListBox& tb = times.list();
  const ov::py::ListBox& eb = events.list();
  ov::py::ReadBorrow rt(tb.cell);
  ov::py::ReadBorrow re(eb.cell);
  const size_t n = tb.items.size();
  if (n == 0 || n > max_items || eb.items.size() != n) return std::nullopt;
  F64Group g;
  g.t.resize(n);
  g.e.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const PyValue& x = tb.items[i];
    if (!x.is(Tag::Float)) return std::nullopt;
    const double t = x.as_float();
    if (!(std::isfinite(t) && 0 <= t)) return std::nullopt;
    g.t[i] = t;
    const PyValue& y = eb.items[i];
    double e;
    if (y.is(Tag::Float))
      e = y.as_float();
    else if (y.is(Tag::Int))
      e = y.as_int() == 0 ? 0.0 : y.as_int() == 1 ? 1.0 : -1.0;
    else
      return std::nullopt;
    if (e == 1.0) {
      g.e[i] = 1;
      ++g.events;
    } else if (e == 0.0) {
      g.e[i] = 0;
    } else {
      return std::nullopt;
    }
  }
  return g;
}

std::vector<double> f64_event_times(std::initializer_list<const F64Group*> groups) {
  std::vector<double> us;
  for (const F64Group* g : groups)
    for (size_t i = 0; i < g->size(); ++i)
      if (g->e[i] == 1) us.push_back(g->t[i]);
  std::sort(us.begin(), us.end());
  us.erase(std::unique(us.begin(), us.end()), us.end());
  return us;
}

F64Counts f64_counts(const std::vector<double>& us, const F64Group& g) {
  F64Counts c;
  c.at_risk.assign(us.size(), 0);
  c.events.assign(us.size(), 0);
  // Each time adds one to the at-risk count of every event time not after it (a prefix of us),
  // and an event one to the events of its own time; the prefix counts are summed at the end.
  for (size_t i = 0; i < g.size(); ++i) {
    const double t = g.t[i];
    const size_t k = static_cast<size_t>(std::upper_bound(us.begin(), us.end(), t) - us.begin());
    if (k > 0) ++c.at_risk[k - 1];
    if (g.e[i] == 1 && k > 0 && us[k - 1] == t) ++c.events[k - 1];
  }
  size_t running = 0;
  for (size_t k = us.size(); k-- > 0;) {
    running += c.at_risk[k];
    c.at_risk[k] = running;
    c.steps += g.size() + running + c.events[k];
  }
  return c;
}

PyResult half_fraction_init() {
  const PyValue args[] = {PyValue::from_int(1), PyValue::from_int(2)};
  return ov::py::fraction_new(args);
}

}  // namespace bms
