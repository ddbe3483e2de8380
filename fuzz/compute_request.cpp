// libFuzzer target for engine requests: any bytes sent to the JSON compute entry give an answer
// that reads back as a JSON object with an outcome, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
                {"symbol": "h", "kind": "length", "meaning": "height"},
                {"symbol": "n", "type": "integer", "required": false},
                {"symbol": "xs", "type": "vector", "required": false},
                {"symbol": "g", "type": "edges", "required": false}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"}],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"}
  ]
})json";

const ov::engine::Pack& test_pack() {
  static const ov::engine::Pack pack = [] {
    auto loaded = ov::engine::load_pack_text(DEFINITION);
    if (!loaded) std::abort();
    ov::engine::Pack p = std::move(*loaded);
    p.dispatcher = [](std::string_view, const ov::engine::ArgMap& args) {
      double m = std::get<ov::engine::InputArg::Number>(args.at("m").value).value;
      double h = std::get<ov::engine::InputArg::Number>(args.at("h").value).value;
      return ov::engine::ProcedureOutcome::done({{"BMI", ov::json::Value::from_f64(m / (h * h))}}, 0.0);
    };
    return p;
  }();
  return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view request(reinterpret_cast<const char*>(data), size);
  std::string answer = ov::engine::compute_json(test_pack(), request);
  auto read = ov::json::read(answer);
  if (!read || !read->is_object() || read->find("outcome") == nullptr) std::abort();
  return 0;
}
