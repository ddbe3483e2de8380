// Reed-Frost final size by walking the Markov chain over (susceptibles, infectives) a generation
// at a time. Every path ends within n + 1 generations and a table holds at most
// (n + 1)(n + 2)/2 states, so the bounds 1 to 30 keep the walk small.
#include "bms/procedures/epidemic_models/reed_frost.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "ov/py/iter.h"
#include "ov/py/methods.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

using ov::py::Tag;

constexpr std::string_view MSG_N = "n (initial susceptibles) is a whole number from 1 to 30";
constexpr std::string_view MSG_M = "m (initial infectives) is a whole number from 1 to 30";
constexpr int64_t GROUP_MIN = 1;
constexpr int64_t GROUP_MAX = 30;

// The tally of final sizes and the table of states of a generation (a dict keyed by (s, i) in
// first-insertion order), one representation per arithmetic; the body makes every operation on
// the numbers, these only hold them.
template <class A>
class Chain;

// On runtime values: the runtime's list and dicts, a generation walked over a copy of the table's
// entries (the table is not changed while it is walked).
template <>
class Chain<ValueArith> {
 public:
  struct State {
    PyValue s, i, prob;
  };
  using Key = PyValue;

  Chain(const PyValue& n, const PyValue& m) {
    std::vector<ov::py::DictEntry> first;
    first.push_back(ov::py::DictEntry{PyValue::new_tuple({n, m}), PyValue::from_float(1.0)});
    table_ = PyValue::new_dict(std::move(first));
  }

  PyValue tally;

  bool any() const { return ov::py::value_is_true(table_); }
  void begin() {
    next_ = PyValue::new_dict({});
    entries_ = table_.dict().entries;
  }
  void end() { table_ = std::move(next_); }
  size_t size() const { return entries_.size(); }
  ov::py::Result<State> state(size_t e) const {
    const std::vector<PyValue> key = OV_TRY(ov::py::value_iter(entries_[e].key));
    if (key.size() != 2) return ov::py::value_error("unpack");
    return State{key[0], key[1], entries_[e].value};
  }

  void set_tallies(PyValue list) { tally = std::move(list); }
  PyResult tally_at(const PyValue& index) const { return ov::py::py_getitem(tally, index); }
  ov::py::Result<void> set_tally(const PyValue& index, PyValue x) {
    return ov::py::set_item(tally, index, std::move(x));
  }
  ov::py::Result<std::vector<PyValue>> tally_items() const { return ov::py::value_iter(tally); }
  const PyValue& distribution() const { return tally; }

  static Key key(PyValue s, const PyValue& i) { return PyValue::new_tuple({std::move(s), i}); }
  // next.get(key, 0.0)
  PyResult next_get(const Key& key) const {
    const std::array<PyValue, 2> get_args = {key, PyValue::from_float(0.0)};
    return ov::py::call_method(next_, "get", get_args);
  }
  ov::py::Result<void> next_set(const Key& key, PyValue x) { return ov::py::set_item(next_, key, std::move(x)); }

 private:
  PyValue table_, next_;
  std::vector<ov::py::DictEntry> entries_;
};

// On doubles: the states of a table in first-insertion order, and where each key sits in the next
// table (-1 while it is not there; s + i never exceeds n).
template <>
class Chain<DoubleArith> {
 public:
  struct State {
    int64_t s, i;
    double prob;
  };
  struct Key {
    int64_t s, i;
  };

  Chain(int64_t n, int64_t m) : width_(static_cast<size_t>(n) + 1), table_{{n, m, 1.0}}, slot_(width_ * width_, -1) {}

  std::vector<double> tally;

  bool any() const { return !table_.empty(); }
  void begin() { next_.clear(); }
  void end() {
    for (const State& e : next_) slot_[slot_of({e.s, e.i})] = -1;
    table_.swap(next_);
  }
  size_t size() const { return table_.size(); }
  DoubleArith::Result<State> state(size_t e) const { return table_[e]; }

  // The repeated list is the arithmetic's own place, kept only while the body runs: copied here.
  void set_tallies(std::span<const double> list) { tally.assign(list.begin(), list.end()); }
  DoubleArith::Result<double> tally_at(int64_t index) const { return tally[static_cast<size_t>(index)]; }
  DoubleArith::Result<void> set_tally(int64_t index, double x) {
    tally[static_cast<size_t>(index)] = x;
    return {};
  }
  DoubleArith::Result<std::span<const double>> tally_items() const { return std::span<const double>(tally); }
  // The tally as the distribution output, taken last.
  std::vector<double> distribution() { return std::move(tally); }

  static Key key(int64_t s, int64_t i) { return {s, i}; }
  DoubleArith::Result<double> next_get(Key key) const {
    const int at = slot_[slot_of(key)];
    return at < 0 ? 0.0 : next_[static_cast<size_t>(at)].prob;
  }
  DoubleArith::Result<void> next_set(Key key, double x) {
    int& at = slot_[slot_of(key)];
    if (at < 0) {
      at = static_cast<int>(next_.size());
      next_.push_back({key.s, key.i, x});
    } else {
      next_[static_cast<size_t>(at)].prob = x;
    }
    return {};
  }

 private:
  size_t slot_of(Key key) const { return static_cast<size_t>(key.s) * width_ + static_cast<size_t>(key.i); }
  size_t width_;
  std::vector<State> table_, next_;
  std::vector<int> slot_;
};

// isinstance(x, int) (a bool included) and 1 <= x <= 30, the comparisons chained.
template <class A, class X>
typename A::template Result<bool> group_size_ok(A& a, const PyValue& arg, const X& x) {
  if (!(arg.is(Tag::Bool) || arg.is(Tag::Int) || arg.is(Tag::BigInt))) return false;
  return within(a, a.i(GROUP_MIN), x, a.i(GROUP_MAX));
}

struct ReedFrost {
  static constexpr std::array KEYS = {std::string_view("mean_final"), std::string_view("P_no_spread"),
                                      std::string_view("distribution")};

  template <class A>
  static ListOutputs<A, 3> body(A& a, const PyValue& n_arg, const PyValue& m_arg, const PyValue& p_arg) {
    auto n = OV_TRY(a.whole(n_arg));
    auto m = OV_TRY(a.whole(m_arg));
    auto p = OV_TRY(a.num(p_arg));
    const bool n_ok = OV_TRY(group_size_ok(a, n_arg, n));
    OV_TRY(a.require(n_ok, MSG_N));
    const bool m_ok = OV_TRY(group_size_ok(a, m_arg, m));
    OV_TRY(a.require(m_ok, MSG_M));
    OV_TRY(a.fraction("p", p, true, true));

    const auto zero = a.i(0);
    const auto one = a.f(1.0);
    auto q = OV_TRY(a.sub(one, p));
    Chain<A> chain(n, m);
    auto slots = OV_TRY(a.add(n, a.i(1)));
    chain.set_tallies(OV_TRY(a.repeat(a.f(0.0), slots)));

    while (chain.any()) {
      chain.begin();
      for (size_t e = 0; e < chain.size(); ++e) {
        const auto state = OV_TRY(chain.state(e));
        const auto& s = state.s;
        const auto& i = state.i;
        const auto& prob = state.prob;
        if (a.eq(i, zero) || a.eq(s, zero)) {
          auto index = OV_TRY(a.sub(n, s));
          auto held = OV_TRY(chain.tally_at(index));
          auto added = OV_TRY(a.add(held, prob));
          OV_TRY(chain.set_tally(index, std::move(added)));
          continue;
        }
        auto esc = OV_TRY(a.pow(q, i));
        auto hit = OV_TRY(a.sub(one, esc));
        auto count_value = OV_TRY(a.add(s, a.i(1)));
        const int64_t count = a.machine_int(count_value);
        for (int64_t kk = 0; kk < count; ++kk) {
          const auto k = a.i(kk);
          auto ways = OV_TRY(a.comb(s, k));
          auto weighted = OV_TRY(a.mul(prob, ways));
          auto hits = OV_TRY(a.pow(hit, k));
          auto with_hits = OV_TRY(a.mul(weighted, hits));
          auto left = OV_TRY(a.sub(s, k));
          auto escapes = OV_TRY(a.pow(esc, left));
          auto term = OV_TRY(a.mul(with_hits, escapes));
          // `if not term`: the term is a float.
          if (a.eq(term, a.f(0.0))) continue;
          auto left_again = OV_TRY(a.sub(s, k));
          const auto key = chain.key(std::move(left_again), k);
          auto present = OV_TRY(chain.next_get(key));
          auto updated = OV_TRY(a.add(present, term));
          OV_TRY(chain.next_set(key, std::move(updated)));
        }
      }
      chain.end();
    }

    const auto probabilities = OV_TRY(chain.tally_items());
    typename A::Sum weighted;
    weighted.reserve(probabilities.size());
    for (size_t j = 0; j < probabilities.size(); ++j) {
      auto w = OV_TRY(a.mul(a.i(static_cast<int64_t>(j)), probabilities[j]));
      weighted.add(w);
    }
    auto mean_final = OV_TRY(a.fsum(weighted));
    auto no_spread = OV_TRY(chain.tally_at(zero));
    return std::array<typename A::Output, 3>{std::move(mean_final), std::move(no_spread), chain.distribution()};
  }
};

}  // namespace

PyResult bmed_epi_reed_frost_final_size(const PyValue& n, const PyValue& m, const PyValue& p) {
  return compute<ReedFrost>(n, m, p);
}

}  // namespace bms
