// Documented question forms: each documented question of the model as a token template whose
// value slots were located by value and confirmed by the entry's checks, and the matching of a
// typed question against such a template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ov/ask/words.h"
#include "ov/engine/coerce.h"
#include "ov/engine/pack.h"
#include "ov/engine/solve.h"
#include "ov/json/json.h"

namespace ov::ask {

// How the typed token at a slot becomes the input's value.
struct SlotReading {
  enum class Kind : uint8_t { Number, Percent, NumberWithUnit, Converted, ListElement, List, ListText };
  Kind kind = Kind::Number;
  bool integer = false;    // Number, ListElement
  std::string unit;        // NumberWithUnit (may be empty), Converted
  bool negated = false;    // NumberWithUnit
  size_t index = 0;        // ListElement
  bool bracketed = false;  // ListText
  size_t depth = 0;        // List, ListText: the depth of the documented list
};

struct FormInput {
  std::string name;
  bool is_slot = false;
  json::Value fixed;    // when not a slot
  size_t position = 0;  // when a slot
  SlotReading reading;
};

struct DocumentedForm {
  TokenList tokens;
  std::vector<uint8_t> unit_mask;              // 1 for a token of the unit written after a slot
  std::optional<engine::OutcomeCode> outcome;  // nothing when the entry states none
  std::string key;                             // empty unless SOLVED
  std::vector<FormInput> inputs;
  std::optional<std::string> target;
};

// The bounds (start, end) of the tokens left after the leading filler phrases ("please", "what
// is", "could you", ...) and the trailing ".", "?" and "!" marks.
std::pair<size_t, size_t> trim_question(const TokenList& tokens);

// The tokens within trim_question's bounds.
TokenList trimmed_tokens(const TokenList& tokens);

// The form of one entry of the model's "forms" list, or nothing when the entry is dropped. A
// member stated twice counts with its last value, as the definition loader reads it.
std::optional<DocumentedForm> read_forms(const engine::Pack& pack, const json::Value& entry);

// The values a trimmed typed question gives the form's inputs, in the form's order, or nothing
// when it does not match.
std::optional<engine::InputList> match_form(const DocumentedForm& form, const TokenList& tokens);

// A Word that reads as an input symbol: not a stop word, and shorter than 3 characters or with
// an upper-case letter after its first character ("m", "CL", "ka", "CL_int").
bool looks_like_symbol(const QuestionToken& token);

}  // namespace ov::ask
