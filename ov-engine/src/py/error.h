// Runtime errors: PyErr and its kinds, the result type of every runtime operation, the
// hand-over answer *not mine*, and the one internal-failure type for broken invariants.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ov::py {

// The order is part of the behaviour (diagnostic texts and tests list kinds in this order).
enum class PyErrKind : uint8_t { Value, ZeroDivision, Overflow, Type, Key, Index, Unsupported, Other };

// A runtime error. ZeroDivision, Overflow and Index carry no message.
struct PyErr {
  PyErrKind kind = PyErrKind::Other;
  std::string message;

  bool has_message() const {
    return kind != PyErrKind::ZeroDivision && kind != PyErrKind::Overflow && kind != PyErrKind::Index;
  }
  friend bool operator==(const PyErr&, const PyErr&) = default;
};

template <class T>
using Result = std::expected<T, PyErr>;

inline std::unexpected<PyErr> py_err(PyErrKind kind, std::string message = {}) {
  return std::unexpected<PyErr>(PyErr{kind, std::move(message)});
}
inline std::unexpected<PyErr> value_error(std::string m) { return py_err(PyErrKind::Value, std::move(m)); }
inline std::unexpected<PyErr> type_error(std::string m) { return py_err(PyErrKind::Type, std::move(m)); }
inline std::unexpected<PyErr> key_error(std::string m) { return py_err(PyErrKind::Key, std::move(m)); }
inline std::unexpected<PyErr> unsupported(std::string m) { return py_err(PyErrKind::Unsupported, std::move(m)); }
inline std::unexpected<PyErr> other_error(std::string m) { return py_err(PyErrKind::Other, std::move(m)); }
inline std::unexpected<PyErr> zero_division() { return py_err(PyErrKind::ZeroDivision); }
inline std::unexpected<PyErr> overflow_error() { return py_err(PyErrKind::Overflow); }
inline std::unexpected<PyErr> index_error() { return py_err(PyErrKind::Index); }

// Texts shared by many operations.
inline constexpr std::string_view MSG_BEYOND_64_BITS = "an integer beyond 64 bits";
inline constexpr std::string_view MSG_INTEGER_REQUIRED = "an integer is required";
inline constexpr std::string_view MSG_STR_REQUIRED = "a str is required";
inline constexpr std::string_view MSG_NUMBER_REQUIRED = "a number is required";

// "unsupported operand for {}" with the operator's or function's name.
inline std::unexpected<PyErr> unsupported_operand(std::string_view op) {
  return type_error("unsupported operand for " + std::string(op));
}

// A broken internal invariant (a borrow conflict, a reference count overflow). Never a PyErr:
// it abandons the current operation and is caught at the top of each worker thread.
class InternalFailure : public std::runtime_error {
 public:
  explicit InternalFailure(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void internal_failure(std::string_view what) { throw InternalFailure(std::string(what)); }

// OV_ASSERT(cond) states what the code relies on. The sanitized build (OV_ASSERTS) checks it and
// throws InternalFailure naming the condition and its place; other builds compile it away
// without evaluating the condition, so a condition must have no effect.
#if defined(OV_ASSERTS) && OV_ASSERTS
#define OV_ASSERT(cond) \
  ((cond) ? void(0) : ::ov::py::internal_failure("assertion failed: " #cond " (" __FILE__ ")"))
#else
#define OV_ASSERT(cond) void(sizeof(!(cond)))
#endif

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

// Propagates the failure of a Result expression (a std::expected of any error type, which the
// enclosing function's result takes as it is), else yields its value:
//   PyValue x = OV_TRY(py_add(a, b));
#define OV_TRY(expr)                                                                            \
  __extension__({                                                                               \
    auto&& ov_try_result_ = (expr);                                                             \
    if (!ov_try_result_.has_value()) return std::unexpected(std::move(ov_try_result_).error()); \
    std::move(ov_try_result_).value();                                                          \
  })

// For Result<void> expressions.
#define OV_TRY_VOID(expr)                                                                       \
  do {                                                                                          \
    auto&& ov_try_result_ = (expr);                                                             \
    if (!ov_try_result_.has_value()) return std::unexpected(std::move(ov_try_result_).error()); \
  } while (0)
