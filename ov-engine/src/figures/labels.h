// Short texts that figures write: values, quantity and input labels, the text shapers that
// count characters, and the small list helpers the figure kinds share.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/engine/coerce.h"
#include "ov/figures/records.h"
#include "ov/json/json.h"

namespace ov::figures {

// Figure texts show numbers to this many significant digits.
inline constexpr int FIGURE_DIGITS = 4;
std::string figure_number(double x);  // format_number(x, 4)

// ---- Values ------------------------------------------------------------------------------

// A JSON number whose text reads as a finite binary64.
std::optional<double> finite_number(const json::Value& value);
// yes/no, or a non-empty string of at most 48 characters.
std::optional<std::string> short_value_text(const json::Value& value);
// The same text as a view into the value (or of "yes"/"no"), for a reader that only compares it.
std::optional<std::string_view> short_value_view(const json::Value& value);
std::optional<std::string> input_value_text(const engine::InputValue& value);
// Every element a finite number, else nothing.
std::optional<std::vector<double>> numbers_of_list(const json::Value& value);
std::optional<std::pair<double, double>> complex_of_json(const json::Value& value);
std::string complex_text(double re, double im);

// ---- Answer quantities -------------------------------------------------------------------

// The first output with that symbol, or null pointer.
const AnswerOutput* find_output(std::span<const AnswerOutput> outputs, std::string_view symbol);
// "symbol = value unit" for a number, complex, short list or short text.
std::optional<std::string> output_value_label(const AnswerOutput& output);
std::string output_name_text(std::span<const AnswerOutput> outputs, std::string_view symbol);
std::optional<std::string> output_short_text(std::span<const AnswerOutput> outputs,
                                             const std::optional<std::string>& symbol);
// The finite number the reference names, or nothing.
std::optional<double> numeric_output(std::span<const AnswerOutput> outputs, const QuantityRef& ref);
// The same two readings in a procedure's output rows, which answer_outputs lists one for one.
std::optional<double> numeric_output(std::span<const engine::OutputValue> rows, const QuantityRef& ref);
// Either reading as a plain double, NaN for none, for a reader of many sampled answers.
double numeric_output_or_nan(std::span<const AnswerOutput> outputs, const QuantityRef& ref);
double numeric_output_or_nan(std::span<const engine::OutputValue> rows, const QuantityRef& ref);
std::optional<std::string> output_short_text(std::span<const engine::OutputValue> rows,
                                             const std::optional<std::string>& symbol);
// output_short_text as short_value_view gives it, in the outputs or in the rows.
std::optional<std::string_view> output_short_view(std::span<const AnswerOutput> outputs,
                                                  const std::optional<std::string>& symbol);
std::optional<std::string_view> output_short_view(std::span<const engine::OutputValue> rows,
                                                  const std::optional<std::string>& symbol);
// The axis or legend title of a quantity: "Meaning, entry i (unit)".
std::string quantity_label(std::span<const AnswerOutput> outputs, const QuantityRef& ref);
// "label: value" per position, or "label: no answer".
std::vector<std::string> answer_lines(std::span<const std::string> labels,
                                      std::span<const std::optional<double>> values);

// ---- Inputs ------------------------------------------------------------------------------

std::string input_axis_label(const PlanInput& p);
std::string varied_item_label(const PlanInput& p);

// ---- Text shaping (counts are Unicode characters) ----------------------------------------

std::string shorten_label(std::string_view text, size_t n);
std::string capitalize_first(std::string_view text);
std::string decapitalize_first(std::string_view text);
std::string strip_parenthetical(std::string_view text);

// ---- Lists -------------------------------------------------------------------------------

engine::InputList with_text_input(const engine::InputList& inputs, std::string_view name, std::string_view text);

template <class T>
std::vector<T> pick_evenly(const std::vector<T>& list, size_t n) {
  const size_t len = list.size();
  if (n >= len || n < 2) return n >= len ? list : std::vector<T>(list.begin(), list.begin() + (n ? 1 : 0));
  std::vector<T> out;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) out.push_back(list[k * (len - 1) / (n - 1)]);
  return out;
}

// A list output with its numbers, as the series figure compares them.
struct ListCandidate {
  const AnswerOutput* output = nullptr;
  std::vector<double> numbers;
};

// The positions of the candidates that look like the reference list (same length and unit,
// same whole-number status, a related symbol), in order, at most `limit`.
std::vector<size_t> series_like(std::span<const ListCandidate> candidates, const ListCandidate& reference,
                                size_t limit);

}  // namespace ov::figures
