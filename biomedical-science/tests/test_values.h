// Small constructors of runtime values and readers of results shared by the model's tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/text.h"
#include "ov/py/value.h"

namespace bms::testing {

using ov::py::PyErrKind;
using ov::py::PyResult;
using ov::py::PyValue;

inline constexpr double INF = std::numeric_limits<double>::infinity();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A result's outputs as (symbol, float) pairs in order, as float_items gives them.
using Outputs = std::vector<std::pair<std::string, double>>;

inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue I(int64_t x) { return PyValue::from_int(x); }
inline PyValue B(bool x) { return PyValue::from_bool(x); }
inline PyValue S(std::string_view x) { return PyValue::new_str(x); }
inline PyValue NONE() { return PyValue::none(); }
inline PyValue LIST(std::initializer_list<PyValue> xs) { return PyValue::new_list(std::vector<PyValue>(xs)); }
inline PyValue TUPLE(std::initializer_list<PyValue> xs) { return PyValue::new_tuple(std::vector<PyValue>(xs)); }
inline PyValue FLOATS(std::initializer_list<double> xs) { return PyValue::new_float_list(std::vector<double>(xs)); }

// "refused: <text>", "error: <repr of the error>" or the value's repr, so that one EXPECT_EQ
// shows what a result was.
inline std::string describe(const PyResult& r) {
  if (r) return ov::py::value_repr(*r);
  if (r.error().kind == PyErrKind::Value) return "refused: " + r.error().message;
  return "error: " + ov::py::fmt_err_kind(r.error());
}

// The float of a result that must be a float.
inline double float_of(const PyResult& r) {
  EXPECT_TRUE(r.has_value() && r->is(ov::py::Tag::Float)) << describe(r);
  return r && r->is(ov::py::Tag::Float) ? r->as_float() : -999.0;
}

// The value of a str key in a dict result, or None when absent.
inline PyValue dict_get(const PyValue& dict, std::string_view key) {
  for (const auto& e : dict.dict().entries)
    if (e.key.is(ov::py::Tag::Str) && e.key.str() == key) return e.value;
  return PyValue::none();
}

// The floats of a dict result in its order, with its keys; every value must be a float.
inline std::vector<std::pair<std::string, double>> float_items(const PyResult& r) {
  std::vector<std::pair<std::string, double>> out;
  EXPECT_TRUE(r.has_value() && r->is(ov::py::Tag::Dict)) << describe(r);
  if (!r || !r->is(ov::py::Tag::Dict)) return out;
  for (const auto& e : r->dict().entries) {
    EXPECT_TRUE(e.value.is(ov::py::Tag::Float)) << e.key.str();
    out.emplace_back(std::string(e.key.str()), e.value.is(ov::py::Tag::Float) ? e.value.as_float() : -999.0);
  }
  return out;
}

// The refusal text of a result: "(no refusal)" for a value, "(not a refusal)" for an error of
// another kind than Value.
inline std::string refusal_text(const PyResult& r) {
  if (r) return "(no refusal)";
  if (r.error().kind != PyErrKind::Value) return "(not a refusal)";
  return r.error().message;
}

}  // namespace bms::testing
