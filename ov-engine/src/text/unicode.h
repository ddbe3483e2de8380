// Unicode helpers on ICU: UTF-8 decoding and positions counted in characters, full case
// mappings of texts, and the character properties that Python's str predicates use.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::text {

// ---- UTF-8 -------------------------------------------------------------------------------
// A "character" is one Unicode scalar value; positions and lengths below count characters.

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Decoded {
  char32_t cp;  // U+FFFD for an ill-formed sequence
  size_t next;  // byte offset just after it
};

// The character starting at byte `pos`, or nothing at (or past) the end. An ill-formed sequence
// decodes as U+FFFD and covers its maximal ill-formed part, so a loop always advances.
std::optional<Decoded> decode_utf8(std::string_view text, size_t pos);

// Appends the UTF-8 of `cp`; a surrogate or a value beyond U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t cp);
std::string encode_utf8(char32_t cp);

// Byte offset of the first ill-formed sequence (overlong forms and surrogates included), or
// nothing when the whole text is well-formed UTF-8.
std::optional<size_t> first_invalid_utf8(std::string_view text);
inline bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text).has_value(); }

std::vector<char32_t> code_points(std::string_view text);
size_t char_count(std::string_view text);
// Byte offset of character `index`; the text's size when the index is at or beyond its end.
size_t byte_offset(std::string_view text, size_t index);
// Number of characters that start before byte `offset` (clamped to the text).
size_t char_index(std::string_view text, size_t offset);

// ---- Case mapping (full mappings of the root locale: "ß" upper-cases to "SS") ------------

// Lower case, with the final form ς for a capital sigma that ends a word.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// The text cut at every U+0020 (and only there): in each piece the first character is mapped to
// upper case and the rest to lower case; spaces, runs of spaces included, stay as they are.
std::string to_title(std::string_view text);
// Full case folding, for caseless comparison ("ß" folds to "ss").
std::string casefold(std::string_view text);

// ---- Character properties ----------------------------------------------------------------

bool is_white_space(char32_t cp);      // the White_Space property (U+0009..U+000D, U+0020, U+0085, ...)
bool is_alphabetic(char32_t cp);       // the Alphabetic property
bool is_number_category(char32_t cp);  // general category Nd, Nl or No
bool is_cased(char32_t cp);            // the Cased property

// As Python's str predicates define them, per character:
bool is_alpha(char32_t cp);    // general category Lu, Ll, Lt, Lm or Lo
bool is_decimal(char32_t cp);  // Numeric_Type Decimal (the digits of a positional system)
bool is_digit(char32_t cp);    // Numeric_Type Decimal or Digit (so also "²")
bool is_numeric(char32_t cp);  // any Numeric_Type (so also "½" and "五")
bool is_alnum(char32_t cp);    // is_alpha or is_numeric
bool is_space(char32_t cp);    // bidirectional class WS, B or S, or general category Zs

}  // namespace ov::text
