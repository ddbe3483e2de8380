// The model's procedures: one compute on runtime values, the rounding every output goes
// through, and each built capability's worked example through the JSON compute entry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "bms/lib/native_dispatch.h"
#include "bms/procedures/biomechanics/bmi.h"
#include "bms/procedures/framework.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"

namespace {

using ov::py::PyValue;

void bmi_compute(benchmark::State& state) {
  const PyValue m = PyValue::from_float(70.0);
  const PyValue h = PyValue::from_float(1.75);
  for (auto _ : state) {
    auto r = bms::bmed_bmi(m, h);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(bmi_compute);

void round12(benchmark::State& state) {
  double x = 22.857142857142858;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bms::round12_f64(x));
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(round12);

// The dispatcher's share of a compute: the argument values, both runs and the JSON outputs.
void bmi_dispatch(benchmark::State& state) {
  ov::engine::ArgMap args;
  args["m"] = ov::engine::InputArg{ov::engine::InputArg::Number{70.0}};
  args["h"] = ov::engine::InputArg{ov::engine::InputArg::Number{1.75}};
  for (auto _ : state) {
    auto out = bms::native_dispatch("bmed_bmi", args);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(bmi_dispatch);

// The worked example of a capability as a compute request, from the model index.
std::string example_request(std::string_view key) {
  auto index = ov::json::read(bms::index_document());
  if (!index) std::abort();
  const ov::json::Value* example = index->find("caps")->find(key)->find("example");
  ov::json::Value::Object inputs;
  for (const auto& [symbol, pair] : example->as_object()) {
    const std::string& value = pair.as_array().at(0).as_string();
    const std::string& unit = pair.as_array().at(1).as_string();
    inputs.emplace_back(symbol, ov::json::Value::from_string(unit.empty() ? value : value + " " + unit));
  }
  ov::json::Value::Object request;
  request.emplace_back("key", ov::json::Value::from_string(std::string(key)));
  request.emplace_back("inputs", ov::json::Value::from_object(std::move(inputs)));
  return ov::json::write(ov::json::Value::from_object(std::move(request)));
}

void worked_example(benchmark::State& state, std::string key) {
  const ov::engine::Pack& pack = bms::bundled_model();
  const std::string request = example_request(key);
  if (ov::engine::compute_json(pack, request).find("\"SOLVED\"") == std::string::npos) {
    state.SkipWithError("the worked example does not solve");
    return;
  }
  for (auto _ : state) {
    std::string answer = ov::engine::compute_json(pack, request);
    benchmark::DoNotOptimize(answer);
  }
}

// One benchmark per built capability, registered before the run.
const bool REGISTERED = [] {
  for (const bms::ProcedureEntry& e : bms::procedure_entries())
    if (e.compute != nullptr)
      benchmark::RegisterBenchmark(("worked_example/" + std::string(e.key)).c_str(), worked_example,
                                   std::string(e.key));
  return true;
}();

}  // namespace
