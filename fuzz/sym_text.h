// The expression-text target's first step, shared with the seed cover test: reading the text
// as an expression.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/refusal.h"
#include "ov/symparse/read.h"

namespace ov::fuzzing::sym_text {

inline std::expected<ov::sym::SymExpr, std::string> first_step(std::string_view text) {
  return ov::symparse::parse_sym_text(text);
}

inline std::optional<std::string> first_refusal(std::string_view text) { return refusal_of(first_step(text)); }

}  // namespace ov::fuzzing::sym_text
