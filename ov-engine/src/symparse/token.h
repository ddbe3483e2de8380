// The tokens of one expression in Python syntax, and the tokeniser that splits normalised
// expression text into them (one logical line, brackets balanced).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::symparse {

enum class TokenKind : uint8_t { Number, Name, String, Operator, End };

// `text` is kept for Number, Name and Operator tokens; a String keeps nothing of its contents.
struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;

  friend bool operator==(const Token&, const Token&) = default;
};

// The whole token array, its last token End, or nothing when the text is not one well-formed
// line of tokens: an unbalanced bracket, an unterminated string, a stray backslash, a character
// that starts no token, or a second line with content outside brackets.
std::optional<std::vector<Token>> tokenize_expression(std::string_view text);

}  // namespace ov::symparse
