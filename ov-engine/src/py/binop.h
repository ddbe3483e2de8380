// The runtime's binary operators as one closed set: what the operators, the container operators
// and the type slots of the kinds above the runtime (mpf, symbolic) receive, and the text each
// is written as in messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov::py {

enum class BinOp : uint8_t { Add, Sub, Mul, Div, Pow, Or };

constexpr std::string_view binop_text(BinOp op) {
  switch (op) {
    case BinOp::Add: return "+";
    case BinOp::Sub: return "-";
    case BinOp::Mul: return "*";
    case BinOp::Div: return "/";
    case BinOp::Pow: return "**";
    case BinOp::Or: return "|";
  }
  return "?";
}

}  // namespace ov::py
