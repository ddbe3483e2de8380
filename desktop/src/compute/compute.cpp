// The compute bridge between a capability form and the engine's JSON compute entry.
#include "desktop/compute/compute.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "desktop/compute/engine_calls.h"
#include "ov/engine/compute.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

using ov::json::Value;

// Answers are the engine's own text and nest only as deep as a procedure's values do.
constexpr size_t ANSWER_MAX_DEPTH = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True only when `s` matches `lower` letter for letter, folding just ASCII A to Z in `s`; `lower`
// must already be lowercase, and a length mismatch returns false at once, so "TRUE" matches "true"
// but "True " does not.
bool equals_ascii_ignoring_case(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// A null pointer or a value that is not a string both give the empty string.
std::string string_or_empty(const Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

// The shown text of a value; the unit stands beside it on the page.
std::string shown_text(const Value& value) {
  // Null shows as "none" and booleans as words; otherwise the engine's answer formatting is tried,
  // and the value's JSON text is the fallback when it yields nothing.
  if (value.is_null()) return "none";
  if (value.is_bool()) return value.as_bool() ? "true" : "false";
  if (std::optional<std::string> text = format_answer_value(value)) return *std::move(text);
  return ov::json::write(value);
}

// Numbers copy as their own number text rather than a reformatted double, strings copy without
// quotes, and anything else copies as JSON.
std::string copy_text(const Value& value) {
  if (value.is_number()) return value.number_text();
  if (value.is_string()) return value.as_string();
  return ov::json::write(value);
}

// The form's input rows are searched first, then the capability's outputs by symbol; the first
// match wins, and with no match or no `cap` the label is empty.
std::string row_label(std::string_view name, const CapabilityForm& form, const CapData* cap) {
  for (const InputRow& row : form.rows)
    if (row.symbol == name) return row.label;
  if (cap)
    for (const Output& out : cap->outputs)
      if (out.symbol == name) return out.meaning;
  return {};
}

// One named value of an answer, with its unit as the engine gave it, which may be "1".
struct AnswerRow {
  std::string name;
  Value value;
  std::string unit;
};

// A non-empty "values" array wins, each item read as name, value, unit with missing parts left
// empty or null; otherwise a single row from "value", named by the answer's target, then the
// form's target, then "value". A null or missing value gives no rows.
std::vector<AnswerRow> answer_rows(const Value& answer, const CapabilityForm& form) {
  std::vector<AnswerRow> rows;
  const Value* values = answer.find("values");
  if (values && values->is_array() && !values->as_array().empty()) {
    for (const Value& item : values->as_array()) {
      const Value::Array& triple = item.as_array();  // empty for a non-array
      AnswerRow row;
      if (!triple.empty() && triple[0].is_string()) row.name = triple[0].as_string();
      if (triple.size() > 1) row.value = triple[1];
      if (triple.size() > 2 && triple[2].is_string()) row.unit = triple[2].as_string();
      rows.push_back(std::move(row));
    }
    return rows;
  }
  const Value* value = answer.find("value");
  if (value && !value->is_null()) {
    AnswerRow row;
    const Value* target = answer.find("target");
    if (target && target->is_string())
      row.name = target->as_string();
    else if (form.target)
      row.name = *form.target;
    else
      row.name = "value";
    row.value = *value;
    row.unit = string_or_empty(answer.find("unit"));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The standard template is tried before the short one, skipping absent or empty ones; the first
// that fills wins, and nullopt comes back when neither does.
std::optional<std::string> fill_first(const Explain& explain, const Value& context) {
  for (const std::optional<std::string>* t : {&explain.standard, &explain.short_}) {
    if (!*t || (*t)->empty()) continue;
    if (std::optional<std::string> filled = fill_explanation_template(**t, context)) return filled;
  }
  return std::nullopt;
}

}  // namespace

// Traced: "-007" becomes number text "-7", "000" becomes "0", "1.5e3" becomes 1500.0, "e5" stays a
// string because it starts with neither a digit nor '.'. A boolean row whose text is neither true
// nor false falls through to the number rules.
Value typed_value(std::string_view v, std::string_view input_type) {
  if (input_type == "boolean") {
    if (equals_ascii_ignoring_case(v, "true")) return Value::from_bool(true);
    if (equals_ascii_ignoring_case(v, "false")) return Value::from_bool(false);
  }
  std::string_view body = v;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // A lone sign or empty text is kept as typed, as a string.
  if (body.empty()) return Value::from_string(std::string(v));

  bool all_digits = true;
  bool decimal_chars = true;
  for (char c : body) {
    if (!is_digit(c)) all_digits = false;
    if (!is_digit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') decimal_chars = false;
  }
  if (all_digits) {
    size_t first = body.find_first_not_of('0');
    std::string literal = negative ? "-" : "";
    literal += first == std::string_view::npos ? std::string_view("0") : body.substr(first);
    return Value::from_number_text(std::move(literal));
  }
  // The character check only screens; the parse decides, and text it rejects or that parses to an
  // infinity stays a string.
  if (decimal_chars && (is_digit(body[0]) || body[0] == '.')) {
    std::optional<double> x = ov::num::parse_float_text(v);
    if (x && std::isfinite(*x)) return Value::from_f64(*x);
  }
  return Value::from_string(std::string(v));
}

// The target row and rows with blank values are left out; `inputs` sends each symbol as "value
// unit" text, while the context keeps the typed value and the unit apart for filling explanations.
// A repeated symbol keeps its last row.
FormRequest build_request(const CapabilityForm& form) {
  Value inputs = Value::from_object({});
  Value context = Value::from_object({});
  for (const InputRow& row : form.rows) {
    if (form.target && *form.target == row.symbol) continue;
    std::string_view value = ov::num::trim_white_space(row.value_text);
    if (value.empty()) continue;
    std::string unit;
    // A row with no default unit or a dimensionless "1" sends no unit, whatever unit text was
    // typed.
    if (!row.default_unit.empty() && row.default_unit != "1")
      unit = std::string(ov::num::trim_white_space(row.unit_text));
    std::string text(value);
    if (!unit.empty()) {
      text += ' ';
      text += unit;
    }
    inputs.insert_or_assign(row.symbol, Value::from_string(std::move(text)));
    Value entry = Value::from_object({});
    entry.push_member("value", typed_value(value, row.input_type));
    entry.push_member("unit", Value::from_string(std::move(unit)));
    context.insert_or_assign(row.symbol, std::move(entry));
  }
  Value request = Value::from_object({});
  request.push_member("key", Value::from_string(form.key));
  request.push_member("inputs", std::move(inputs));
  request.push_member("target", form.target ? Value::from_string(*form.target) : Value::null());
  return {ov::json::write(request), std::move(context)};
}

ComputeResult read_answer(std::string_view answer_text, const CapabilityForm& form, const CapData* cap,
                          const Explain* explain, const Value& context_inputs) {
  // Unreadable or too-deep answer text becomes an empty value, so its missing outcome reads as
  // INTERNAL_ERROR.
  Value answer = ov::json::read(answer_text, {.max_depth = ANSWER_MAX_DEPTH}).value_or(Value());
  ComputeResult result;
  const Value* outcome = answer.find("outcome");
  result.outcome = outcome && outcome->is_string() ? outcome->as_string() : std::string("INTERNAL_ERROR");
  result.solved = result.outcome == "SOLVED";
  result.message = string_or_empty(answer.find("message"));
  // Anything but SOLVED returns with just the outcome and message.
  if (!result.solved) return result;

  std::vector<AnswerRow> rows = answer_rows(answer, form);
  Value outputs = Value::from_object({});
  for (const AnswerRow& row : rows) {
    // A unit of "1" shows blank, but the outputs context below keeps "1"; a repeated name shows
    // twice yet keeps only its last entry in the context.
    result.rows.push_back(ResultRow{
        .name = row.name,
        .label = row_label(row.name, form, cap),
        .text = shown_text(row.value),
        .copy_text = copy_text(row.value),
        .unit = row.unit == "1" ? std::string() : row.unit,
    });
    Value entry = Value::from_object({});
    entry.push_member("value", row.value);
    entry.push_member("unit", Value::from_string(row.unit));
    outputs.insert_or_assign(row.name, std::move(entry));
  }

  std::string name = string_or_empty(answer.find("name"));
  std::string equation = string_or_empty(answer.find("equation"));
  // Name "Ohm" with equation "V=IR" titles "Ohm: V=IR"; an empty equation or one equal to the name
  // leaves just the name.
  result.title = equation.empty() || equation == name ? name : name + ": " + equation;

  // A non-array "assumptions" gives none, and non-string items are skipped.
  if (const Value* assumptions = answer.find("assumptions"))
    for (const Value& item : assumptions->as_array())
      if (item.is_string()) result.assumptions.push_back(item.as_string());

  if (explain) {
    Value context = Value::from_object({});
    context.push_member("inputs", context_inputs);
    context.push_member("outputs", std::move(outputs));
    result.explanation = fill_first(*explain, context);
  }
  return result;
}

ComputeOutput compute(const ModelEntry& model, const CapabilityForm& form) {
  const ov::engine::Pack& pack = model.accessor();
  FormRequest request = build_request(form);

  // Only the engine call is timed; the comparison clamps an inverted reading to zero.
  auto start = std::chrono::steady_clock::now();
  std::string answer = ov::engine::compute_json(pack, request.text);
  auto end = std::chrono::steady_clock::now();
  double elapsed_ms = end < start ? 0.0 : std::chrono::duration<double, std::milli>(end - start).count();

  const CapData* cap = nullptr;
  const Explain* explain = nullptr;
  // Only this model's index supplies output meanings and explanations; for any other model labels
  // come from the form rows alone and no explanation is filled.
  if (model.model_id == "biomedical_science") {
    if (std::optional<size_t> n = model_number(model.model_id)) {
      const ModelIndex& index = model_index(*n);
      cap = index.find_cap(form.key);
      explain = index.find_explain(form.key);
    }
  }
  ComputeResult result = read_answer(answer, form, cap, explain, request.context_inputs);
  result.elapsed_ms = elapsed_ms;
  return {std::move(result), std::move(request.text)};
}

}  // namespace desktop
