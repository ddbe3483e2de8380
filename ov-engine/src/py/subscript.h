// Reading by subscript (obj[key]), the slice seq[start:], and item assignment (obj[key] = value).
// The merge of a dict or of a sequence of pairs into a dict is dict_update (ov/py/ops.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ov/py/value.h"

namespace ov::py {

// obj[key] as a new share: str (by code point), list and tuple by a bool or int index, a negative
// one counted from the end; dict by a key equal under value_eq (Key with the key's repr when
// absent); a regex match by group name or number.
PyResult py_getitem(const PyValue& container, const PyValue& key);

// seq[start:], or a full copy without a start: a str gives a str, a tuple a tuple, every other
// iterable a list. A negative start counts from the end; the start is clamped to the length.
PyResult py_slice_from(const PyValue& seq, std::optional<int64_t> start = std::nullopt);

// obj[key] = value for a list (index rule as py_getitem) or a dict (an equal key keeps its own
// key object and takes the value; a new key is appended). The value is consumed; on a failure
// it is released and the container is unchanged.
Result<void> set_item(const PyValue& container, const PyValue& key, PyValue value);

// Characters of a str counted and located exactly as value_iter splits it (so len(s), s[i] and
// s[i:] agree with iteration even on ill-formed UTF-8): the count of characters, and the byte
// offset of character `index` (the text's size when the index is at or beyond the end).
size_t str_char_count(std::string_view text);
size_t str_char_offset(std::string_view text, size_t index);

}  // namespace ov::py
