// The compute bridge: the request and context built from a form, the typed context values,
// the answer read back into result rows, and the thread's last solved answer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "desktop/compute/compute.h"
#include "ov/engine/compute.h"

namespace desktop {
namespace {

using ov::json::Value;

}  // namespace

// Defined in desktop, outside the anonymous namespace, so gtest finds it by argument-dependent
// lookup for ResultRow. It prints the five fields, separated by bars, in failure messages.
void PrintTo(const ResultRow& r, std::ostream* os) {
  *os << "{" << r.name << " | " << r.label << " | " << r.text << " | " << r.copy_text << " | " << r.unit << "}";
}

namespace {

// The first built-in model, used for every compute call in these tests.
const ModelEntry& bms_entry() { return builtin_models()[0]; }

CapabilityForm bmi_form() {
  std::optional<CapabilityForm> form = build_form("bmed_bmi");
  EXPECT_TRUE(form.has_value());
  // If the key is missing, EXPECT_TRUE has already recorded the failure, and value_or returns an
  // empty form so the test goes on.
  return form.value_or(CapabilityForm{});
}

InputRow row(std::string symbol, std::string value, std::string unit, std::string default_unit,
             std::string type = "number") {
  InputRow r;
  r.symbol = std::move(symbol);
  // Deriving the label from the symbol lets result tests tell when a row label came from the form.
  r.label = "label of " + r.symbol;
  r.value_text = std::move(value);
  r.unit_text = std::move(unit);
  r.default_unit = std::move(default_unit);
  r.input_type = std::move(type);
  return r;
}

TEST(ComputeRequest, WorkedExampleSendsValuesWithUnitsInFormOrder) {
  FormRequest request = build_request(bmi_form());
  // Inputs are sent as "value unit" strings in form row order, with target null when the form has
  // none. The context holds the same inputs with typed values.
  EXPECT_EQ(request.text, R"({"key":"bmed_bmi","inputs":{"m":"70 kg","h":"1.75 m"},"target":null})");
  EXPECT_EQ(ov::json::write(request.context_inputs), R"({"m":{"value":70,"unit":"kg"},"h":{"value":1.75,"unit":"m"}})");
}

TEST(ComputeRequest, BlankTargetAndDimensionlessRowsFollowTheirRules) {
  CapabilityForm form;
  form.key = "k";
  form.target = "t";
  form.rows = {
      row("a", "  3 ", " mg ", "kg"),       // trimmed value and unit
      row("blank", " \t ", "kg", "kg"),     // nothing left: sent nowhere
      row("t", "99", "kg", "kg"),           // the target: never sent
      row("ratio", "0.5", "percent", "1"),  // dimensionless: unit field ignored
      row("nokind", "7", "m", ""),          // kind without unit: unit field ignored
      row("v", "0, 2, 4", "s", "s", "vector"),
      row("a", "4", "g", "kg"),  // repeated symbol: first place, later value
  };
  FormRequest request = build_request(form);
  // The first "a" keeps its first position but takes the later value "4 g". The blank row and the
  // target row are dropped, ratio and nokind lose their units, and the vector keeps its text with
  // its unit appended.
  EXPECT_EQ(request.text,
            R"({"key":"k","inputs":{"a":"4 g","ratio":"0.5","nokind":"7","v":"0, 2, 4 s"},"target":"t"})");
  // In the context, dimensionless rows get an empty unit and the vector value stays a string.
  EXPECT_EQ(ov::json::write(request.context_inputs),
            R"({"a":{"value":4,"unit":"g"},"ratio":{"value":0.5,"unit":""},"nokind":{"value":7,"unit":""},)"
            R"("v":{"value":"0, 2, 4","unit":"s"}})");
}

TEST(ComputeRequest, TypedValuesOfTheExplanationContext) {
  struct Case {
    std::string_view text;
    std::string_view type;
    std::string_view json;
  };
  // Integers keep all their digits but lose leading zeros and a plus sign. A number with a
  // fraction or exponent is written in float form, for example "1e3" as 1000.0. Text out of range,
  // like "1e400", or not a number stays a string. Only the boolean type reads true and false, in
  // any case.
  const Case cases[] = {
      {"007", "integer", "7"},
      {"-007", "number", "-7"},
      {"-0", "number", "-0"},
      {"+5", "number", "5"},
      {"000", "number", "0"},
      {"123456789012345678901234567890", "number", "123456789012345678901234567890"},
      {"1.75", "number", "1.75"},
      {"1e3", "number", "1000.0"},
      {"0.000001", "number", "1e-6"},
      {"-.5", "number", "-0.5"},
      {"+2.50E+1", "number", "25.0"},
      {"1e400", "number", R"("1e400")"},
      {"1.2.3", "number", R"("1.2.3")"},
      {".", "number", R"(".")"},
      {"+", "number", R"("+")"},
      {"e5", "number", R"("e5")"},
      {"5 kg", "number", R"("5 kg")"},
      {"0, 2, 4", "vector", R"("0, 2, 4")"},
      {"40 10; 5 45", "matrix", R"("40 10; 5 45")"},
      {"male", "choice", R"("male")"},
      {"TrUe", "boolean", "true"},
      {"FALSE", "boolean", "false"},
      {"true", "number", R"("true")"},
      {"yes", "boolean", R"("yes")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ov::json::write(typed_value(c.text, c.type)), c.json) << c.text << " as " << c.type;
}

// The expected title begins with the capability's catalog name. copy_text holds more digits than
// the shown text.
TEST(ComputeAnswer, WorkedExampleSolvesWithLabelsTitleAndAllDigits) {
  ComputeOutput out = compute(bms_entry(), bmi_form());
  const ComputeResult& r = out.result;
  EXPECT_EQ(r.outcome, "SOLVED") << r.message;
  EXPECT_TRUE(r.solved);
  EXPECT_EQ(out.request, R"({"key":"bmed_bmi","inputs":{"m":"70 kg","h":"1.75 m"},"target":null})");
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].name, "BMI");
  EXPECT_EQ(r.rows[0].label, "body mass index in kg/m^2");
  EXPECT_EQ(r.rows[0].copy_text, "22.8571428571");
  EXPECT_EQ(r.rows[0].unit, "");
  EXPECT_EQ(r.rows[1].name, "BMI_prime");
  EXPECT_EQ(r.rows[1].label, "BMI/25");
  EXPECT_EQ(r.title.rfind("Body mass index (a calculation, not medical advice)", 0), 0u) << r.title;
  EXPECT_FALSE(r.assumptions.empty());
  EXPECT_GE(r.elapsed_ms, 0.0);

  const std::optional<ov::engine::LastSolved>& last = ov::engine::last_solved();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->outcome.outcome, ov::engine::SOLVED);
  // The fingerprint is a JSON array of the key, the inputs and the target.
  EXPECT_EQ(last->fingerprint, R"(["bmed_bmi",{"m":"70 kg","h":"1.75 m"},null])");
}

TEST(ComputeAnswer, UnsolvedAnswerHasNoRowsAndEmptiesTheLastSolvedSlot) {
  compute(bms_entry(), bmi_form());
  ASSERT_TRUE(ov::engine::last_solved().has_value());
  // A new thread starts with an empty slot, and solving fills only that thread's slot.
  std::thread([] {
    EXPECT_FALSE(ov::engine::last_solved().has_value());  // every thread starts without one
    compute(bms_entry(), bmi_form());
    ASSERT_TRUE(ov::engine::last_solved().has_value());

    CapabilityForm form = bmi_form();
    // A value of only whitespace counts as blank and is not sent, so the engine asks for the
    // input.
    form.rows[0].value_text = "   ";  // the required mass is left out
    ComputeResult r = compute(bms_entry(), form).result;
    EXPECT_EQ(r.outcome, "NEEDS_INPUT");
    EXPECT_FALSE(r.solved);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.title.empty());
    EXPECT_TRUE(r.assumptions.empty());
    EXPECT_FALSE(r.explanation.has_value());
    // An unsolved answer clears this thread's slot rather than keeping the earlier solved one.
    EXPECT_FALSE(ov::engine::last_solved().has_value());
  }).join();
  EXPECT_TRUE(ov::engine::last_solved().has_value());  // slots are per thread
}

// An unknown key and a unit that does not fit both come back as unsolved results with a message,
// not as exceptions.
TEST(ComputeAnswer, EngineRefusalsArriveAsOutcomeAndMessage) {
  CapabilityForm unknown = bmi_form();
  unknown.key = "bmed_nope";
  ComputeResult r = compute(bms_entry(), unknown).result;
  EXPECT_EQ(r.outcome, "INVALID_INPUT");
  EXPECT_NE(r.message.find("bmed_nope"), std::string::npos) << r.message;

  CapabilityForm wrong_unit = bmi_form();
  wrong_unit.rows[0].unit_text = "seconds";
  r = compute(bms_entry(), wrong_unit).result;
  EXPECT_FALSE(r.solved);
  EXPECT_FALSE(r.message.empty());
}

// Every worked example solves, and is explained wherever the index holds a template for it. The
// one exception: both templates of the Windkessel input impedance name its optional input Zc,
// which its worked example leaves out.
TEST(ComputeAnswer, EveryWorkedExampleSolvesAndIsExplainedWhereATemplateExists) {
  const ModelIndex& index = model_index(0);
  size_t explained = 0;
  for (const auto& [key, cap] : index.caps) {
    std::optional<CapabilityForm> form = build_form(key);
    ASSERT_TRUE(form.has_value()) << key;
    ComputeResult r = compute(bms_entry(), *form).result;
    EXPECT_EQ(r.outcome, "SOLVED") << key << ": " << r.message;
    EXPECT_FALSE(r.rows.empty()) << key;
    EXPECT_FALSE(r.title.empty()) << key;
    const Explain* templates = index.find_explain(key);
    // A template counts only when its standard or short text is present and non-empty.
    const bool has_template = templates && ((templates->standard && !templates->standard->empty()) ||
                                            (templates->short_ && !templates->short_->empty()));
    // The named capability has templates but need not be explained, so neither check applies to
    // it.
    if (!has_template || key == "bmed_windkessel_input_impedance") {
      if (!has_template) {
        EXPECT_FALSE(r.explanation.has_value()) << key;
      }
      continue;
    }
    ASSERT_TRUE(r.explanation.has_value()) << key;
    EXPECT_FALSE(r.explanation->empty()) << key;
    ++explained;
  }
  EXPECT_GT(explained, 0u);
}

// Reading answers the engine could write, and some it never would.
TEST(ComputeAnswer, ReadsRowsAndDefaultsFromAnyAnswer) {
  // Answers are handed straight to read_answer. A result label comes first from a form row of the
  // same symbol and otherwise from cap.outputs, which is why x gets "label of x" and y gets "the y
  // output".
  CapabilityForm form;
  form.key = "k";
  form.rows = {row("x", "1", "", "1")};
  CapData cap;
  cap.outputs = {Output{"y", "the y output", ""}, Output{"x", "not this one", ""}};
  const Value no_inputs = Value::from_object({});

  struct Case {
    std::string_view answer;
    std::string_view outcome;
    std::vector<ResultRow> rows;
    std::string_view title;
  };
  // Text that is not JSON, or has no outcome, gives INTERNAL_ERROR. Outcomes match
  // case-sensitively, so "solved" yields no rows. Entries that are null or malformed show "none"
  // and copy "null", and a non-array entry has an empty name. With no values, a single row comes
  // from value and is named by the answer's target, else by the form target, else "value". A null
  // value gives no rows. The title is name plus ": equation", or just the name when both are
  // equal.
  const Case cases[] = {
      {"not json", "INTERNAL_ERROR", {}, ""},
      {R"({"message":"m"})", "INTERNAL_ERROR", {}, ""},
      {R"({"outcome":"solved","values":[["y",1,""]]})", "solved", {}, ""},
      {R"({"outcome":"SOLVED","value":2.5,"unit":"s","values":[["y",1.5,"1"],["x",true,"kg"],)"
       R"(["z",null,""],["n",-12345678901234567890,""],7,["q"]],"name":"N","equation":"N"})",
       "SOLVED",
       {{"y", "the y output", "1.5", "1.5", ""},
        {"x", "label of x", "true", "true", "kg"},
        {"z", "", "none", "null", ""},
        {"n", "", "-12345678901234567890", "-12345678901234567890", ""},
        {"", "", "none", "null", ""},
        {"q", "", "none", "null", ""}},
       "N"},
      {R"({"outcome":"SOLVED","value":2.5,"unit":"s","target":"y","values":[],"name":"N","equation":"E"})",
       "SOLVED",
       {{"y", "the y output", "2.5", "2.5", "s"}},
       "N: E"},
      {R"({"outcome":"SOLVED","value":3,"unit":null,"name":"N"})", "SOLVED", {{"value", "", "3", "3", ""}}, "N"},
      {R"({"outcome":"SOLVED","value":null,"unit":"s","equation":"E"})", "SOLVED", {}, ": E"},
  };
  for (const Case& c : cases) {
    ComputeResult r = read_answer(c.answer, form, &cap, nullptr, no_inputs);
    EXPECT_EQ(r.outcome, c.outcome) << c.answer;
    EXPECT_EQ(r.solved, c.outcome == "SOLVED") << c.answer;
    EXPECT_EQ(r.rows, c.rows) << c.answer;
    EXPECT_EQ(r.title, c.title) << c.answer;
    EXPECT_FALSE(r.explanation.has_value());
  }

  // A form target names the single row when the answer names none.
  form.target = "x";
  ComputeResult r = read_answer(R"({"outcome":"SOLVED","value":1})", form, nullptr, nullptr, no_inputs);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].name, "x");
  EXPECT_EQ(r.rows[0].label, "label of x");

  // A list is copied as its compact JSON text.
  r = read_answer(R"({"outcome":"SOLVED","values":[["l",[1, 2.50],""]]})", form, nullptr, nullptr, no_inputs);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].copy_text, "[1,2.50]");

  r = read_answer(R"({"outcome":"SOLVED","value":1,"assumptions":["a",2,null,"b"],"message":"ok"})", form, nullptr,
                  nullptr, no_inputs);
  // Only the string entries of assumptions are kept, in order.
  EXPECT_EQ(r.assumptions, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.message, "ok");
}

TEST(ComputeAnswer, CapabilitiesWithoutTemplatesHaveNoExplanation) {
  std::optional<CapabilityForm> form = build_form("bmed_ultrasound_wavelength");
  ASSERT_TRUE(form.has_value());
  ComputeResult r = compute(bms_entry(), *form).result;
  EXPECT_TRUE(r.solved) << r.message;
  EXPECT_FALSE(r.explanation.has_value());
}

TEST(ComputeAnswer, WorkedExampleIsExplainedAndShownToSixDigits) {
  ComputeResult r = compute(bms_entry(), bmi_form()).result;
  ASSERT_TRUE(r.solved);
  // The shown text is cut to six significant digits: 22.8571428571 shows as 22.8571.
  EXPECT_EQ(r.rows[0].text, "22.8571");
  ASSERT_TRUE(r.explanation.has_value());
  EXPECT_NE(r.explanation->find("70 kg"), std::string::npos) << *r.explanation;
  EXPECT_NE(r.explanation->find("22.8571"), std::string::npos) << *r.explanation;

  CapabilityForm form;
  r = read_answer(R"({"outcome":"SOLVED","values":[["w","text",""],["l",[1,2.50],""]]})", form, nullptr, nullptr,
                  Value::from_object({}));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].text, "text");
  // A list is shown re-spaced with its numbers shortened, as "[1, 2.5]", while its copy text stays
  // "[1,2.50]".
  EXPECT_EQ(r.rows[1].text, "[1, 2.5]");
}

}  // namespace
}  // namespace desktop
