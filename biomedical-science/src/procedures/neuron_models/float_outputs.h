// The finished dict of a binary64 fast path whose output keys are known when it is compiled: the
// value finished_floats gives, but each key text is made once per thread and shared by every
// dict after that (texts never change, so no one can tell a shared key from a new one).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/framework.h"

namespace bms {

// An output key as a template argument: finished_keyed<"V_m">({v}).
template <size_t N>
struct OutputKey {
  char text[N];
  constexpr OutputKey(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

template <OutputKey K>
PyResult output_key_init() {
  return PyValue::new_str(K.view());
}

// _finish(output_dict({{K1, v1}, {K2, v2}, ...})) for float outputs, the keys in their order.
template <OutputKey... Keys>
PyValue finished_keyed(const std::array<double, sizeof...(Keys)>& values) {
  std::vector<ov::py::DictEntry> out;
  out.reserve(sizeof...(Keys));
  size_t i = 0;
  (out.push_back({*module_constant<&output_key_init<Keys>>(), PyValue::from_float(round12_float(values[i++]))}), ...);
  return PyValue::new_dict(std::move(out));
}

}  // namespace bms
