// Iteration over runtime values: collected items, and the live-list iterator.
#pragma once

#include <optional>
#include <vector>

#include "ov/py/value.h"

namespace ov::py {

// The items at once: str code points, list/set/tuple items, dict keys; Type "object is not iterable".
Result<std::vector<PyValue>> value_iter(const PyValue& v);

// The code point starting at byte `pos` as a one-character str and the position after it;
// nothing at the end of the text.
struct NextChar {
  PyValue ch;
  size_t next;
};
std::optional<NextChar> str_next_char(std::string_view text, size_t pos);

// One iteration: a live list (sees appended items) or collected items.
class PyIter {
 public:
  static PyIter live_list(PyValue list) {
    PyIter it;
    it.list_ = std::move(list);
    return it;
  }
  static PyIter collected(std::vector<PyValue> items) {
    PyIter it;
    it.items_ = std::move(items);
    return it;
  }
  std::optional<PyValue> next();  // py_next

 private:
  PyValue list_;  // None for the collected form
  std::vector<PyValue> items_;
  size_t pos_ = 0;
};

Result<PyIter> py_iter(const PyValue& v);
inline std::optional<PyValue> py_next(PyIter& it) { return it.next(); }

}  // namespace ov::py
