// Small constructors of runtime values and file reading shared by the engine's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
