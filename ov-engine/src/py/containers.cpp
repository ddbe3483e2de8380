// set() of an iterable and the merge of a dict or of a sequence of pairs into a dict: the two
// container builders that the set and dict operators stand on.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ov/num/number_text.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"

namespace ov::py {
namespace {

// The position of the first entry whose key equals `key`. The keys are compared under a read
// borrow only: a key may be a container that value_eq reads, even the target dict itself.
std::optional<size_t> find_key(const DictBox& dict, const PyValue& key) {
  ReadBorrow r(dict.cell);
  for (size_t i = 0; i < dict.entries.size(); ++i) {
    if (value_eq(dict.entries[i].key, key)) return i;
  }
  return std::nullopt;
}

// d[key] = value: an equal key keeps its own key object and takes the new value.
void assign_entry(DictBox& dict, const PyValue& key, PyValue value) {
  std::optional<size_t> at = find_key(dict, key);
  PyValue old;  // released after the write borrow ends, since freeing it may run any destructor
  {
    WriteBorrow w(dict.cell);
    if (at) {
      old = std::exchange(dict.entries[*at].value, std::move(value));
    } else {
      dict.entries.push_back(DictEntry{value_clone(key), std::move(value)});
    }
  }
}

}  // namespace

namespace {

// The first occurrences of many floats, none NaN, as the pairwise scan below finds them, in
// n log n: value_eq compares two floats with ==, so that equal values (0.0 and -0.0 among them)
// sort into one run of a stable sort, whose first member is the run's first occurrence.
std::optional<std::vector<PyValue>> distinct_floats(std::vector<PyValue>& items) {
  constexpr size_t SCAN_MAX = 32;  // fewer items are scanned pairwise
  if (items.size() <= SCAN_MAX || !detail::compare_guard_open()) return std::nullopt;
  for (const PyValue& x : items)
    if (!x.is(Tag::Float) || std::isnan(x.as_float())) return std::nullopt;
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return items[a].as_float() < items[b].as_float(); });
  std::vector<bool> first(items.size(), false);
  for (size_t k = 0; k < order.size(); ++k)
    if (k == 0 || items[order[k - 1]].as_float() != items[order[k]].as_float()) first[order[k]] = true;
  std::vector<PyValue> kept;
  for (size_t i = 0; i < items.size(); ++i)
    if (first[i]) kept.push_back(std::move(items[i]));
  return kept;
}

}  // namespace

PyValue set_of_items(std::vector<PyValue> items) {
  if (std::optional<std::vector<PyValue>> kept = distinct_floats(items)) return PyValue::new_set(std::move(*kept));
  std::vector<PyValue> kept;
  for (PyValue& item : items) {
    bool seen = false;
    for (const PyValue& k : kept) {
      if (value_eq(k, item)) {
        seen = true;
        break;
      }
    }
    if (!seen) kept.push_back(std::move(item));
  }
  return PyValue::new_set(std::move(kept));
}

PyResult py_set(const PyValue& iterable) {
  std::vector<PyValue> items = OV_TRY(value_iter(iterable));
  if (items.size() > SET_MAX_ITEMS) return unsupported(std::string(MSG_SET_TOO_LARGE));
  return set_of_items(std::move(items));
}

Result<void> dict_update(const PyValue& target, const PyValue& source) {
  if (!target.is(Tag::Dict)) internal_failure("dict_update needs a dict to update");
  DictBox& dict = target.dict();
  if (source.is(Tag::Dict)) {
    // Copied out first, so that a dict can be updated from itself.
    std::vector<DictEntry> entries;
    {
      ReadBorrow r(source.dict().cell);
      entries = source.dict().entries;
    }
    for (DictEntry& e : entries) assign_entry(dict, e.key, std::move(e.value));
    return {};
  }
  if (source.is(Tag::List) || source.is(Tag::Tuple)) {
    std::vector<PyValue> elements = OV_TRY(value_iter(source));
    for (const PyValue& element : elements) {
      std::vector<PyValue> pair = OV_TRY(value_iter(element));
      if (pair.size() != 2) {
        return value_error("dictionary update sequence element has length " + num::decimal_text(pair.size()) +
                           "; 2 is required");
      }
      assign_entry(dict, pair[0], std::move(pair[1]));
    }
    return {};
  }
  return type_error("'object' is not a mapping");
}

}  // namespace ov::py
