// Explanation templates: the sentence filled from a capability's inputs and outputs after a
// compute, and the display text of one answer value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ov/json/json.h"

namespace ov::explain {

enum class PlaceholderKind { In, Out, Val, Unit };

struct Placeholder {
  PlaceholderKind kind;
  std::string_view name;
  size_t consumed;  // kind, colon, name and closing brace
};

// Reads "kind:name}" from the text just after an opening brace; nothing when the text does not
// open a placeholder there (the brace is then literal).
std::optional<Placeholder> parse_placeholder(std::string_view after_brace);

// Fills every {in:x}, {out:x}, {val:x} and {unit:x} of the template from the context object
// {"inputs": {symbol: {"value", "unit"}}, "outputs": {...}}. Nothing when any placeholder
// cannot be filled: a template is shown whole or not at all.
std::optional<std::string> fill_template(std::string_view template_text, const json::Value& context);

// The display text of a value: integers with all their digits, other numbers to 6 significant
// digits, yes/no, texts unquoted, lists and maps element by element, {re, im} as a complex
// number. Nothing for null or for a container holding a value without text.
std::optional<std::string> format_value(const json::Value& value);

}  // namespace ov::explain
