// The binary64 fast paths of the cheap formulas: when every input is a float and every check
// passes, a compute runs its operations on doubles in the same order as on values, counts their
// work steps at once and writes its outputs straight into a finished dict; in any other case it
// runs its general path from the start, which words every refusal.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/power.h"
#include "ov/pymath/f64/f64.h"
#include "ov/pymath/math_module.h"

namespace bms {

using ov::py::take_work_steps;

// Whether the binary64 fast paths may run on this thread: always, but for the tests that hold
// each fast path against its general path on the same arguments.
inline thread_local bool t_fast_paths = true;

// Turns the fast paths off on this thread for its lifetime.
struct FastPathsOff {
  bool saved = t_fast_paths;
  FastPathsOff() { t_fast_paths = false; }
  ~FastPathsOff() { t_fast_paths = saved; }
  FastPathsOff(const FastPathsOff&) = delete;
  FastPathsOff& operator=(const FastPathsOff&) = delete;
};

// The numbers of arguments that are all floats (not ints, not bools), when the fast paths may
// run; nothing otherwise. Their finiteness is the caller's to test, as its checks word it.
template <class... V>
std::optional<std::array<double, sizeof...(V)>> float_args(const V&... v) {
  if (!t_fast_paths || !(v.is(ov::py::Tag::Float) && ...)) return std::nullopt;
  return std::array<double, sizeof...(V)>{v.as_float()...};
}

// The float as _round12 rounds it.
double round12_float(double x);

// The value of _finish(output_dict(entries)) for float outputs.
PyValue finished_floats(std::initializer_list<std::pair<std::string_view, double>> entries);

// The items of a list of finite floats, read while the fast paths may run: up to 64 kept in place,
// more on the heap.
class FiniteFloats {
 public:
  FiniteFloats() = default;
  FiniteFloats(const FiniteFloats&) = delete;
  FiniteFloats& operator=(const FiniteFloats&) = delete;

  // False, with nothing kept, when the fast paths are off, `v` is not a list or an item is not a
  // finite float (an int, a bool, an infinity or a NaN among them).
  bool read(const PyValue& v);

  std::span<const double> items() const { return {data_, size_}; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t INLINE = 64;
  std::array<double, INLINE> inline_;
  std::vector<double> heap_;
  const double* data_ = nullptr;
  size_t size_ = 0;
};

// The same items as a vector, or nothing.
std::optional<std::vector<double>> finite_floats(const PyValue& v);

// Binary64 arithmetic standing for the runtime operations on floats, for the survival algorithms
// that keep their own double path: each operation tallies the work steps its runtime operation
// counts (one for + - * / < and a power, none for the math functions), gives the bits the runtime
// gives, and clears `ok` where the runtime operation would fail instead (a zero divisor, a math
// domain error, a power that overflows). A fast path built on it runs to the end, then counts
// `steps` at once with take_work_steps, and falls back to its general path when `ok` is false or
// the budget does not hold the steps.
struct CountedF64 {
  uint64_t steps = 0;
  bool ok = true;

  double add(double a, double b) {
    ++steps;
    return a + b;
  }
  double sub(double a, double b) {
    ++steps;
    return a - b;
  }
  double mul(double a, double b) {
    ++steps;
    return a * b;
  }
  double div(double a, double b) {
    ++steps;
    if (b == 0.0) ok = false;
    return a / b;
  }
  bool lt(double a, double b) {
    ++steps;
    return a < b;
  }

  // A function of the math module on a float: its value, no work step, and `ok` cleared where
  // the module fails (math_fn_f64).
  double fn(ov::pymath::MathFn f, double x) {
    const std::expected<double, ov::pymath::MathFailure> r = ov::pymath::math_fn_f64(f, x);
    if (!r) {
      ok = false;
      return 0.0;
    }
    return *r;
  }

  // x ** k for an int k, as py_pow_shift counts and float_pow computes it: NaN stays NaN, a zero
  // to a negative power is the runtime's ZeroDivision and an infinite power of a finite x its
  // Overflow (`ok` cleared for both).
  double pow(double x, int64_t k) {
    ++steps;
    if (k == 0) return 1.0;
    if (std::isnan(x)) return x;
    if (k < 0 && x == 0.0) {
      ok = false;
      return 0.0;
    }
    const double r = ov::pymath::f64_pow(x, static_cast<double>(k));
    if (std::isfinite(x) && std::isinf(r)) ok = false;
    return r;
  }

  // Counts the tallied steps when nothing failed and the budget holds them all.
  bool finish() { return ok && take_work_steps(steps); }
};

}  // namespace bms
