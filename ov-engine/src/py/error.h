// The runtime's own error parts: the texts many operations share and the hand-over answer
// *not mine*. The result and failure types they build on (ov/result/result.h) come with them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ov/result/result.h"

namespace ov::py {

// Texts shared by many operations.
inline constexpr std::string_view MSG_BEYOND_64_BITS = "an integer beyond 64 bits";
inline constexpr std::string_view MSG_INTEGER_REQUIRED = "an integer is required";
inline constexpr std::string_view MSG_STR_REQUIRED = "a str is required";
inline constexpr std::string_view MSG_NUMBER_REQUIRED = "a number is required";

// "unsupported operand for {}" with the operator's or function's name.
inline std::unexpected<PyErr> unsupported_operand(std::string_view op) {
  return type_error("unsupported operand for " + std::string(op));
}

// The third answer of the hand-over operations (mpf_binop, sym_binop, container_binop):
// "try the next handler". It cannot be confused with success or with any PyErrKind.
struct NotMine {};
inline constexpr NotMine NOT_MINE{};

template <class T>
class HandOff {
 public:
  HandOff(NotMine) {}
  HandOff(Result<T> r) : result_(std::move(r)) {}
  HandOff(T v) : result_(std::move(v)) {}
  HandOff(std::unexpected<PyErr> e) : result_(std::move(e)) {}

  bool is_mine() const { return result_.has_value(); }
  Result<T> take() && {
    OV_ASSERT(result_.has_value());
    return std::move(*result_);
  }

 private:
  std::optional<Result<T>> result_;
};

}  // namespace ov::py
