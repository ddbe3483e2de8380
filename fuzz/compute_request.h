// The engine-request target's capability and first step, shared with the seed cover test. Its
// seeds are requests to this definition, which tools/fuzz_seeds.py reads from the raw string.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/refusal.h"
#include "ov/engine/compute.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::fuzzing::compute_request {

// One procedure, bmed_bmi, requires m and h; n, xs and g are optional, so a request may leave them
// out.
constexpr std::string_view DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass"},
                {"symbol": "h", "kind": "length", "meaning": "height"},
                {"symbol": "n", "type": "integer", "required": false},
                {"symbol": "xs", "type": "vector", "required": false},
                {"symbol": "g", "type": "edges", "required": false}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"}],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"}
  ]
})json";

inline const ov::engine::Pack& test_pack() {
  // A function-local static, so the definition is parsed and the dispatcher attached once, on the
  // first call; any later call returns the same pack.
  static const ov::engine::Pack pack = [] {
    auto loaded = ov::engine::load_pack_text(DEFINITION);
    // A definition that fails to load stops the fuzzer at once rather than fuzzing an empty pack.
    if (!loaded) std::abort();
    ov::engine::Pack p = std::move(*loaded);
    p.dispatcher = [](std::string_view, const ov::engine::ArgMap& args) {
      // std::get throws if the argument holds a value other than Number.
      double m = std::get<ov::engine::InputArg::Number>(args.at("m").value).value;
      double h = std::get<ov::engine::InputArg::Number>(args.at("h").value).value;
      // For m = 70 and h = 1.75 this gives 70 / 3.0625 ≈ 22.857; h = 0 divides by zero and yields
      // infinity or NaN under IEEE floating point.
      return ov::engine::ProcedureOutcome::done({{"BMI", ov::json::Value::from_f64(m / (h * h))}}, 0.0);
    };
    return p;
  }();
  return pack;
}

// The engine's answer to the request.
inline std::string first_step(std::string_view request) { return ov::engine::compute_json(test_pack(), request); }

// Passes whenever the engine read the request and found bmed_bmi, whatever it then answered.
inline std::optional<std::string> first_refusal(std::string_view request) {
  return compute_refusal(first_step(request));
}

}  // namespace ov::fuzzing::compute_request
