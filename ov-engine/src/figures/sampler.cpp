// The sampler's budgets and evaluations, and the varied-input helpers the figure kinds share.
#include "ov/figures/sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "ov/num/number_text.h"
#include "ov/py/context.h"

namespace ov::figures {
namespace {

// Serves both as the ceiling for the saturating helpers and as the "no limit" value the work-limit
// scope restores.
constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();
// Once a timed first evaluation has cost at least this many runtime operations, effective_cap
// lifts the count cap to MAX_EVALUATIONS whatever budget the caller passed.
constexpr uint64_t COST_FLOOR_FOR_MS_CAP = 20000;
// Milliseconds that total() divides by the measured `ms` to get an evaluation count before
// multiplying by the cost.
constexpr double MS_BUDGET = 450;

// Clamps instead of wrapping: sat_add(U64_MAX - 1, 5) gives U64_MAX.
uint64_t sat_add(uint64_t a, uint64_t b) { return a > U64_MAX - b ? U64_MAX : a + b; }
// The a != 0 test avoids dividing by zero; any product with zero is zero.
uint64_t sat_mul(uint64_t a, uint64_t b) { return a != 0 && b > U64_MAX / a ? U64_MAX : a * b; }

// Each thread has its own tap, and an empty function means no tap.
thread_local EvaluationTap evaluation_tap;

uint64_t double_to_u64(double x) {
  // The negated test sends NaN, zero and negatives to 0.
  if (!(x > 0)) return 0;
  // 2^64 as a double: converting it or anything larger to uint64_t is undefined, so it saturates.
  if (x >= 18446744073709551616.0) return U64_MAX;
  return static_cast<uint64_t>(x);
}

// Sets the runtime's work limit for one solve and puts it back to none however solve ends.
class WorkLimitScope {
 public:
  explicit WorkLimitScope(uint64_t limit) {
    py::PyContext& c = py::py_context();
    c.work_limit = limit;
    // The flag is cleared here so that a hit recorded afterwards belongs to this solve alone.
    c.work_limit_hit = false;
  }
  ~WorkLimitScope() { py::py_context().work_limit = U64_MAX; }
  WorkLimitScope(const WorkLimitScope&) = delete;
  WorkLimitScope& operator=(const WorkLimitScope&) = delete;
};

// Solves when an Outcome is made from it, so that optional::emplace builds the answer in its
// place rather than moving a finished one in.
template <class Solve>
struct Solving {
  Solve& solve;
  // emplace constructs the Outcome from this object, so solve runs inside emplace.
  operator engine::Outcome() const { return solve(); }
};

}  // namespace

uint64_t Sampler::effective_cap() const {
  // Both a timing and a large measured cost are needed; otherwise the cap from make_sampler
  // stands.
  if (ms && cost && *cost >= COST_FLOOR_FOR_MS_CAP) return MAX_EVALUATIONS;
  return cap;
}

std::optional<uint64_t> Sampler::total() const {
  // There is no operation budget until the first evaluation has measured a cost.
  if (!cost) return std::nullopt;
  if (ms)
    return double_to_u64(std::min(MS_BUDGET / *ms, static_cast<double>(MAX_EVALUATIONS)) * static_cast<double>(*cost));
  // Without a timing the budget is one and a half caps' worth of the cost: cost 2000, cap 400 give
  // 1200000.
  return sat_mul(sat_mul(*cost, cap), 3) / 2;
}

std::optional<int64_t> Sampler::elapsed_us() const {
  TimePoint now = clock ? clock() : std::chrono::steady_clock::now();
  // A clock that goes backwards gives no elapsed time, and the time check is then skipped.
  if (now < start) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::microseconds>(now - start).count();
}

namespace {

// admits() with the operation budget `t` already worked out.
bool admits_within(const Sampler& s, const std::optional<uint64_t>& t) {
  // The checks are the count cap, the operations already spent (only once the budget is known),
  // and the 250 ms of wall-clock time.
  if (s.count >= s.effective_cap()) return false;
  if (t && s.spent >= *t) return false;
  if (std::optional<int64_t> e = s.elapsed_us(); e && *e >= TIME_BUDGET_US) return false;
  return true;
}

}  // namespace

bool Sampler::admits() const { return admits_within(*this, total()); }

Sampler make_sampler(const engine::Pack& pack, std::string key, std::optional<std::string> target,
                     std::optional<uint64_t> budget, std::optional<double> ms, Clock clock) {
  Sampler s;
  s.ms = ms;
  s.clock = std::move(clock);
  s.start = s.clock ? s.clock() : std::chrono::steady_clock::now();
  s.pack = &pack;
  s.key = std::move(key);
  s.target = std::move(target);
  // A budget of 0 still allows one evaluation; larger budgets never exceed 400.
  s.cap = !budget ? MAX_EVALUATIONS : *budget == 0 ? 1 : std::min(*budget, MAX_EVALUATIONS);
  return s;
}

std::optional<engine::Outcome> eval_sample(Sampler& s, const engine::InputList& inputs) {
  // One optional returned by every path, so that the answer is built in place and never moved.
  std::optional<engine::Outcome> outcome;
  eval_sample_into(s, inputs, outcome);
  return outcome;
}

namespace {

// One evaluation under the budgets: `solve` answers the request, which `inputs` names for the tap.
template <class Solve>
bool eval_into(Sampler& s, Solve&& solve, const engine::InputList* inputs, std::optional<engine::Outcome>& outcome) {
  // Cleared first, so a refused evaluation leaves no answer and no stale limit flag.
  outcome.reset();
  s.limit_hit = false;
  // The budget is taken before the count grows; on the first call it is nothing, because no cost
  // is known yet.
  const std::optional<uint64_t> budget = s.total();
  if (!admits_within(s, budget)) return false;
  // Counted before solving, so limited or unsolved runs use up the cap too.
  ++s.count;
  if (evaluation_tap && inputs) evaluation_tap(*inputs);
  py::PyContext& ctx = py::py_context();
  const uint64_t ops0 = ctx.work_count;
  // The first evaluation runs with no work limit: its operations, floored at MIN_EVALUATION_COST,
  // become both the cost and the spent total.
  if (!s.cost) {
    outcome.emplace(Solving<std::remove_reference_t<Solve>>{solve});
    const uint64_t used = ctx.work_count - ops0;
    s.cost = std::max(used, MIN_EVALUATION_COST);
    s.spent = *s.cost;
  } else {
    const uint64_t total = *budget;
    const uint64_t remaining = total > s.spent ? total - s.spent : 0;
    // The allowance is the larger of 1.5 × cost and an eighth of the budget, then capped at what
    // remains, but never below 1. For example, cost 2000, total 1200000 and spent 2000 give
    // max(3000, 150000) = 150000.
    uint64_t allowance = std::max(sat_add(*s.cost, *s.cost / 2), total / 8);
    allowance = std::max<uint64_t>(std::min(allowance, remaining), 1);
    {
      // The limit is absolute on the runtime's work counter, so it is set at the count before
      // solving plus the allowance.
      WorkLimitScope limit(sat_add(ops0, allowance));
      outcome.emplace(Solving<std::remove_reference_t<Solve>>{solve});
    }
    const uint64_t used = ctx.work_count - ops0;
    // The flag is copied before the context's copy is cleared for the next caller.
    s.limit_hit = ctx.work_limit_hit;
    s.spent = sat_add(s.spent, used);
    // Only limited runs feed this average, which samples_left uses as the per-evaluation cost.
    s.measured_ops = sat_add(s.measured_ops, used);
    ctx.work_limit_hit = false;
    ++s.measured_evals;
    // An answer whose solve was cut off by the limit is thrown away.
    if (s.limit_hit) outcome.reset();
  }
  // Any outcome other than SOLVED is also dropped, so true means a finished solved answer.
  if (outcome && outcome->outcome != engine::SOLVED) outcome.reset();
  return outcome.has_value();
}

}  // namespace

bool eval_sample_into(Sampler& s, const engine::InputList& inputs, std::optional<engine::Outcome>& outcome) {
  return eval_into(
      s, [&] { return engine::solve(*s.pack, s.key, inputs, s.target); }, &inputs, outcome);
}

bool eval_varied_into(Sampler& s, engine::VariedSolve& varied, double x, const engine::InputList* inputs,
                      std::optional<engine::Outcome>& outcome) {
  // The varied solve gets only x; `inputs` is passed just so the tap can see the request.
  return eval_into(
      s, [&] { return varied.solve(x); }, inputs, outcome);
}

bool evaluation_tap_set() { return static_cast<bool>(evaluation_tap); }

void set_evaluation_tap(EvaluationTap tap) { evaluation_tap = std::move(tap); }

uint64_t samples_left(const Sampler& s) {
  const uint64_t cap = s.effective_cap();
  // Evaluations still under the count cap, never wrapping below zero.
  uint64_t left = cap > s.count ? cap - s.count : 0;
  if (s.cost) {
    // The average of the limited runs, or the first cost before any exist, floored at 1 so the
    // division below is defined.
    uint64_t per = s.measured_evals == 0 ? *s.cost : s.measured_ops / s.measured_evals;
    per = std::max<uint64_t>(per, 1);
    // total() has a value here because the cost is set.
    const uint64_t total = *s.total();
    left = std::min(left, (total > s.spent ? total - s.spent : 0) / per);
  }
  const int64_t elapsed = s.elapsed_us().value_or(0);
  if (elapsed >= TIME_BUDGET_US) return 0;
  if (s.count > 0) {
    // The average wall time per evaluation so far, at least 1 µs: 4 runs in 100000 µs leave 150000
    // µs, which is 6 more at 25000 each.
    const uint64_t per_eval = std::max<uint64_t>(static_cast<uint64_t>(elapsed) / s.count, 1);
    left = std::min(left, static_cast<uint64_t>(TIME_BUDGET_US - elapsed) / per_eval);
  }
  return left;
}

std::vector<AnswerOutput> answer_outputs(const engine::Pack& pack, std::string_view key, const engine::Outcome& o) {
  std::vector<AnswerOutput> out;
  // For a procedure there is one entry per row, and its meaning comes from the first output spec
  // with the same symbol (empty if none matches).
  if (const engine::Procedure* proc = engine::find_procedure(pack.procedures, key)) {
    out.reserve(o.values.size());
    for (const engine::OutputValue& row : o.values) {
      std::string meaning;
      for (const engine::OutputSpec& spec : proc->outputs)
        if (spec.symbol == row.symbol) {
          meaning = spec.meaning;
          break;
        }
      out.push_back({row.symbol, row.unit, std::move(meaning), row.value});
    }
    return out;
  }
  // For a relation there must be a scalar value; otherwise the list is empty.
  if (!o.value) return out;
  AnswerOutput single;
  single.symbol = o.solved_for.value_or("");
  single.unit = o.unit.value_or("");
  // The meaning comes from the first relation with the key and its first symbol with the solved
  // name.
  for (const engine::Relation& r : pack.relations)
    if (r.key == key) {
      for (const engine::RelationSymbol& q : r.symbols)
        if (q.name == single.symbol) {
          single.meaning = q.desc;
          break;
        }
      break;
    }
  single.value = json::Value::from_f64(*o.value);
  out.push_back(std::move(single));
  return out;
}

int64_t round_to_i64(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  // At or above 2^63 the value does not fit; -2^63 itself does, so only values below it saturate.
  if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (r < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

void write_varied_text(std::string& text, double x, const PlanInput& p) {
  text.clear();
  if (p.text_form) {
    const TextForm& t = *p.text_form;
    // The rounded integer replaces bytes [start, end) of the original text, and the rest is kept
    // as is.
    text.append(t.text, 0, t.start);
    num::append_decimal(text, round_to_i64(x));
    text.append(t.text, t.end, std::string::npos);
  } else if (p.form == PlanForm::Entry) {
    const std::string_view separator = p.matrix_columns ? " " : ", ";
    // Matrix entries are joined by spaces, with "; " starting each row after `cols` entries; zero
    // columns count as one. A list is joined by ", ".
    const size_t cols = p.matrix_columns ? (*p.matrix_columns == 0 ? 1 : *p.matrix_columns) : 0;
    for (size_t i = 0; i < p.numbers.size(); ++i) {
      if (i > 0) text += cols != 0 && i % cols == 0 ? "; " : separator;
      num::append_float_repr(text, i == p.entry_index ? x : p.numbers[i]);
    }
  } else if (p.integer) {
    // Integer inputs are written without their unit text.
    num::append_decimal(text, round_to_i64(x));
  } else {
    num::append_float_repr(text, x);
    if (!p.unit_text.empty()) {
      text.push_back(' ');
      text += p.unit_text;
    }
  }
}

engine::InputList vary_inputs(double x, const engine::InputList& base, const PlanInput& p) {
  engine::InputList out = base;
  vary_inputs_in_place(x, out, p);
  return out;
}

void vary_inputs_in_place(double x, engine::InputList& inputs, const PlanInput& p) {
  std::string* first = nullptr;
  for (auto& [name, value] : inputs) {
    if (name != p.name) continue;
    // A non-text entry is first replaced by an empty text, so the reference below is valid.
    if (!std::holds_alternative<engine::InputValue::Str>(value.value)) value = engine::InputValue::str(std::string());
    std::string& text = std::get<engine::InputValue::Str>(value.value).text;
    // When several entries share the name, the first is written and the rest copy its text.
    if (first) {
      text = *first;
    } else {
      write_varied_text(text, x, p);
      first = &text;
    }
  }
}

bool outputs_are_rows(const engine::Pack& pack, std::string_view key) {
  // This is the same test as answer_outputs' first branch.
  return engine::find_procedure(pack.procedures, key) != nullptr;
}

std::pair<double, double> sweep_range(const PlanInput& p) {
  const double v = p.value;
  double lo, hi;
  if (p.spread) {
    // A known spread gives ±8 spreads around the value.
    lo = v - 8 * *p.spread;
    hi = v + 8 * *p.spread;
  } else if (p.positive && v > 0) {
    // One decade each side: 5 gives [0.5, 50].
    lo = v / 10;
    hi = v * 10;
  } else if (p.signed_) {
    // ±2|v|, or ±3 when the value is zero.
    const double d = v == 0 ? 3 : 2 * std::fabs(v);
    lo = v - d;
    hi = v + d;
  } else if (p.integer) {
    if (v >= 10) {
      lo = v - 20;
      hi = v + 20;
    } else {
      // Small integers get a width of max(ceil(0.75|v|), 4), floored at 0 when v ≥ 0: 2 gives [0,
      // 6] and -3 gives [-7, 1].
      const double w = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
      lo = v - w;
      if (v >= 0) lo = std::max(lo, 0.0);
      hi = v + w;
    }
  } else if (v == 0) {
    lo = -1;
    hi = 1;
  } else {
    // min and max keep the range ordered for negative values: -4 gives [-7, -1].
    lo = std::min(0.25 * v, 1.75 * v);
    hi = std::max(0.25 * v, 1.75 * v);
  }
  if (p.min) lo = std::max(lo, *p.min);
  if (p.max) hi = std::min(hi, *p.max);
  // An empty or NaN range after clipping is widened past lo by 4 or 1, and this may go past the
  // declared max.
  if (!(lo < hi)) hi = lo + (p.integer ? 4 : 1);
  return {lo, hi};
}

std::vector<size_t> bisection_order(size_t n) {
  std::vector<size_t> order;
  if (n == 0) return order;
  order.reserve(n);
  order.push_back(0);
  if (n == 1) return order;
  order.push_back(n - 1);
  // A queue in one list read from its front: each midpoint appended adds two intervals, so it
  // holds at most 2n - 3 of them.
  std::vector<std::pair<size_t, size_t>> queue;
  queue.reserve(2 * n);
  queue.emplace_back(0, n - 1);
  for (size_t head = 0; head < queue.size(); ++head) {
    const auto [a, b] = queue[head];
    // An interval of width 1 has m == a, so it adds nothing; n = 5 gives the order 0, 4, 2, 1, 3.
    const size_t m = a + (b - a) / 2;
    if (m != a && m != b) {
      order.push_back(m);
      queue.emplace_back(a, m);
      queue.emplace_back(m, b);
    }
  }
  return order;
}

bool value_not_listed(std::span<const std::string> texts, std::span<const InputDescriptor> descriptors,
                      const PlanInput& p) {
  const double v = p.value;
  // Written negated so that NaN and infinities, whose difference from trunc is NaN, count as not
  // listed.
  if (!(v - std::trunc(v) == 0)) return true;
  const std::string decimal = std::to_string(round_to_i64(v));
  if (std::find(texts.begin(), texts.end(), decimal) == texts.end()) return true;
  // The first descriptor with the name decides; with no matching descriptor the value counts as
  // not listed.
  for (const InputDescriptor& d : descriptors)
    if (d.symbol == p.name) return !(d.type_word == "number" || d.type_word == "vector");
  return true;
}

}  // namespace ov::figures
