// The finished dict of a body's float outputs on doubles, kept by the thread between calls: once its
// last holder has let it go, the next answer refills it instead of allocating a dict, its entries
// and its keys again. Values never cross threads, so the kept dict is the thread's alone; while
// anyone else holds it, an answer is a new dict as finished_floats builds it. Declare one per
// compute as a thread_local:
//   thread_local KeptFloatOutputs<2> outputs({"CL_H", "E"});
//   return outputs({cl_h, e});
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/double_stores.h"
#include "ov/py/value.h"

namespace bms {

template <size_t N>
class KeptFloatOutputs {
 public:
  explicit KeptFloatOutputs(const std::array<std::string_view, N>& keys) : keys_(keys) {}
  // A compute that runs while the thread ends, after the kept dict went, answers new dicts.
  ~KeptFloatOutputs() {
    alive_ = false;
    kept_ = PyValue::none();
    made_keys_ = {};
  }
  KeptFloatOutputs(const KeptFloatOutputs&) = delete;
  KeptFloatOutputs& operator=(const KeptFloatOutputs&) = delete;

  // The value of finished_floats({{keys[0], values[0]}, ...}).
  PyValue operator()(const std::array<double, N>& values) {
    using ov::py::Tag;
    if (kept_.is(Tag::Dict) && kept_.box()->strong == 1) {
      ov::py::DictBox& d = kept_.dict();
      if (d.entries.size() == N) {
        d.cell.begin_write();
        for (size_t i = 0; i < N; ++i) {
          ov::py::DictEntry& e = d.entries[i];
          // A holder may have rebound an entry before it let the dict go. The keys made here are
          // held, so a key at the same place is the very one made.
          if (!(e.key.is(Tag::Str) && (e.key.box() == made_keys_[i].box() || e.key.str() == keys_[i]))) {
            e.key = PyValue::new_str(keys_[i]);
            made_keys_[i] = e.key;
          }
          e.value = PyValue::from_float(round12_float(values[i]));
        }
        d.cell.end_write();
        return kept_;
      }
    }
    std::vector<ov::py::DictEntry> entries;
    entries.reserve(N);
    for (size_t i = 0; i < N; ++i)
      entries.push_back({PyValue::new_str(keys_[i]), PyValue::from_float(round12_float(values[i]))});
    PyValue fresh = PyValue::new_dict(std::move(entries));
    if (alive_) {
      kept_ = fresh;
      for (size_t i = 0; i < N; ++i) made_keys_[i] = fresh.dict().entries[i].key;
    }
    return fresh;
  }

 private:
  std::array<std::string_view, N> keys_;
  PyValue kept_;                      // None before the first answer
  std::array<PyValue, N> made_keys_;  // the keys of kept_ as it was made
  bool alive_ = true;
};

}  // namespace bms
