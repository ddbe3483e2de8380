// The result and failure types every layer shares: the error of a failed operation (PyErr and
// its kinds), Result<T> with its propagation macros, and the one internal-failure type for broken
// invariants with OV_ASSERT.
#pragma once

#include <cstdint>
#include <expected>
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
#define OV_ASSERT(cond) ((cond) ? void(0) : ::ov::py::internal_failure("assertion failed: " #cond " (" __FILE__ ")"))
#else
#define OV_ASSERT(cond) void(sizeof(!(cond)))
#endif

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
