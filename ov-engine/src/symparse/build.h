// Turning a parsed expression into a symbolic expression: numbers made exact, pi and e, the
// symbols x, y, z, t, the four operations, powers, signs and nineteen one-argument functions.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ov/sym/sym_api.h"
#include "ov/symparse/syntax.h"

namespace ov::symparse {

// Constant exponents beyond this magnitude are refused.
inline constexpr double EXPONENT_LIMIT = 64.0;

// The expression, or the message that refuses the first construct met that cannot become one.
// `input` is the text as the user typed it, quoted in the messages.
std::expected<sym::SymExpr, std::string> build_sym_expr(const SyntaxNode& node, std::string_view input);

// |value| of an expression without free symbols, when it evaluates; nothing otherwise.
std::optional<double> constant_magnitude(const sym::SymExpr& e);

}  // namespace ov::symparse
