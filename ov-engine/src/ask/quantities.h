// Quantities in question text: the unit written after a number, written lists of numbers, and
// the tolerant comparisons of values stated in two texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ov/ask/words.h"
#include "ov/engine/coerce.h"
#include "ov/engine/units.h"
#include "ov/json/json.h"

namespace ov::ask {

// A written list holds at most this many elements per level, and brackets nest at most 3 deep.
inline constexpr size_t MAX_LIST_ELEMENTS = 2000;

struct UnitReading {
  std::string unit_text;   // the unit tokens' raw texts joined ("mg/L", "m^2", "°C")
  size_t unit_tokens = 0;  // 1 to 7
  engine::ParsedUnit unit;
};

// The longest run of at most 7 tokens after tokens[position] that reads as a unit; only the
// first may stand apart from the number. Nothing when no prefix of the run reads.
std::optional<UnitReading> read_unit_after(const TokenList& tokens, size_t position);

// A written list of numbers ("[0, 0.5, 1]", "(3, 4)", "[[1, 2], [3, 4]]"), JSON first and then
// the lenient bracket reader; nothing unless it passes the list shape rule.
std::optional<json::Value> read_list_value(std::string_view text);

// The lenient reader from characters[position] (which must be "["): the list and the position
// after its "]", or nothing.
std::optional<std::pair<json::Value, size_t>> parse_bracket_list(std::u32string_view characters, size_t position,
                                                                 size_t depth);

// Equal shapes with numbers equal to one part in 1e9.
bool lists_equal(const json::Value& a, const json::Value& b);

// Two stated values agree: numbers to one part in 1e6, strings as lists or token by token, or
// (by_si) the "si" members of two objects.
bool values_agree(const json::Value& a, const json::Value& b, bool by_si);

// An input value as JSON: a float in its shortest form, null when it is not finite.
json::Value input_value_to_json(const engine::InputValue& value);

// |a - b| <= tolerance * max(|a|, |b|, 1e-300) for two finite doubles.
bool near_equal(double a, double b, double tolerance);

}  // namespace ov::ask
