// Small constructors of runtime values, a bit-exact double comparison, the test data folder and
// file reading shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ov/num/number_text.h"
#include "ov/py/error.h"
#include "ov/py/value.h"

namespace ov::test_values {

using py::DictEntry;
using py::PyValue;

inline PyValue S(const char* s) { return PyValue::new_str(s); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
inline PyValue L(std::vector<PyValue> items) { return PyValue::new_list(std::move(items)); }
inline PyValue T(std::vector<PyValue> items) { return PyValue::new_tuple(std::move(items)); }
inline PyValue Set(std::vector<PyValue> items) { return PyValue::new_set(std::move(items)); }
inline PyValue D(std::vector<DictEntry> entries) { return PyValue::new_dict(std::move(entries)); }

// "Kind: message" for an error ("ZeroDivision" alone for a kind without a message).
inline std::string error_text(const py::PyErr& e) {
  static const char* const KINDS[] = {"Value", "ZeroDivision", "Overflow",    "Type",
                                      "Key",   "Index",        "Unsupported", "Other"};
  std::string out = KINDS[static_cast<int>(e.kind)];
  if (e.has_message()) out += ": " + e.message;
  return out;
}

// The error text, or the kind and exact payload of a number ("int 3", "float 0.1", "Fraction
// 1/3"; floats in their shortest form, so every bit shows); other values by their type name.
inline std::string result_text(const py::PyResult& r) {
  using py::Tag;
  if (!r) return error_text(r.error());
  const PyValue& v = *r;
  switch (v.tag()) {
    case Tag::Bool: return v.as_bool() ? "bool True" : "bool False";
    case Tag::Int: return "int " + std::to_string(v.as_int());
    case Tag::BigInt: return "big " + v.big_int().get_str();
    case Tag::Float: return "float " + num::float_repr(v.as_float());
    case Tag::Complex: return "complex (" + num::float_repr(v.re()) + ", " + num::float_repr(v.im()) + ")";
    case Tag::Fraction: return "Fraction " + v.fraction().get_num().get_str() + "/" + v.fraction().get_den().get_str();
    default: return std::string(py::tag_type_name(v.tag()));
  }
}

// Same value and, for zeros and infinities, the same sign; any NaN matches any NaN.
inline ::testing::AssertionResult same_double(double expected, double actual) {
  if (std::isnan(expected) ? std::isnan(actual)
                           : std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << " (sign " << std::signbit(expected) << "), got "
                                       << actual << " (sign " << std::signbit(actual) << ")";
}

// The path of a file of the test data folder: OV_TEST_DATA (ctest sets it), else tests/data below
// the working directory. Without such a folder the program stops with a message that says how to
// run it, rather than testing against missing data.
inline std::string test_data_path(const std::string& relative) {
  const char* env = std::getenv("OV_TEST_DATA");
  const std::string root = env && *env ? env : "tests/data";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    std::fprintf(stderr,
                 "ov-engine-tests: no test data folder at '%s': run the tests with ctest, or set OV_TEST_DATA to "
                 "the folder ov-engine/tests/data\n",
                 root.c_str());
    std::exit(2);
  }
  return root + "/" + relative;
}

// The whole content of a file; empty when it cannot be read.
inline std::string read_text(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

}  // namespace ov::test_values
