// A three-symbol relation, BMI = m / h^2, solved for each of its symbols through the JSON compute
// entry, next to the model's native body-mass-index procedure on the same numbers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "bms/lib/builtin_data.h"
#include "bms/lib/native_dispatch.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"

namespace {

// The relation's three symbols and, under "forms", one form per symbol that gives it from the
// other two, such as m as BMI times h squared; "residual_terms" read as BMI plus −1·m·h^−2, the
// difference of the two sides.
constexpr std::string_view RELATION = R"json({
  "key": "bmi_relation", "name": "Body mass index", "equation": "BMI = m / h^2", "lhs": "BMI",
  "symbols": {"BMI": {"kind": "number", "desc": "body mass index", "sign": "positive"},
              "m": {"kind": "mass", "desc": "body mass", "sign": "positive"},
              "h": {"kind": "length", "desc": "height", "sign": "positive"}},
  "order": ["BMI", "m", "h"],
  "forms": {"BMI": [{"terms": [], "bounded_terms": [], "form": {"*": [{"s": "m"}, {"^": [{"s": "h"}, {"n": -2}]}]}}],
            "m": [{"terms": [], "bounded_terms": [], "form": {"*": [{"s": "BMI"}, {"^": [{"s": "h"}, {"n": 2}]}]}}],
            "h": [{"terms": [], "bounded_terms": [], "form": {"^": [{"*": [{"s": "m"}, {"^": [{"s": "BMI"}, {"n": -1}]}]}, {"q": [1, 2]}]}}]},
  "residual_terms": [{"s": "BMI"}, {"*": [{"n": -1}, {"s": "m"}, {"^": [{"s": "h"}, {"n": -2}]}]}],
  "residual_bounded": [], "dimensions_consistent": true
})json";

// The built-in model with the relation added, and the model's dispatcher.
const ov::engine::Pack& pack() {
  // Built once on the first call because it is a function-local static, so every benchmark shares
  // one pack and only the first run pays for parsing and loading.
  static const ov::engine::Pack p = [] {
    auto definition = ov::json::read(bms::definition_document());
    auto relation = ov::json::read(RELATION);
    if (!definition || !relation) std::abort();
    ov::json::Value::Object& root = definition->as_object();
    // The relation is appended to whatever array the definition's "relations" member holds;
    // without that member the relation is simply not added.
    for (auto& [name, value] : root)
      if (name == "relations") value.as_array().push_back(*relation);
    auto loaded = ov::engine::load_pack_text(ov::json::write(*definition));
    if (!loaded) std::abort();
    ov::engine::Pack out = std::move(*loaded);
    out.dispatcher = bms::native_dispatch;
    return out;
  }();
  return p;
}

void run(benchmark::State& state, const std::string& request) {
  const ov::engine::Pack& p = pack();
  // One untimed call comes first: a request whose answer lacks "SOLVED" aborts the run instead of
  // timing a failure path.
  if (ov::engine::compute_json(p, request).find("\"SOLVED\"") == std::string::npos) std::abort();
  for (auto _ : state) {
    std::string answer = ov::engine::compute_json(p, request);
    benchmark::DoNotOptimize(answer);
  }
}

void relation_for_bmi(benchmark::State& state) {
  run(state, R"({"key":"bmi_relation","inputs":{"m":"70 kg","h":"1.75 m"}})");
}
// BMI here is 70 / 1.75^2 = 70 / 3.0625 = 22.857142857142858, so this and relation_for_h run
// relation_for_bmi's numbers backwards, towards 70 kg and 1.75 m.
void relation_for_m(benchmark::State& state) {
  run(state, R"({"key":"bmi_relation","inputs":{"BMI":"22.857142857142858","h":"1.75 m"}})");
}
void relation_for_h(benchmark::State& state) {
  run(state, R"({"key":"bmi_relation","inputs":{"BMI":"22.857142857142858","m":"70 kg"}})");
}
// Same inputs as relation_for_bmi, so the two times compare the relation solve with the native
// procedure on identical numbers.
void native_bmi(benchmark::State& state) { run(state, R"({"key":"bmed_bmi","inputs":{"m":"70 kg","h":"1.75 m"}})"); }

BENCHMARK(relation_for_bmi);
BENCHMARK(relation_for_m);
BENCHMARK(relation_for_h);
BENCHMARK(native_bmi);

}  // namespace
