// Reed-Frost final size by walking the Markov chain over (susceptibles, infectives) a generation
// at a time. Every path ends within n + 1 generations and a table holds at most
// (n + 1)(n + 2)/2 states, so the bounds 1 to 30 keep the walk small.
#include "bms/procedures/epidemic_models/reed_frost.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "ov/py/builtins.h"
#include "ov/py/comb.h"
#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

using ov::py::Tag;

constexpr std::string_view MSG_N = "n (initial susceptibles) is a whole number from 1 to 30";
constexpr std::string_view MSG_M = "m (initial infectives) is a whole number from 1 to 30";
constexpr int64_t GROUP_MIN = 1;
constexpr int64_t GROUP_MAX = 30;

// An integer value (bool included, as Python's isinstance(x, int)) with 1 <= x <= 30, the
// comparisons chained.
ov::py::Result<bool> group_size_ok(const PyValue& x) {
  if (!(x.is(Tag::Bool) || x.is(Tag::Int) || x.is(Tag::BigInt))) return false;
  PyValue above = OV_TRY(ov::py::py_le(PyValue::from_int(GROUP_MIN), x));
  if (!above.as_bool()) return false;
  PyValue below = OV_TRY(ov::py::py_le(x, PyValue::from_int(GROUP_MAX)));
  return below.as_bool();
}

// The walk below on machine numbers, for int n and m in range and a float p that passed its
// check: the same states in the same order (a table keeps its keys in first-insertion order, as
// the dict does), the same operations on the probabilities, the same steps. Nothing when the
// budget does not hold the steps.
std::optional<PyResult> reed_frost_f64(int64_t n, int64_t m, double p) {
  struct State {
    int64_t s, i;
    double prob;
  };
  CountedF64 c;
  const double q = c.sub(1.0, p);
  c.steps += 2;  // n + 1, and the tally list repeated that many times
  std::vector<double> tally(static_cast<size_t>(n) + 1, 0.0);
  std::vector<State> table = {{n, m, 1.0}};
  std::vector<State> next;
  // Where a key (s, i) sits in the next table, -1 while it is not there; s + i never exceeds n.
  std::vector<int> slot(static_cast<size_t>((n + 1) * (n + 1)), -1);
  while (!table.empty()) {
    next.clear();
    for (const State& e : table) {
      if (e.i == 0 || e.s == 0) {
        ++c.steps;  // n - s
        double& held = tally[static_cast<size_t>(n - e.s)];
        held = c.add(held, e.prob);
        continue;
      }
      const double esc = c.pow(q, e.i);
      const double hit = c.sub(1.0, esc);
      ++c.steps;  // s + 1
      int64_t ways = 1;  // comb(s, k), exact: at most comb(30, 15)
      for (int64_t k = 0; k <= e.s; ++k) {
        if (k > 0) ways = ways * (e.s - k + 1) / k;
        const double weighted = c.mul(e.prob, static_cast<double>(ways));
        const double with_hits = c.mul(weighted, c.pow(hit, k));
        ++c.steps;  // s - k
        const double term = c.mul(with_hits, c.pow(esc, e.s - k));
        if (term == 0.0) continue;
        ++c.steps;  // s - k again, for the key
        int& at = slot[static_cast<size_t>((e.s - k) * (n + 1) + k)];
        if (at < 0) {
          at = static_cast<int>(next.size());
          next.push_back({e.s - k, k, c.add(0.0, term)});
        } else {
          next[static_cast<size_t>(at)].prob = c.add(next[static_cast<size_t>(at)].prob, term);
        }
      }
    }
    for (const State& e : next) slot[static_cast<size_t>(e.s * (n + 1) + e.i)] = -1;
    table.swap(next);
  }
  if (!c.ok) return std::nullopt;
  std::vector<double> weighted(tally.size());
  for (size_t j = 0; j < tally.size(); ++j) weighted[j] = c.mul(static_cast<double>(j), tally[j]);
  if (!c.finish()) return std::nullopt;
  const double mean_final = ov::py::math_fsum_f64(weighted);
  const double no_spread = tally[0];
  return _finish(output_dict({{"mean_final", PyValue::from_float(mean_final)},
                              {"P_no_spread", PyValue::from_float(no_spread)},
                              {"distribution", PyValue::new_float_list(tally)}}));
}

}  // namespace

PyResult bmed_epi_reed_frost_final_size(const PyValue& n, const PyValue& m, const PyValue& p) {
  using namespace ov::py;
  const bool n_ok = OV_TRY(group_size_ok(n));
  OV_TRY(_require(n_ok, MSG_N));
  const bool m_ok = OV_TRY(group_size_ok(m));
  OV_TRY(_require(m_ok, MSG_M));
  OV_TRY(_fraction("p", p, true, true));
  return reed_frost_walk(n, m, p);
}

PyResult reed_frost_walk(const PyValue& n, const PyValue& m, const PyValue& p) {
  if (n.is(Tag::Int) && m.is(Tag::Int) && p.is(Tag::Float) && ov::py::detail::compare_guard_open()) {
    if (std::optional<PyResult> fast = reed_frost_f64(n.as_int(), m.as_int(), p.as_float())) return std::move(*fast);
  }
  return reed_frost_walk_values(n, m, p);
}

PyResult reed_frost_walk_values(const PyValue& n, const PyValue& m, const PyValue& p) {
  using namespace ov::py;
  const PyValue zero = PyValue::from_int(0);
  const PyValue one = PyValue::from_float(1.0);
  PyValue q = OV_TRY(py_sub(one, p));

  std::vector<DictEntry> first;
  first.push_back(DictEntry{PyValue::new_tuple({n, m}), PyValue::from_float(1.0)});
  PyValue table = PyValue::new_dict(std::move(first));
  PyValue slots = OV_TRY(py_add(n, PyValue::from_int(1)));
  PyValue tally = OV_TRY(py_mul(PyValue::new_list({PyValue::from_float(0.0)}), slots));

  while (value_is_true(table)) {
    PyValue next = PyValue::new_dict({});
    // A copy of the entries: the table is not changed while it is walked.
    const std::vector<DictEntry> entries = table.dict().entries;
    for (const DictEntry& entry : entries) {
      const std::vector<PyValue> state = OV_TRY(value_iter(entry.key));
      if (state.size() != 2) return value_error("unpack");
      const PyValue& s = state[0];
      const PyValue& i = state[1];
      const PyValue& prob = entry.value;
      if (value_eq(i, zero) || value_eq(s, zero)) {
        PyValue index = OV_TRY(py_sub(n, s));
        PyValue held = OV_TRY(py_getitem(tally, index));
        PyValue added = OV_TRY(py_iadd(held, prob));
        OV_TRY_VOID(set_item(tally, index, std::move(added)));
        continue;
      }
      PyValue esc = OV_TRY(py_pow_shift(q, i));
      PyValue hit = OV_TRY(py_sub(one, esc));
      PyValue count_value = OV_TRY(py_add(s, PyValue::from_int(1)));
      const int64_t count = OV_TRY(value_to_i64(count_value));
      for (int64_t kk = 0; kk < count; ++kk) {
        const PyValue k = PyValue::from_int(kk);
        PyValue ways = OV_TRY(math_comb(s, k));
        PyValue weighted = OV_TRY(py_mul(prob, ways));
        PyValue hits = OV_TRY(py_pow_shift(hit, k));
        PyValue with_hits = OV_TRY(py_mul(weighted, hits));
        PyValue left = OV_TRY(py_sub(s, k));
        PyValue escapes = OV_TRY(py_pow_shift(esc, left));
        PyValue term = OV_TRY(py_mul(with_hits, escapes));
        if (!value_is_true(term)) continue;
        PyValue left_again = OV_TRY(py_sub(s, k));
        PyValue key = PyValue::new_tuple({std::move(left_again), k});
        const std::array<PyValue, 2> get_args = {key, PyValue::from_float(0.0)};
        PyValue present = OV_TRY(call_method(next, "get", get_args));
        PyValue updated = OV_TRY(py_add(present, term));
        OV_TRY_VOID(set_item(next, key, std::move(updated)));
      }
    }
    table = std::move(next);
  }

  const std::vector<PyValue> probabilities = OV_TRY(value_iter(tally));
  std::vector<PyValue> weighted;
  weighted.reserve(probabilities.size());
  for (size_t j = 0; j < probabilities.size(); ++j)
    weighted.push_back(OV_TRY(py_mul(PyValue::from_int(static_cast<int64_t>(j)), probabilities[j])));
  PyValue mean_final = OV_TRY(math_fsum_values(weighted));
  PyValue no_spread = OV_TRY(py_getitem(tally, zero));
  return _finish(output_dict(
      {{"mean_final", std::move(mean_final)}, {"P_no_spread", std::move(no_spread)}, {"distribution", tally}}));
}

}  // namespace bms
