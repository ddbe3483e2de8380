// The compute alone of every procedure: its worked example's inputs as the dispatcher makes them,
// one call of the compute per iteration (no JSON, no coercion, no check run). Also Kaplan-Meier,
// log-rank and Cox on 200 subjects. bench/cpython/procedures.py runs the same operations in
// CPython, for comparison in the same session.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/native_dispatch.h"
#include "bms/procedures/framework.h"
#include "ov/engine/compute.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"
#include "subjects_200.h"

namespace {

using ov::py::PyValue;

// The request's inputs as the engine hands them to the dispatcher, caught by a dispatcher that
// only records them.
ov::engine::ArgMap t_caught;

const ov::engine::Pack& recording_pack() {
  static const ov::engine::Pack pack = [] {
    auto loaded = ov::engine::load_pack_text(bms::definition_document());
    if (!loaded) std::abort();
    ov::engine::Pack p = std::move(*loaded);
    p.dispatcher = [](std::string_view, const ov::engine::ArgMap& args) {
      t_caught = args;
      return ov::engine::ProcedureOutcome::failed();
    };
    return p;
  }();
  return pack;
}

std::string request_text(std::string_view key, const std::vector<std::pair<std::string, std::string>>& inputs) {
  ov::json::Value::Object in;
  for (const auto& [symbol, text] : inputs) in.emplace_back(symbol, ov::json::Value::from_string(text));
  ov::json::Value::Object request;
  request.emplace_back("key", ov::json::Value::from_string(std::string(key)));
  request.emplace_back("inputs", ov::json::Value::from_object(std::move(in)));
  return ov::json::write(ov::json::Value::from_object(std::move(request)));
}

// The worked example's inputs from the model index ("value unit" texts).
std::vector<std::pair<std::string, std::string>> example_inputs(std::string_view key) {
  static const ov::json::Value index = [] {
    auto read = ov::json::read(bms::index_document());
    if (!read) std::abort();
    return std::move(*read);
  }();
  std::vector<std::pair<std::string, std::string>> out;
  const ov::json::Value* example = index.find("caps")->find(key)->find("example");
  for (const auto& [symbol, pair] : example->as_object()) {
    const std::string& value = pair.as_array().at(0).as_string();
    const std::string& unit = pair.as_array().at(1).as_string();
    out.emplace_back(symbol, unit.empty() ? value : value + " " + unit);
  }
  return out;
}

// The compute's argument values for `inputs`, made the way the dispatcher makes them.
std::vector<PyValue> compute_args(const bms::ProcedureEntry& entry,
                                  const std::vector<std::pair<std::string, std::string>>& inputs) {
  t_caught.clear();
  ov::engine::compute_json(recording_pack(), request_text(entry.key, inputs));
  std::vector<PyValue> values;
  for (const bms::InputDecl& decl : entry.inputs) {
    std::optional<PyValue> v = bms::input_value(decl, t_caught);
    if (!v) return {};
    values.push_back(std::move(*v));
  }
  return values;
}

void run_compute(benchmark::State& state, const bms::ProcedureEntry* entry,
                 std::vector<std::pair<std::string, std::string>> inputs) {
  const std::vector<PyValue> args = compute_args(*entry, inputs);
  if (args.size() != entry->inputs.size()) {
    state.SkipWithError("the inputs are not read");
    return;
  }
  if (!entry->compute(args)) {
    state.SkipWithError("the compute does not answer");
    return;
  }
  for (auto _ : state) {
    ov::py::PyResult r = entry->compute(args);
    benchmark::DoNotOptimize(r);
  }
}

using bms::testing::Subjects;
using bms::testing::subjects_200;

const bool REGISTERED = [] {
  for (const bms::ProcedureEntry& e : bms::procedure_entries())
    if (e.compute != nullptr)
      benchmark::RegisterBenchmark(("compute/" + std::string(e.key)).c_str(), run_compute, &e, example_inputs(e.key));
  const Subjects s = subjects_200();
  benchmark::RegisterBenchmark(
      "compute200/bmed_km_survival_median", run_compute, bms::find_entry("bmed_km_survival_median"),
      std::vector<std::pair<std::string, std::string>>{{"times", s.times}, {"events", s.events}, {"t", "30"}});
  benchmark::RegisterBenchmark(
      "compute200/bmed_logrank_test", run_compute, bms::find_entry("bmed_logrank_test"),
      std::vector<std::pair<std::string, std::string>>{
          {"times1", s.times_a}, {"events1", s.events_a}, {"times2", s.times_b}, {"events2", s.events_b}});
  benchmark::RegisterBenchmark("compute200/bmed_cox_hazard_ratio", run_compute,
                               bms::find_entry("bmed_cox_hazard_ratio"),
                               std::vector<std::pair<std::string, std::string>>{
                                   {"times", s.times}, {"events", s.events}, {"x", s.x}, {"level", "0.95"}});
  return true;
}();

}  // namespace
