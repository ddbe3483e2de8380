// What the binary64 fast paths of the imaging procedures share: the positivity test on doubles
// and the finished dict of float outputs with its keys made once per thread.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"

namespace bms {

// Whether every value is finite and above zero, as _positive passes it (one comparison each).
template <size_t N>
bool positive_floats(const std::array<double, N>& values) {
  for (double v : values)
    if (!(std::isfinite(v) && 0 < v)) return false;
  return true;
}

// The output keys of one procedure as str values, made once for the thread that holds this (as a
// thread_local); each result shares them. `finished` gives what finished_floats gives for the
// same keys and values. Once the thread has released the keys, it makes fresh ones.
template <size_t N>
class FloatOutputs {
 public:
  explicit FloatOutputs(const std::array<std::string_view, N>& names) : names_(names) {
    for (size_t i = 0; i < N; ++i) keys_[i] = PyValue::new_str(names[i]);
  }
  ~FloatOutputs() {
    alive_ = false;
    for (PyValue& k : keys_) k = PyValue::none();
  }
  FloatOutputs(const FloatOutputs&) = delete;
  FloatOutputs& operator=(const FloatOutputs&) = delete;

  PyValue finished(const std::array<double, N>& values) const {
    // Each key and float is made in its slot (over the None placed there): a value made aside
    // and moved or swapped in is read back whole just after its halves were stored, which stalls.
    std::vector<ov::py::DictEntry> out(N);
    for (size_t i = 0; i < N; ++i) {
      PyValue& key = out[i].key;
      key.~PyValue();
      if (alive_)
        ::new (static_cast<void*>(&key)) PyValue(keys_[i]);
      else
        ::new (static_cast<void*>(&key)) PyValue(PyValue::new_str(names_[i]));
      PyValue& value = out[i].value;
      value.~PyValue();
      ::new (static_cast<void*>(&value)) PyValue(PyValue::from_float(round12_float(values[i])));
    }
    return PyValue::new_dict(std::move(out));
  }

 private:
  std::array<std::string_view, N> names_;
  std::array<PyValue, N> keys_;
  bool alive_ = true;
};

}  // namespace bms
