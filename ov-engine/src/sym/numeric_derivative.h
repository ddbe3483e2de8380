// The numeric first derivative of a plain function value (Ridders' method) and the adapters that
// read a list of runtime values as binary64 or Mpf numbers one item at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "ov/py/value.h"
#include "ov/pympf/mpf.h"

namespace ov::sym {

// The derivative of f at x by Ridders' extrapolated central differences: first step
// 0.1 × max(|x|, 1), shrunk by 1.4 per round over at most 12 rounds (24 evaluations), Neville
// extrapolation by factors of 1.96; the entry with the smallest error estimate wins. Each
// evaluation goes through call_fn_f64, and its first failure is answered at once.
py::Result<double> ridders_derivative(const py::PyValue& f, double x);

// A read position in a borrowed sequence of runtime values.
struct ValueCursor {
  std::span<const py::PyValue> items;
  std::size_t pos = 0;
};

// The next item converted by float(), or nothing at the end. A failed conversion is stored in
// `error` (which the caller checks after the loop) and ends the sequence.
std::optional<double> next_value_as_f64(ValueCursor& items, std::optional<py::PyErr>& error);

// The same with value_to_mpf; a kind without a number stores Type "a number is required".
std::optional<pympf::MpfNum> next_value_as_mpf(ValueCursor& items, std::optional<py::PyErr>& error);

}  // namespace ov::sym
