// Subscripts of strs, lists, tuples, dicts and regex matches, the slice seq[start:], and item
// assignment into lists and dicts under the cell's write borrow.
#include "ov/py/subscript.h"

#include <string>
#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/text.h"
#include "ov/pyre/regex.h"

namespace ov::py {
namespace {

constexpr std::string_view MSG_NOT_SUBSCRIPTABLE = "object is not subscriptable";
constexpr std::string_view MSG_NO_ITEM_ASSIGNMENT = "object does not support item assignment";

// Byte length of the character that starts with `lead`; a stray continuation or invalid lead
// byte stands alone, as in value_iter.
size_t char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

size_t next_char(std::string_view text, size_t pos) {
  const size_t len = char_length(static_cast<unsigned char>(text[pos]));
  return len > text.size() - pos ? text.size() : pos + len;
}

// The index rule of str, list and tuple: a bool or int key, a negative one counted once from the
// end, and the result below the length.
Result<size_t> sequence_index(const PyValue& key, size_t len) {
  int64_t i = 0;
  if (key.is(Tag::Bool)) {
    i = key.as_bool() ? 1 : 0;
  } else if (key.is(Tag::Int)) {
    i = key.as_int();
  } else if (key.is(Tag::BigInt)) {
    return unsupported(std::string(MSG_BEYOND_64_BITS));
  } else {
    return type_error(std::string(MSG_INTEGER_REQUIRED));
  }
  // A container holds far fewer than 2^63 items, so these conversions are exact.
  const int64_t n = static_cast<int64_t>(len);
  if (i < 0) i += n;
  if (i < 0 || i >= n) return index_error();
  return static_cast<size_t>(i);
}

PyResult str_item(const PyValue& s, const PyValue& key) {
  std::string_view text = s.str();
  const size_t at = OV_TRY(sequence_index(key, str_char_count(text)));
  const size_t begin = str_char_offset(text, at);
  return PyValue::new_str(text.substr(begin, next_char(text, begin) - begin));
}

PyResult dict_item(const PyValue& d, const PyValue& key) {
  const DictBox& dict = d.dict();
  ReadBorrow r(dict.cell);
  for (const DictEntry& e : dict.entries)
    if (value_eq(e.key, key)) return e.value;
  return key_error(value_repr(key));
}

// The first position at or after which the slice starts, for n items.
size_t slice_start(std::optional<int64_t> start, size_t n) {
  if (!start) return 0;
  int64_t s = *start;
  const int64_t count = static_cast<int64_t>(n);
  if (s < 0) s += count;
  if (s < 0) return 0;
  if (s > count) return n;
  return static_cast<size_t>(s);
}

Result<void> set_list_item(const PyValue& list, const PyValue& key, PyValue value) {
  ListBox& box = list.list();
  PyValue old;  // released after the borrow ends: freeing it may free other containers
  {
    WriteBorrow w(box.cell);
    Result<size_t> at = sequence_index(key, box.items.size());
    if (!at) return std::unexpected(std::move(at).error());
    old = std::exchange(box.items[*at], std::move(value));
  }
  return {};
}

Result<void> set_dict_item(const PyValue& d, const PyValue& key, PyValue value) {
  DictBox& dict = d.dict();
  // Keys are compared under a read borrow: value_eq may read a key that is this very dict.
  // Comparison runs no procedure code, so the dict cannot change before the write below.
  std::optional<size_t> at;
  {
    ReadBorrow r(dict.cell);
    for (size_t i = 0; i < dict.entries.size() && !at; ++i)
      if (value_eq(dict.entries[i].key, key)) at = i;
  }
  PyValue old;
  {
    WriteBorrow w(dict.cell);
    if (at) {
      old = std::exchange(dict.entries[*at].value, std::move(value));
    } else {
      dict.entries.push_back(DictEntry{value_clone(key), std::move(value)});
    }
  }
  return {};
}

}  // namespace

size_t str_char_count(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) pos = next_char(text, pos);
  return n;
}

size_t str_char_offset(std::string_view text, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < text.size(); ++i) pos = next_char(text, pos);
  return pos;
}

PyResult py_getitem(const PyValue& container, const PyValue& key) {
  switch (container.tag()) {
    case Tag::Str: return str_item(container, key);
    case Tag::List: {
      const ListBox& box = container.list();
      ReadBorrow r(box.cell);
      const size_t at = OV_TRY(sequence_index(key, box.items.size()));
      return box.items[at];
    }
    case Tag::Tuple: {
      const TupleBox& box = container.tuple();
      const size_t at = OV_TRY(sequence_index(key, box.items.size()));
      return box.items[at];
    }
    case Tag::Dict: return dict_item(container, key);
    case Tag::Match: return pyre::match_group(pyre::as_match(container), key);
    default: return type_error(std::string(MSG_NOT_SUBSCRIPTABLE));
  }
}

PyResult py_slice_from(const PyValue& seq, std::optional<int64_t> start) {
  if (seq.is(Tag::Str)) {
    // Cut the text itself: the same characters as joining the iterated ones, without a str each.
    std::string_view text = seq.str();
    const size_t from = slice_start(start, str_char_count(text));
    return PyValue::new_str(text.substr(str_char_offset(text, from)));
  }
  std::vector<PyValue> items = OV_TRY(value_iter(seq));
  const size_t from = slice_start(start, items.size());
  std::vector<PyValue> taken(std::make_move_iterator(items.begin() + static_cast<ptrdiff_t>(from)),
                             std::make_move_iterator(items.end()));
  if (seq.is(Tag::Tuple)) return PyValue::new_tuple(std::move(taken));
  return PyValue::new_list(std::move(taken));
}

Result<void> set_item(const PyValue& container, const PyValue& key, PyValue value) {
  switch (container.tag()) {
    case Tag::List: return set_list_item(container, key, std::move(value));
    case Tag::Dict: return set_dict_item(container, key, std::move(value));
    default: return type_error(std::string(MSG_NO_ITEM_ASSIGNMENT));
  }
}

}  // namespace ov::py
