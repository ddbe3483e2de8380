// The JSON compute entry on a trivial procedure: request parsing, unit reading, coercion, the
// dispatcher's two runs and the answer writing together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "ov/engine/compute.h"
#include "ov/json/json.h"

namespace {

constexpr std::string_view DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass"},
                {"symbol": "h", "kind": "length", "meaning": "height"}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"}],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"}
  ]
})json";

// The dispatcher for the timed loop. args.at throws if "m" or "h" is missing, and std::get throws
// unless both arrive as Number, so it relies on the engine having coerced both texts to numbers.
// If the units are read into the kinds' units kg and m, this gives m = 70, h = 1.75 and BMI = 70 /
// 3.0625 ≈ 22.857.
ov::engine::ProcedureOutcome bmi_twice(std::string_view, const ov::engine::ArgMap& args) {
  double m = std::get<ov::engine::InputArg::Number>(args.at("m").value).value;
  double h = std::get<ov::engine::InputArg::Number>(args.at("h").value).value;
  double first = m / (h * h);
  double second = m / (h * h);  // the check run
  // Both runs use the same expression, so the residual reports 0 whenever the two runs agree and 1
  // otherwise.
  double residual = first == second ? 0.0 : 1.0;
  return ov::engine::ProcedureOutcome::done({{"BMI", ov::json::Value::from_f64(first)}}, residual);
}

void compute_entry_trivial(benchmark::State& state) {
  // Loading and aborting happen before timing, so each iteration measures only compute_json on a
  // pack that is already loaded.
  auto loaded = ov::engine::load_pack_text(DEFINITION);
  if (!loaded) std::abort();
  ov::engine::Pack pack = std::move(*loaded);
  pack.dispatcher = bmi_twice;
  // "175 cm" is not in the length kind's unit "m", so each call also does a unit conversion.
  const std::string request = R"({"key":"bmed_bmi","inputs":{"m":"70 kg","h":"175 cm"},"target":null})";
  for (auto _ : state) {
    std::string answer = ov::engine::compute_json(pack, request);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(compute_entry_trivial);

}  // namespace
