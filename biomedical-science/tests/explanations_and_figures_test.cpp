// The model's explanation templates and figures on its own worked examples: every template
// fills from the example's inputs and answer, and every worked example gets its figures from
// the JSON figure entry under a fixed budget, the first body mass index figure exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "ov/engine/compute.h"
#include "ov/engine/outcome.h"
#include "ov/explain/explain.h"
#include "ov/figures/planner.h"
#include "ov/json/json.h"

namespace bms {
namespace {

using ov::json::Value;

Value parse(std::string_view text) {
  auto v = ov::json::read(text);
  EXPECT_TRUE(v.has_value()) << (v ? "" : v.error());
  return v ? *v : Value();
}

const Value& index() {
  static const Value doc = parse(index_document());
  return doc;
}
const Value& index_caps() { return *index().find("caps"); }
const Value& index_explain() { return *index().find("explain"); }

// The worked example's inputs in form order as the capability page sends them: symbol, value
// text and unit text, the unit field holding the kind's SI unit unless the example names
// another, and no unit for a kind without one or a dimensionless kind.
struct ExampleInput {
  std::string symbol, value, unit;
  const ov::engine::InputSpec* spec = nullptr;
};

const ov::engine::InputSpec* spec_of(const ov::engine::Procedure& p, std::string_view symbol) {
  for (const ov::engine::InputSpec& s : p.inputs)
    if (s.symbol == symbol) return &s;
  return nullptr;
}

std::vector<ExampleInput> example_of(std::string_view key, const Value& cap) {
  const ov::engine::Procedure* proc = ov::engine::find_procedure(bundled_model().procedures, key);
  EXPECT_NE(proc, nullptr) << key;
  std::vector<ExampleInput> out;
  for (const auto& [symbol, pair] : cap.find("example")->as_object()) {
    ExampleInput e{symbol, pair.as_array().at(0).as_string(), pair.as_array().at(1).as_string()};
    e.spec = proc ? spec_of(*proc, symbol) : nullptr;
    const std::string kind_unit = e.spec ? ov::engine::kind_unit(bundled_model(), e.spec->kind) : "";
    if (kind_unit.empty() || kind_unit == "1")
      e.unit.clear();
    else if (e.unit.empty())
      e.unit = kind_unit;
    out.push_back(std::move(e));
  }
  return out;
}

std::string request_of(std::string_view key, const std::vector<ExampleInput>& example, std::string_view extra = "") {
  Value::Object inputs;
  for (const ExampleInput& e : example)
    inputs.emplace_back(e.symbol, Value::from_string(e.unit.empty() ? e.value : e.value + " " + e.unit));
  Value::Object request;
  request.emplace_back("key", Value::from_string(std::string(key)));
  request.emplace_back("inputs", Value::from_object(std::move(inputs)));
  std::string text = ov::json::write(Value::from_object(std::move(request)));
  if (!extra.empty()) text.insert(text.size() - 1, extra);
  return text;
}

// The value of an input as the explanation context holds it: a boolean, an integer with its
// digits, a decimal as a binary64, else the text.
Value typed_value(const std::string& v, const ov::engine::InputSpec* spec) {
  if (spec && spec->type == ov::engine::InputType::Boolean && (v == "true" || v == "false"))
    return Value::from_bool(v == "true");
  std::string_view digits = v;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    size_t first = digits.find_first_not_of('0');
    std::string text = first == std::string_view::npos ? "0" : std::string(digits.substr(first));
    return Value::from_number_text((negative ? "-" : "") + text);
  }
  if (!digits.empty() && digits.find_first_not_of("0123456789.eE+-") == std::string_view::npos &&
      (std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.')) {
    char* end = nullptr;
    const double x = std::strtod(v.c_str(), &end);
    if (end == v.c_str() + v.size() && std::isfinite(x)) return Value::from_f64(x);
  }
  return Value::from_string(v);
}

// The explanation context of a solved worked example, as the compute bridge builds it.
Value context_of(const std::vector<ExampleInput>& example, const Value& answer) {
  Value::Object inputs, outputs;
  for (const ExampleInput& e : example) {
    Value::Object entry;
    entry.emplace_back("value", typed_value(e.value, e.spec));
    entry.emplace_back("unit", Value::from_string(e.unit));
    inputs.emplace_back(e.symbol, Value::from_object(std::move(entry)));
  }
  for (const Value& row : answer.find("values")->as_array()) {
    Value::Object entry;
    entry.emplace_back("value", row.as_array().at(1));
    entry.emplace_back("unit", row.as_array().at(2));
    outputs.emplace_back(row.as_array().at(0).as_string(), Value::from_object(std::move(entry)));
  }
  Value::Object context;
  context.emplace_back("inputs", Value::from_object(std::move(inputs)));
  context.emplace_back("outputs", Value::from_object(std::move(outputs)));
  return Value::from_object(std::move(context));
}

// Whether the template names an optional input that the worked example leaves out: such a
// template fills only when the user gives that input.
bool names_an_omitted_optional_input(std::string_view tpl, std::string_view key,
                                     const std::vector<ExampleInput>& example) {
  const ov::engine::Procedure* proc = ov::engine::find_procedure(bundled_model().procedures, key);
  for (const ov::engine::InputSpec& s : proc->inputs) {
    if (s.required) continue;
    if (std::any_of(example.begin(), example.end(), [&](const ExampleInput& e) { return e.symbol == s.symbol; }))
      continue;
    for (const char* kind : {"{in:", "{val:", "{unit:"})
      if (tpl.find(std::string(kind) + s.symbol + "}") != std::string_view::npos) return true;
  }
  return false;
}

TEST(Explanations, EveryTemplateFillsForItsWorkedExample) {
  size_t filled = 0, explained = 0;
  for (const auto& [key, explain_value] : index_explain().as_object()) {
    SCOPED_TRACE(key);
    const Value* explain = &explain_value;
    const Value& cap = *index_caps().find(key);
    const std::vector<ExampleInput> example = example_of(key, cap);
    const Value answer = parse(ov::engine::compute_json(bundled_model(), request_of(key, example)));
    ASSERT_EQ(answer.find("outcome")->as_string(), "SOLVED");
    const Value context = context_of(example, answer);
    bool any = false;
    for (const char* which : {"standard", "short"}) {
      const Value* tpl = explain->find(which);
      if (tpl == nullptr || !tpl->is_string() || tpl->as_string().empty()) continue;
      std::optional<std::string> text = ov::explain::fill_template(tpl->as_string(), context);
      if (!text) {
        EXPECT_TRUE(names_an_omitted_optional_input(tpl->as_string(), key, example))
            << which << ": " << tpl->as_string();
      }
      any |= text.has_value();
      if (text) {
        EXPECT_EQ(text->find("{in:"), std::string::npos) << *text;
        EXPECT_EQ(text->find("{out:"), std::string::npos) << *text;
        ++filled;
      }
    }
    explained += any;
  }
  // Of the capabilities with templates, three standard templates name an optional input that
  // the example omits (their short ones fill), and both of one capability's do.
  const size_t templated = index_explain().as_object().size();
  EXPECT_EQ(filled, 2 * templated - 4);
  EXPECT_EQ(explained, templated - 1);
}

TEST(Explanations, TheBodyMassIndexReadsItsNumbers) {
  const std::vector<ExampleInput> example = example_of("bmed_bmi", *index_caps().find("bmed_bmi"));
  const Value answer = parse(ov::engine::compute_json(bundled_model(), request_of("bmed_bmi", example)));
  const Value context = context_of(example, answer);
  EXPECT_EQ(ov::explain::fill_template(index_explain().find("bmed_bmi")->find("short")->as_string(), context),
            "The computed body mass index is 22.8571 and the normalized value is 0.914286.");
  EXPECT_EQ(ov::explain::fill_template("With {in:m} and {in:h}.", context), "With 70 kg and 1.75 m.");
}

// A fixed budget and time per evaluation on a clock that never moves: the same figures on every
// machine.
constexpr std::string_view FIXED_BUDGET = R"(,"budget":120,"ms":1)";

// The first spelling of a number that is not finite in an SVG document, or an empty text.
std::string non_finite_text(std::string_view svg) {
  for (std::string_view bad :
       {"=\"nan", "=\"-nan", ",nan", "Mnan", "Lnan", ">nan<", "=\"inf", "=\"-inf", ",inf", ",-inf"})
    if (svg.find(bad) != std::string_view::npos) return std::string(bad);
  return std::string();
}

std::vector<Value> figures_of(std::string_view key, const Value& cap) {
  const std::string request = request_of(key, example_of(key, cap), FIXED_BUDGET);
  ov::engine::compute_json(bundled_model(), request);
  const Value answer =
      parse(ov::figures::compute_figures_json(bundled_model(), request, [] { return ov::figures::TimePoint{}; }));
  EXPECT_TRUE(answer.is_array());
  return answer.as_array();
}

TEST(WorkedExampleFigures, EveryCapabilityGetsItsFigures) {
  std::map<std::string, size_t> counts;
  for (const auto& [key, cap] : index_caps().as_object()) {
    SCOPED_TRACE(key);
    const std::vector<Value> figures = figures_of(key, cap);
    counts[key] = figures.size();
    EXPECT_GE(figures.size(), 1u);
    EXPECT_LE(figures.size(), 4u);
    for (size_t i = 0; i < figures.size(); ++i) {
      const Value& f = figures[i];
      std::string slug = key;
      std::replace(slug.begin(), slug.end(), '_', '-');
      EXPECT_EQ(f.find("slug")->as_string(), slug + "-live-" + std::to_string(i + 1));
      EXPECT_FALSE(f.find("title")->as_string().empty());
      const std::string& svg = f.find("svg")->as_string();
      EXPECT_TRUE(svg.starts_with("<svg class=\"ovp\" viewBox=\"0 0 520 340\"")) << svg.substr(0, 80);
      EXPECT_TRUE(svg.ends_with("</svg>"));
      EXPECT_EQ(non_finite_text(svg), "") << f.find("title")->as_string();
      EXPECT_TRUE(f.find("caption")->as_string().ends_with(".")) << f.find("caption")->as_string();
    }
  }
  EXPECT_EQ(counts.size(), bundled_model().procedures.size() + bundled_model().relations.size());
}

TEST(WorkedExampleFigures, FiguresDoNotDependOnTheClockWhenTheBudgetIsFixed) {
  const Value& cap = *index_caps().find("bmed_pk_oral_peak");
  const std::vector<Value> first = figures_of("bmed_pk_oral_peak", cap);
  const std::vector<Value> again = figures_of("bmed_pk_oral_peak", cap);
  EXPECT_EQ(first, again);
}

TEST(WorkedExampleFigures, TheFirstBodyMassIndexFigure) {
  const std::vector<Value> figures = figures_of("bmed_bmi", *index_caps().find("bmed_bmi"));
  ASSERT_FALSE(figures.empty());
  const Value& f = figures[0];
  EXPECT_EQ(f.find("slug")->as_string(), "bmed-bmi-live-1");
  EXPECT_EQ(f.find("title")->as_string(), "Body mass index in kg/m^2 as height varies");
  const std::string& svg = f.find("svg")->as_string();
  const std::vector<std::string_view> parts = {
      "aria-labelledby=\"ovr-bmed-bmi-1-t\" aria-describedby=\"ovr-bmed-bmi-1-d\"",
      "<title id=\"ovr-bmed-bmi-1-t\">Body mass index in kg/m^2 as height varies</title>",
      "<clipPath id=\"ovr-bmed-bmi-1-k\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
      "<g clip-path=\"url(#ovr-bmed-bmi-1-k)\">",
      "<text class=\"ovp-mt\" x=\"96\" y=\"20\">BMI = 22.86;  BMI_prime = 0.9143</text>",
      ">Height (m)</text>",
      ">Body mass index in kg/m^2</text>",
      ">BMI = 22.86 at h = 1.75</text>",
  };
  for (std::string_view part : parts) EXPECT_NE(svg.find(part), std::string::npos) << part;
  const std::string& caption = f.find("caption")->as_string();
  EXPECT_TRUE(caption.starts_with("Body mass index in kg/m^2 as h runs from ")) << caption;
  EXPECT_NE(caption.find(" Marked: your h = 1.75 m gives BMI = 22.86."), std::string::npos) << caption;
  EXPECT_TRUE(caption.ends_with(" Your inputs: m = 70 kg, h = 1.75 m.")) << caption;
}

// A fixed point whose trace and determinant lie near the largest double: its answers are drawn on
// a scale that holds them, never with positions that are not numbers.
TEST(WorkedExampleFigures, AnswersNearTheLargestDoubleAreDrawnOnAFiniteScale) {
  for (const char* eps : {"1.7e308", "1e308"})
    for (std::string_view limits : {std::string_view(FIXED_BUDGET), std::string_view(R"(,"budget":0,"ms":1)")}) {
      const std::string request = std::string(R"({"key":"bmed_fitzhugh_nagumo_fixed_point","inputs":{"a":"5e-324",)") +
                                  R"("b":"0.8","eps":")" + eps + R"(","I":"0"})" + std::string(limits) + "}";
      SCOPED_TRACE(request);
      const Value solved = parse(ov::engine::compute_json(bundled_model(), request));
      ASSERT_EQ(solved.find("outcome")->as_string(), "SOLVED");
      const Value figures =
          parse(ov::figures::compute_figures_json(bundled_model(), request, [] { return ov::figures::TimePoint{}; }));
      ASSERT_GE(figures.as_array().size(), 1u);
      for (const Value& f : figures.as_array())
        EXPECT_EQ(non_finite_text(f.find("svg")->as_string()), "") << f.find("title")->as_string();
    }
}

}  // namespace
}  // namespace bms
