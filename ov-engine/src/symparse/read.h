// Reading one typed mathematical expression: length check, normalisation of everyday notation
// (^, ·, ×, −, π, ², implied multiplication, sin²(x)), tokens, parse, build, undefined values.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "ov/py/value.h"
#include "ov/sym/sym_api.h"

namespace ov::symparse {

inline constexpr size_t MAX_TEXT_CHARS = 300;     // of the untrimmed text
inline constexpr uint64_t MAX_SYNTAX_SIZE = 159;  // syntax_size of the parsed tree

// The expression, or the message that says why the text cannot be read.
std::expected<sym::SymExpr, std::string> parse_sym_text(std::string_view text);

// The runtime's face of reading: an expression value, or a Value error with the message.
py::PyResult sym_text_value(std::string_view text);

// The normalised form of already trimmed text, as it is handed to the tokeniser.
std::string normalize_sym_text(std::string_view trimmed);

// All matches of a fixed pattern replaced by the template (\1, \2 for groups); the text
// unchanged when the regular-expression service reports an error. A fixed pattern that does not
// compile is a broken invariant.
std::string fixed_regex_sub(std::string_view pattern, std::string_view replacement, std::string_view text);

}  // namespace ov::symparse
