// The sampler: the evaluation budget of one planner call (a count, runtime operations and 250
// ms of wall-clock time), the limited evaluations, and the helpers that make varied inputs,
// sweep ranges and coarse-to-fine point orders.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"
#include "ov/engine/solve.h"
#include "ov/figures/records.h"

namespace ov::figures {

using TimePoint = std::chrono::steady_clock::time_point;
// The planner's monotonic clock; tests hand in their own so that no count depends on speed.
using Clock = std::function<TimePoint()>;

inline constexpr uint64_t MAX_EVALUATIONS = 400;
inline constexpr uint64_t MIN_EVALUATION_COST = 2000;
inline constexpr int64_t TIME_BUDGET_US = 250'000;

struct Sampler {
  std::optional<double> ms;
  std::optional<uint64_t> cost;
  TimePoint start;
  Clock clock;
  const engine::Pack* pack = nullptr;
  std::string key;
  std::optional<std::string> target;
  uint64_t count = 0;
  uint64_t cap = MAX_EVALUATIONS;
  uint64_t measured_ops = 0;
  uint64_t measured_evals = 0;
  uint64_t spent = 0;
  bool limit_hit = false;

  uint64_t effective_cap() const;
  std::optional<uint64_t> total() const;  // the operation budget, once the cost is known
  // Microseconds since start; nothing when the clock reports a time before it.
  std::optional<int64_t> elapsed_us() const;
  // Whether one more evaluation may start; testing it changes nothing.
  bool admits() const;
};

// A sampler whose start is the clock's now: cap 400 without a budget, 1 for a budget of 0,
// else min(budget, 400).
Sampler make_sampler(const engine::Pack& pack, std::string key, std::optional<std::string> target,
                     std::optional<uint64_t> budget, std::optional<double> ms, Clock clock = {});

// One evaluation through solve; the Outcome only when it ran to the end SOLVED. Every one but
// the first runs under the runtime's work limit, which is none again when this returns.
std::optional<engine::Outcome> eval_sample(Sampler& sampler, const engine::InputList& inputs);
// The same into `outcome`, emptied first, for a caller that evaluates many times: one place
// holds each answer in turn. True when it holds one.
bool eval_sample_into(Sampler& sampler, const engine::InputList& inputs, std::optional<engine::Outcome>& outcome);

// The same for a sweep over one number input, solved through `varied` at x (what eval_sample_into
// answers for the request with x written in). `inputs` is that request, which only the
// evaluation tap reads: it may be null when evaluation_tap_set() is false.
bool eval_varied_into(Sampler& sampler, engine::VariedSolve& varied, double x, const engine::InputList* inputs,
                      std::optional<engine::Outcome>& outcome);

// Sees, on this thread, each request just before the sampler solves it; none unless set. It
// lets a benchmark replay a planner call's evaluations alone, on the very same requests.
using EvaluationTap = std::function<void(const engine::InputList&)>;
void set_evaluation_tap(EvaluationTap tap);
bool evaluation_tap_set();

// How many more evaluations the budgets allow.
uint64_t samples_left(const Sampler& sampler);

std::vector<AnswerOutput> answer_outputs(const engine::Pack& pack, std::string_view key,
                                         const engine::Outcome& outcome);

// The base inputs with the varied scalar written as x in its own form.
engine::InputList vary_inputs(double x, const engine::InputList& base, const PlanInput& p);

// The same written over `inputs`, which holds the base's entries in order (a copy of the base
// or an earlier result for the same scalar): only the varied entries change, and their texts
// keep their storage, so that a sweep does not copy its whole request for every point.
void vary_inputs_in_place(double x, engine::InputList& inputs, const PlanInput& p);

// The varied scalar's text at x, as vary_inputs_in_place writes it, written over `text`, for
// a caller that writes the texts of many points in one go.
void write_varied_text(std::string& text, double x, const PlanInput& p);

// Whether answer_outputs lists the outcome's rows one for one (the key names a procedure), so
// that a sampled answer may be read in its rows without copying them.
bool outputs_are_rows(const engine::Pack& pack, std::string_view key);

std::pair<double, double> sweep_range(const PlanInput& p);

// 0, n-1, then midpoints breadth first: every index once, coarse points first.
std::vector<size_t> bisection_order(size_t n);

// False only when the scalar's whole value names one of `texts` and its input is a number or a
// vector: a node of a graph is not varied.
bool value_not_listed(std::span<const std::string> texts, std::span<const InputDescriptor> descriptors,
                      const PlanInput& p);

// round half away from zero into a signed 64-bit integer, saturating; NaN gives 0.
int64_t round_to_i64(double x);

}  // namespace ov::figures
