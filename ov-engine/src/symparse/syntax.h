// The syntax tree of one expression in Python syntax, and the recursive-descent parser that
// builds it from tokens. Only numbers, names, + - * / **, unary signs and calls of a named
// function keep their detail; every other construct that parses is an Unsupported node that
// remembers only its size.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ov/symparse/token.h"

namespace ov::symparse {

// Productions nest at most this deep and trees grow at most this high, so that no text can
// exhaust the stack while it is parsed, walked or released. Far above what the reader's
// 300-character limit lets through (each level consumes a token).
inline constexpr unsigned MAX_PARSE_DEPTH = 1000;
inline constexpr unsigned MAX_TREE_HEIGHT = 1000;

struct SyntaxNode {
  enum class Kind : uint8_t { Integer, Float, OtherLiteral, Name, Binary, Unary, Call, Unsupported };

  Kind kind = Kind::Unsupported;
  mpz_class integer;                 // Integer
  double value = 0.0;                // Float
  std::string text;                  // Name; the function name of a Call
  char op = 0;                       // Binary: + - * / or ^ for **; Unary: + or -
  std::vector<SyntaxNode> children;  // Binary: left, right; Unary: operand; Call: positional arguments
  uint64_t keyword_size = 0;         // Call
  uint64_t size = 0;                 // syntax_size, fixed when the node is made
  unsigned height = 1;               // levels of nodes, this one included
};

// Tokens and the position of the next one. No production consumes End, so the position stays
// inside the array. `depth` counts the productions entered and not yet left.
struct TokenCursor {
  std::span<const Token> tokens;
  size_t pos = 0;
  unsigned depth = 0;
};

// A whole input: one expression, or a list of them separated by commas (Unsupported), then End.
std::optional<SyntaxNode> parse_expression_list(TokenCursor& cursor);
// One expression (a starred one and := included).
std::optional<SyntaxNode> parse_expression(TokenCursor& cursor);
// A Number token's text as an Integer, Float or (imaginary) OtherLiteral node.
std::optional<SyntaxNode> parse_number_literal(std::string_view text);
// The count of syntax elements that the reader's complexity limit is measured in.
uint64_t syntax_size(const SyntaxNode& node);

}  // namespace ov::symparse
