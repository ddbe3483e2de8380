// The records that the figure planner, the sampler, the label helpers, the SVG writer and the
// figure kinds hand to one another during one planner call, and the finished Figure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ov/engine/pack.h"
#include "ov/engine/solve.h"
#include "ov/json/json.h"

namespace ov::figures {

// One quantity of a SOLVED answer: an output entry with its declared meaning.
struct AnswerOutput {
  std::string symbol;
  std::string unit;     // may be empty or "1"
  std::string meaning;  // may be empty
  json::Value value;    // as the procedure returned it
};

// A whole output, or entry `entry` (from 0) of a list output.
struct QuantityRef {
  std::string symbol;
  std::optional<size_t> entry;

  static QuantityRef whole(std::string symbol) { return {std::move(symbol), std::nullopt}; }
  static QuantityRef at(std::string symbol, size_t i) { return {std::move(symbol), i}; }
  bool is_whole() const { return !entry.has_value(); }
  friend bool operator==(const QuantityRef&, const QuantityRef&) = default;
};

// The planner's view of one declared input.
struct InputDescriptor {
  const engine::InputSpec* spec = nullptr;  // none for a quantity of a relation
  std::optional<double> min;
  std::optional<double> max;
  std::string symbol;
  std::string meaning;
  std::string type_word;             // "number" when the model gives none
  std::string unit;                  // SI unit of the kind; empty for "number" or an unknown kind
  std::vector<std::string> choices;  // "true", "false" for a boolean
  bool required = true;
  std::string kind;
};

enum class PlanForm : uint8_t { Whole, Entry };

// A whole number found inside a text input: the text and the byte range of its digits.
struct TextForm {
  std::string text;
  size_t start = 0;
  size_t end = 0;
};

// One scalar of the request that a figure may vary.
struct PlanInput {
  PlanForm form = PlanForm::Whole;
  size_t entry_index = 0;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> spread;
  std::optional<size_t> matrix_columns;
  std::string name;
  std::string unit_text;
  std::string label;
  std::string axis_unit;
  std::vector<double> numbers;
  std::vector<QuantityRef> responders;
  std::optional<TextForm> text_form;
  std::optional<std::string> response_text;
  std::optional<std::vector<double>> preset_values;
  double value = 0;
  bool integer = false;
  bool signed_ = false;  // "signed"
  bool positive = false;
  bool wide_integer = false;
};

// What every figure kind reads, built once per planner call.
struct FigureContext {
  std::string primary_symbol;
  std::vector<AnswerOutput> outputs;
  std::vector<QuantityRef> series;  // 0 to 4
  std::string heading_label;        // at most 64 characters
  std::vector<InputDescriptor> descriptors;
  std::optional<std::string> text_output;
  engine::InputList inputs;
};

// A figure kind's result before the planner wraps it into a document.
struct FigureSketch {
  std::string title;
  std::string body;  // SVG elements without the document around them
  std::string caption;
};

// One finished figure.
struct Figure {
  std::string slug;
  std::string title;
  std::string svg;
  std::string caption;
  friend bool operator==(const Figure&, const Figure&) = default;
};

}  // namespace ov::figures
