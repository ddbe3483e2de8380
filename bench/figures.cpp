// Explanations and figures: filling every template of the model index, and planning the
// figures of a worked example under a fixed budget (the body mass index, and the heaviest
// capabilities: the Cox model and the SEIR peak), beside the same evaluations alone, whose
// time the planner's own work adds to.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "bms/lib/native_dispatch.h"
#include "ov/engine/compute.h"
#include "ov/engine/solve.h"
#include "ov/explain/explain.h"
#include "ov/figures/planner.h"
#include "ov/json/json.h"

namespace {

constexpr uint64_t FIXED_BUDGET = 120;
constexpr double FIXED_MS = 1;

const ov::json::Value& index() {
  static const ov::json::Value doc = [] {
    auto v = ov::json::read(bms::index_document());
    if (!v) std::abort();
    return *v;
  }();
  return doc;
}

ov::engine::InputList example_inputs(std::string_view key) {
  ov::engine::InputList inputs;
  for (const auto& [symbol, pair] : index().find("caps")->find(key)->find("example")->as_object()) {
    const std::string& value = pair.as_array().at(0).as_string();
    const std::string& unit = pair.as_array().at(1).as_string();
    inputs.emplace_back(symbol, ov::engine::InputValue::str(unit.empty() ? value : value + " " + unit));
  }
  return inputs;
}

// Every template against a context holding every symbol it names, each a number with a unit.
void fill_every_template(benchmark::State& state) {
  std::vector<std::pair<std::string, ov::json::Value>> cases;
  for (const auto& [key, explain] : index().find("explain")->as_object()) {
    ov::json::Value::Object inputs, outputs;
    for (const auto& [symbol, pair] : index().find("caps")->find(key)->find("example")->as_object()) {
      ov::json::Value::Object entry;
      entry.emplace_back("value", ov::json::Value::from_number_text("1.2345678"));
      entry.emplace_back("unit", ov::json::Value::from_string("mg/L"));
      inputs.emplace_back(symbol, ov::json::Value::from_object(std::move(entry)));
    }
    for (const ov::json::Value& out : index().find("caps")->find(key)->find("outputs")->as_array()) {
      ov::json::Value::Object entry;
      entry.emplace_back("value", ov::json::Value::from_number_text("22.857142857142858"));
      entry.emplace_back("unit", ov::json::Value::from_string(""));
      const ov::json::Value* symbol = out.is_object() ? out.find("symbol") : nullptr;
      const std::string name = symbol                   ? symbol->as_string()
                               : out.as_array().empty() ? ""
                                                        : out.as_array()[0].as_string();
      outputs.emplace_back(name, ov::json::Value::from_object(std::move(entry)));
    }
    ov::json::Value::Object context;
    context.emplace_back("inputs", ov::json::Value::from_object(std::move(inputs)));
    context.emplace_back("outputs", ov::json::Value::from_object(std::move(outputs)));
    for (const char* which : {"standard", "short"})
      if (const ov::json::Value* tpl = explain.find(which); tpl && tpl->is_string())
        cases.emplace_back(tpl->as_string(), ov::json::Value::from_object(context));
  }
  for (auto _ : state)
    for (const auto& [tpl, context] : cases) benchmark::DoNotOptimize(ov::explain::fill_template(tpl, context));
  state.counters["templates"] = static_cast<double>(cases.size());
}
BENCHMARK(fill_every_template)->Unit(benchmark::kMicrosecond);

// The model with a dispatcher that counts its calls: one per evaluation that reaches the
// procedure.
struct CountingModel {
  ov::engine::Pack pack;
  uint64_t calls = 0;
  CountingModel() {
    auto loaded = ov::engine::load_pack_text(bms::definition_document());
    if (!loaded) std::abort();
    pack = std::move(*loaded);
    pack.dispatcher = [this](std::string_view key, const ov::engine::ArgMap& args) {
      ++calls;
      return bms::native_dispatch(key, args);
    };
  }
};

CountingModel& counting_model() {
  static CountingModel model;
  return model;
}

std::vector<ov::figures::Figure> plan(std::string_view key, const ov::engine::InputList& inputs) {
  // a clock that never moves, so that every run samples the same points on any machine
  return ov::figures::render_figures(counting_model().pack, key, inputs, std::nullopt, FIXED_BUDGET, FIXED_MS,
                                     std::nullopt, [] { return ov::figures::TimePoint{}; });
}

void plan_figures(benchmark::State& state, std::string_view key) {
  const ov::engine::InputList inputs = example_inputs(key);
  size_t figures = 0;
  counting_model().calls = 0;
  for (auto _ : state) {
    std::vector<ov::figures::Figure> f = plan(key, inputs);
    figures = f.size();
    benchmark::DoNotOptimize(f);
  }
  state.counters["figures"] = static_cast<double>(figures);
  state.counters["evaluations"] = static_cast<double>(counting_model().calls) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(plan_figures, bmi, "bmed_bmi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan_figures, cox, "bmed_cox_hazard_ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan_figures, seir_peak, "bmed_epi_seir_peak")->Unit(benchmark::kMillisecond);

// The requests one planner call evaluates, in order, as the sampler hands them to solve.
std::vector<ov::engine::InputList> planned_requests(std::string_view key, const ov::engine::InputList& inputs) {
  std::vector<ov::engine::InputList> requests;
  ov::figures::set_evaluation_tap([&](const ov::engine::InputList& r) { requests.push_back(r); });
  plan(key, inputs);
  ov::figures::set_evaluation_tap({});
  return requests;
}

void solve_all(std::string_view key, const std::vector<ov::engine::InputList>& requests) {
  const ov::engine::Pack& pack = counting_model().pack;
  for (const ov::engine::InputList& r : requests)
    benchmark::DoNotOptimize(ov::engine::solve(pack, key, r, std::nullopt));
}

// The planner's evaluations alone: the very requests one planner call solves, solved again
// in the same order. plan_figures less this is the planner's own work.
void evaluations_alone(benchmark::State& state, std::string_view key) {
  const std::vector<ov::engine::InputList> requests = planned_requests(key, example_inputs(key));
  for (auto _ : state) solve_all(key, requests);
  state.counters["evaluations"] = static_cast<double>(requests.size());
}
BENCHMARK_CAPTURE(evaluations_alone, bmi, "bmed_bmi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluations_alone, cox, "bmed_cox_hazard_ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluations_alone, seir_peak, "bmed_epi_seir_peak")->Unit(benchmark::kMillisecond);

// The two in turn within each iteration, each timed in this thread's CPU time, so that a load
// on the machine weighs on both alike: "overhead_pct" is the planner's own work as a
// percentage of its evaluations.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void planner_overhead(benchmark::State& state, std::string_view key) {
  const ov::engine::InputList inputs = example_inputs(key);
  const std::vector<ov::engine::InputList> requests = planned_requests(key, inputs);
  double planning = 0, evaluations = 0;
  for (auto _ : state) {
    const double t0 = thread_cpu_ms();
    benchmark::DoNotOptimize(plan(key, inputs));
    const double t1 = thread_cpu_ms();
    solve_all(key, requests);
    const double t2 = thread_cpu_ms();
    planning += t1 - t0;
    evaluations += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plan_ms"] = planning / n;
  state.counters["evals_ms"] = evaluations / n;
  state.counters["overhead_pct"] = 100 * (planning - evaluations) / evaluations;
}
BENCHMARK_CAPTURE(planner_overhead, bmi, "bmed_bmi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(planner_overhead, cox, "bmed_cox_hazard_ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(planner_overhead, seir_peak, "bmed_epi_seir_peak")->Unit(benchmark::kMillisecond);

}  // namespace
