// A sweep's prepared request against solve: for every worked example and each of its number
// inputs, the prepared request answers at x exactly what solve answers with x written into
// the request, down to the bits of every value, the inputs used and the runtime's work.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "ov/engine/compute.h"
#include "ov/engine/solve.h"
#include "ov/json/json.h"
#include "ov/num/number_text.h"
#include "ov/py/context.h"

namespace bms {
namespace {

using ov::engine::InputList;
using ov::engine::InputValue;
using ov::engine::Outcome;

const ov::json::Value& index_caps() {
  static const ov::json::Value doc = [] {
    auto v = ov::json::read(index_document());
    if (!v) std::abort();
    return *v;
  }();
  return *doc.find("caps");
}

// Everything an Outcome holds, floats by their bits, and the runtime's work it took.
std::string described(const Outcome& o, uint64_t work) {
  std::ostringstream out;
  out << ov::engine::write_answer(o) << " | work " << work;
  auto bits = [&](double v) { out << ' ' << std::bit_cast<uint64_t>(v); };
  for (const auto& [name, v] : o.si) {
    out << ' ' << name;
    bits(v);
  }
  for (const ov::engine::OutputValue& row : o.values)
    if (std::optional<double> v = row.value.as_f64()) bits(*v);
  for (const ov::engine::UsedInput& u : o.inputs_used) {
    out << ' ' << u.name << ' ' << u.unit << ' ' << u.text;
    bits(u.value);
  }
  return out.str();
}

// f() under a work limit, so that a sample far out (a rate near zero) stops early, as a sweep's
// would; both forms must stop alike.
template <class F>
std::string solved(F&& f) {
  ov::py::PyContext& c = ov::py::py_context();
  const uint64_t before = c.work_count;
  c.work_limit = before + 200'000;
  c.work_limit_hit = false;
  const Outcome o = f();
  const bool hit = c.work_limit_hit;
  c.work_limit = UINT64_MAX;
  c.work_limit_hit = false;
  return described(o, c.work_count - before) + (hit ? " (limit hit)" : "");
}

TEST(VariedSolve, AnswersWhatSolveAnswers) {
  const ov::engine::Pack& pack = bundled_model();
  bool bmi_prepared = false;
  for (const auto& [key, cap] : index_caps().as_object()) {
    const ov::json::Value* example = cap.find("example");
    const ov::engine::Procedure* proc = ov::engine::find_procedure(pack.procedures, key);
    if (!example || !proc) continue;
    InputList inputs;
    for (const auto& [symbol, pair] : example->as_object()) {
      const std::string& value = pair.as_array().at(0).as_string();
      const std::string& unit = pair.as_array().at(1).as_string();
      inputs.emplace_back(symbol, InputValue::str(unit.empty() ? value : value + " " + unit));
    }
    for (const auto& [symbol, pair] : example->as_object()) {
      char* end = nullptr;
      const std::string& value_text = pair.as_array().at(0).as_string();
      const double base = std::strtod(value_text.c_str(), &end);
      if (end == value_text.c_str()) continue;  // not a plain number
      const std::string& unit = pair.as_array().at(1).as_string();
      const std::string suffix = unit.empty() ? "" : " " + unit;
      std::optional<ov::engine::VariedSolve> varied =
          ov::engine::VariedSolve::prepare(pack, key, inputs, symbol, suffix, base);
      if (!varied) continue;
      if (key == "bmed_bmi") bmi_prepared = true;
      const double inf = std::numeric_limits<double>::infinity();
      for (double x : {base, base * 0.5, base * 2, base * (1 + 1e-15), -base, 0.0, -0.0, base * 1e-5, 1e16, 1e22,
                       1.5e300, 1e-300, 5e-324, 123456.789, 0.1, 7.0, inf, -inf}) {
        std::string text;
        ov::num::append_float_repr(text, x);
        text += suffix;
        InputList written = inputs;
        for (auto& [n, v] : written)
          if (n == symbol) v = InputValue::str(text);
        EXPECT_EQ(solved([&] { return varied->solve(x); }),
                  solved([&] { return ov::engine::solve(pack, key, written, std::nullopt); }))
            << key << " " << symbol << " = " << text;
      }
    }
  }
  EXPECT_TRUE(bmi_prepared);
}

TEST(VariedSolve, DeclinesWhatItCannotShortcut) {
  const ov::engine::Pack& pack = bundled_model();
  const InputList bmi = {{"m", InputValue::str("70 kg")}, {"h", InputValue::str("1.75 m")}};
  // not a procedure, not an input, another input that does not read, a unit of another kind,
  // a base that is not finite
  EXPECT_FALSE(ov::engine::VariedSolve::prepare(pack, "no_such_key", bmi, "m", " kg", 70.0));
  EXPECT_FALSE(ov::engine::VariedSolve::prepare(pack, "bmed_bmi", bmi, "w", " kg", 70.0));
  const InputList bad_h = {{"m", InputValue::str("70 kg")}, {"h", InputValue::str("tall")}};
  EXPECT_FALSE(ov::engine::VariedSolve::prepare(pack, "bmed_bmi", bad_h, "m", " kg", 70.0));
  EXPECT_FALSE(ov::engine::VariedSolve::prepare(pack, "bmed_bmi", bmi, "m", " s", 70.0));
  EXPECT_FALSE(ov::engine::VariedSolve::prepare(pack, "bmed_bmi", bmi, "m", " kg", NAN));
  // Pounds convert with the same arithmetic as the text would.
  std::optional<ov::engine::VariedSolve> lb = ov::engine::VariedSolve::prepare(pack, "bmed_bmi", bmi, "m", " g", 154.0);
  ASSERT_TRUE(lb);
  const InputList written = {{"m", InputValue::str("150.3 g")}, {"h", InputValue::str("1.75 m")}};
  EXPECT_EQ(solved([&] { return lb->solve(150.3); }),
            solved([&] { return ov::engine::solve(pack, "bmed_bmi", written, std::nullopt); }));
}

}  // namespace
}  // namespace bms
