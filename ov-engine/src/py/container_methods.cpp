// The methods of lists, tuples, dicts and sets. Elements are compared with value_eq and found
// by a front-to-back scan; a scan holds the cell's read borrow, a change its write borrow, and
// no borrow is held across a comparison that could reach the same cell for writing.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/iter.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"

namespace ov::py {
namespace {

using Args = std::span<const PyValue>;

constexpr std::string_view MSG_LIST_REMOVE_ABSENT = "list.remove(x): x not in list";
constexpr std::string_view MSG_POP_EMPTY_SET = "'pop from an empty set'";
constexpr std::string_view MSG_DICT_UPDATE_KIND = "dict.update with a non-dict";

// Refusals shared by the methods below. An unknown name is Unsupported, an absent argument is a
// TypeError naming the method, and the two size limits are Unsupported with their messages.
std::unexpected<PyErr> unknown_method(std::string_view name) { return unsupported("method ." + std::string(name)); }
std::unexpected<PyErr> missing(std::string_view name) {
  return type_error(std::string(name) + "() missing an argument");
}
std::unexpected<PyErr> list_too_long() { return unsupported(std::string(MSG_LIST_RESULT_TOO_LONG)); }
std::unexpected<PyErr> set_too_large() { return unsupported(std::string(MSG_SET_TOO_LARGE)); }

// Returns the index of the first element equal to x under value_eq, or nothing. No borrow is taken
// here, so callers either pass a snapshot or hold the borrow themselves.
std::optional<size_t> position_in(const std::vector<PyValue>& items, const PyValue& x) {
  for (size_t i = 0; i < items.size(); ++i)
    if (value_eq(items[i], x)) return i;
  return std::nullopt;
}

bool present(const std::vector<PyValue>& items, const PyValue& x) { return position_in(items, x).has_value(); }

// The position of the first element of a list or set equal to x, under a read borrow.
std::optional<size_t> find_element(const ListBox& box, const PyValue& x) {
  ReadBorrow r(box.cell);
  return position_in(box.items, x);
}

// A copy of the element vector made under the read borrow; later scans and comparisons run on the
// copy with no borrow held.
std::vector<PyValue> snapshot(const ListBox& box) {
  ReadBorrow r(box.cell);
  return box.items;
}

// Removes the element at `at`, keeping the order of the rest, and hands it back so that it is
// released after the write borrow has ended (releasing may free any nested value).
PyValue take_element(ListBox& box, size_t at) {
  WriteBorrow w(box.cell);
  PyValue out = std::move(box.items[at]);
  // erase shifts the later elements down by one, so removing costs time linear in the number of
  // elements after it.
  box.items.erase(box.items.begin() + static_cast<std::ptrdiff_t>(at));
  return out;
}

// Replaces the whole contents; the old elements are released after the write borrow.
void replace_items(ListBox& box, std::vector<PyValue> items) {
  {
    WriteBorrow w(box.cell);
    // The old elements end up in the parameter, which is destroyed at return, after the block has
    // ended the write borrow.
    box.items.swap(items);
  }
}

Result<void> append_items(ListBox& box, std::vector<PyValue> extra) {
  WriteBorrow w(box.cell);
  // The room left is LIST_RESULT_MAX_ITEMS minus the current size. The size is capped at the
  // limit, so a list already at or past it has room 0 instead of the subtraction wrapping. An
  // empty extra always fits, and nothing is appended when the whole batch does not fit.
  if (extra.size() > LIST_RESULT_MAX_ITEMS - std::min(box.items.size(), LIST_RESULT_MAX_ITEMS)) return list_too_long();
  box.items.insert(box.items.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  return {};
}

// index and count, shared by lists and tuples; `items` is already a stable view.
PyResult sequence_index(const std::vector<PyValue>& items, Args args) {
  // Only the first argument is used; a miss is a ValueError ending in 'is not in list', for tuples
  // as well as lists.
  const PyValue x = OV_TRY(method_arg(args, 0, "index"));
  if (std::optional<size_t> at = position_in(items, x)) return PyValue::from_int(static_cast<int64_t>(*at));
  return value_error(value_repr(x) + " is not in list");
}

PyResult sequence_count(const std::vector<PyValue>& items, Args args) {
  const PyValue x = OV_TRY(method_arg(args, 0, "count"));
  int64_t n = 0;
  for (const PyValue& item : items)
    if (value_eq(item, x)) ++n;
  return PyValue::from_int(n);
}

// ---- list ----------------------------------------------------------------------------------

PyResult list_insert(ListBox& box, Args args) {
  const PyValue where = OV_TRY(method_arg(args, 0, "insert"));
  PyValue x = OV_TRY(method_arg(args, 1, "insert"));
  // The argument is read and converted before the write borrow is taken.
  const int64_t i = OV_TRY(value_to_i64(where));
  WriteBorrow w(box.cell);
  const int64_t n = static_cast<int64_t>(box.items.size());
  // Insertion is refused once the list already holds the maximum number of items.
  if (box.items.size() >= LIST_RESULT_MAX_ITEMS) return list_too_long();
  // Clamps like Python: with n = 3, i = -1 gives 2, i = -5 gives 0 and i = 7 gives 3, so any index
  // inserts somewhere.
  const int64_t at = i < 0 ? (i < -n ? 0 : i + n) : std::min(i, n);
  box.items.insert(box.items.begin() + at, std::move(x));
  return PyValue::none();
}

PyResult list_pop(ListBox& box, Args args) {
  size_t n;
  {
    // The size is read under a short read borrow that ends before take_element takes the write
    // borrow.
    ReadBorrow r(box.cell);
    n = box.items.size();
  }
  if (n == 0) return index_error();
  size_t at = n - 1;
  if (!args.empty()) {
    const int64_t i = OV_TRY(value_to_i64(args[0]));
    // A negative index counts from the end: with n = 4, -1 gives 3, while 4 or -5 is an
    // IndexError. Without an argument, the last element is taken.
    const int64_t k = i < 0 ? i + static_cast<int64_t>(n) : i;
    if (k < 0 || static_cast<uint64_t>(k) >= n) return index_error();
    at = static_cast<size_t>(k);
  }
  return take_element(box, at);
}

// A set-style update on a list: items of the argument that are not already present are appended,
// in order.
PyResult list_update(ListBox& box, Args args) {
  const PyValue source = OV_TRY(method_arg(args, 0, "update"));
  std::vector<PyValue> items = OV_TRY(value_iter(source));
  // Each item is looked for among all elements, so the work is the product of the sizes.
  std::vector<PyValue> kept = snapshot(box);
  // Both sides are bounded by SET_MAX_ITEMS before the quadratic scan.
  if (kept.size() > SET_MAX_ITEMS || items.size() > SET_MAX_ITEMS) return set_too_large();
  const size_t had = kept.size();
  // Each item is checked against kept, which grows as items are added, so duplicates inside the
  // argument are added once. A list [1] updated with [2, 2, 1] becomes [1, 2].
  for (PyValue& item : items)
    if (!present(kept, item)) kept.push_back(std::move(item));
  // Only the tail beyond the original length is appended to the list.
  std::vector<PyValue> added(std::make_move_iterator(kept.begin() + static_cast<std::ptrdiff_t>(had)),
                             std::make_move_iterator(kept.end()));
  kept.clear();  // the snapshot's shares go before the write
  // append_items can still refuse the batch when the list would grow past its limit.
  OV_TRY_VOID(append_items(box, std::move(added)));
  return PyValue::none();
}

}  // namespace

// list.add and set.add: append the item unless an equal one is already there.
PyResult add_if_absent(ListBox& box, std::span<const PyValue> args, std::string_view name) {
  // The lookup and the append take separate borrows; if an equal element is already present, the
  // call does nothing and returns None.
  PyValue x = OV_TRY(method_arg(args, 0, name));
  if (find_element(box, x)) return PyValue::none();
  std::vector<PyValue> one;
  one.push_back(std::move(x));
  OV_TRY_VOID(append_items(box, std::move(one)));
  return PyValue::none();
}

// Dispatches on the method name; every mutator returns None and unknown names are Unsupported.
PyResult list_method(const PyValue& list, std::string_view name, std::span<const PyValue> args) {
  ListBox& box = list.list();
  // A single append goes through append_items, so it meets the same length limit.
  if (name == "append") {
    PyValue x = OV_TRY(method_arg(args, 0, name));
    std::vector<PyValue> one;
    one.push_back(std::move(x));
    OV_TRY_VOID(append_items(box, std::move(one)));
    return PyValue::none();
  }
  if (name == "extend") {
    const PyValue source = OV_TRY(method_arg(args, 0, name));
    std::vector<PyValue> items = OV_TRY(value_iter(source));  // collected first: L may extend itself
    OV_TRY_VOID(append_items(box, std::move(items)));
    return PyValue::none();
  }
  if (name == "insert") return list_insert(box, args);
  if (name == "remove") {
    const PyValue x = OV_TRY(method_arg(args, 0, name));
    // Only the first equal element is removed; an absent one is a ValueError.
    std::optional<size_t> at = find_element(box, x);
    if (!at) return value_error(std::string(MSG_LIST_REMOVE_ABSENT));
    take_element(box, *at);
    return PyValue::none();
  }
  if (name == "pop") return list_pop(box, args);
  if (name == "index") {
    // index and count hold the read borrow for the whole scan.
    ReadBorrow r(box.cell);
    return sequence_index(box.items, args);
  }
  if (name == "count") {
    ReadBorrow r(box.cell);
    return sequence_count(box.items, args);
  }
  if (name == "copy") return PyValue::new_list(snapshot(box));
  if (name == "clear") {
    // clear goes through replace_items, so the old elements are released after the write borrow
    // ends.
    replace_items(box, {});
    return PyValue::none();
  }
  // add and update give lists the set-style behaviour of appending only absent items.
  if (name == "add") return add_if_absent(box, args, name);
  if (name == "update") return list_update(box, args);
  return unknown_method(name);
}

PyResult tuple_method(const PyValue& tuple, std::string_view name, std::span<const PyValue> args) {
  // Tuples are scanned without a borrow.
  const std::vector<PyValue>& items = tuple.tuple().items;
  if (name == "index") return sequence_index(items, args);
  if (name == "count") return sequence_count(items, args);
  return unknown_method(name);
}

// ---- dict ----------------------------------------------------------------------------------

namespace {

// Returns the index of the first entry whose key equals key under value_eq; the borrow ends on
// return.
std::optional<size_t> find_key(const DictBox& box, const PyValue& key) {
  ReadBorrow r(box.cell);
  for (size_t i = 0; i < box.entries.size(); ++i)
    if (value_eq(box.entries[i].key, key)) return i;
  return std::nullopt;
}

std::vector<DictEntry> entries_of(const DictBox& box) {
  ReadBorrow r(box.cell);
  return box.entries;
}

}  // namespace

PyResult dict_method(const PyValue& dict, std::string_view name, std::span<const PyValue> args) {
  DictBox& box = dict.dict();
  if (name == "get") {
    const PyValue key = OV_TRY(method_arg(args, 0, name));
    // get finds the key, then borrows again to clone the value; a missing key gives a clone of the
    // second argument, or None.
    if (std::optional<size_t> at = find_key(box, key)) {
      ReadBorrow r(box.cell);
      return value_clone(box.entries[*at].value);
    }
    return args.size() > 1 ? value_clone(args[1]) : PyValue::none();
  }
  if (name == "pop") {
    const PyValue key = OV_TRY(method_arg(args, 0, name));
    std::optional<size_t> at = find_key(box, key);
    if (!at) {
      // A missing key returns a clone of the default when one is given, and otherwise raises a
      // KeyError with the key's repr.
      if (args.size() > 1) return value_clone(args[1]);
      return key_error(value_repr(key));
    }
    // The entry is moved out under the write borrow, and its key is released only at return, after
    // the borrow has ended. erase keeps the order of the other entries.
    DictEntry taken;
    {
      WriteBorrow w(box.cell);
      taken = std::move(box.entries[*at]);
      box.entries.erase(box.entries.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    return std::move(taken.value);
  }
  // keys, values and items return new lists rather than views, built under one read borrow; items
  // pairs each key with its value in a tuple.
  if (name == "keys" || name == "values" || name == "items") {
    std::vector<PyValue> out;
    ReadBorrow r(box.cell);
    out.reserve(box.entries.size());
    for (const DictEntry& e : box.entries) {
      if (name == "keys")
        out.push_back(e.key);
      else if (name == "values")
        out.push_back(e.value);
      else
        out.push_back(PyValue::new_tuple({e.key, e.value}));
    }
    return PyValue::new_list(std::move(out));
  }
  if (name == "copy") return PyValue::new_dict(entries_of(box));
  if (name == "clear") {
    // The old entries are swapped out under the write borrow and released at return, after the
    // borrow ends.
    std::vector<DictEntry> old;
    {
      WriteBorrow w(box.cell);
      box.entries.swap(old);
    }
    return PyValue::none();
  }
  if (name == "update") {
    const PyValue other = OV_TRY(method_arg(args, 0, name));
    // update accepts only a dict; other kinds are Unsupported, and the merge itself is done by
    // dict_update.
    if (!other.is(Tag::Dict)) return unsupported(std::string(MSG_DICT_UPDATE_KIND));
    OV_TRY_VOID(dict_update(dict, other));
    return PyValue::none();
  }
  return unknown_method(name);
}

// ---- set -----------------------------------------------------------------------------------

namespace {

using Operands = std::vector<std::vector<PyValue>>;

// With no operands this is true, so intersection() with no arguments keeps every element.
bool in_every(const Operands& ops, const PyValue& x) {
  for (const std::vector<PyValue>& op : ops)
    if (!present(op, x)) return false;
  return true;
}

// With no operands this is false, so difference() with no arguments also keeps every element.
bool in_any(const Operands& ops, const PyValue& x) {
  for (const std::vector<PyValue>& op : ops)
    if (present(op, x)) return true;
  return false;
}

// Appends each operand item that is absent from s, and s grows as it goes, so items repeated
// across or within operands are added once. The elements of s come first, then operand items in
// operand order; operand items are moved out.
std::vector<PyValue> set_union(std::vector<PyValue> s, Operands& ops) {
  for (std::vector<PyValue>& op : ops)
    for (PyValue& item : op)
      if (!present(s, item)) s.push_back(std::move(item));
  return s;
}

// Keeps the elements of s found in every operand (keep_common) or in none of them, in the order of
// s.
std::vector<PyValue> set_filter(std::vector<PyValue> s, const Operands& ops, bool keep_common) {
  std::vector<PyValue> out;
  for (PyValue& x : s)
    if (keep_common ? in_every(ops, x) : !in_any(ops, x)) out.push_back(std::move(x));
  return out;
}

// other is first reduced to its distinct items o. The result is the elements of s absent from o,
// then those of o absent from s. With s = [1, 2] and other = [2, 3, 3], o is [2, 3] and the result
// is [1, 3].
std::vector<PyValue> symmetric_difference(std::vector<PyValue> s, std::vector<PyValue>& other) {
  std::vector<PyValue> o;
  for (PyValue& item : other)
    if (!present(o, item)) o.push_back(std::move(item));
  std::vector<PyValue> out;
  for (const PyValue& x : s)
    if (!present(o, x)) out.push_back(x);
  for (PyValue& y : o)
    if (!present(s, y)) out.push_back(std::move(y));
  return out;
}

bool all_present(const std::vector<PyValue>& xs, const std::vector<PyValue>& in) {
  for (const PyValue& x : xs)
    if (!present(in, x)) return false;
  return true;
}

// The methods that compare the snapshot with their operands, whose work grows with the product
// of the sizes.
bool is_scanning_set_method(std::string_view name) {
  for (std::string_view n : {"union", "update", "intersection", "intersection_update", "difference",
                             "difference_update", "symmetric_difference", "issubset", "issuperset", "isdisjoint"})
    if (n == name) return true;
  return false;
}

}  // namespace

PyResult set_method(const PyValue& set, std::string_view name, std::span<const PyValue> args) {
  ListBox& box = set.list();
  if (name == "add") return add_if_absent(box, args, name);
  // remove raises a KeyError with the repr for an absent element; discard ignores it.
  if (name == "remove" || name == "discard") {
    const PyValue x = OV_TRY(method_arg(args, 0, name));
    std::optional<size_t> at = find_element(box, x);
    if (at)
      take_element(box, *at);
    else if (name == "remove")
      return key_error(value_repr(x));
    return PyValue::none();
  }

  // Every other name collects its arguments first, even one it does not know.
  Operands ops;
  ops.reserve(args.size());
  // Each argument is iterated before anything is changed. An operand that is this set is therefore
  // read as it was, and a failing argument leaves the set untouched.
  for (const PyValue& a : args) ops.push_back(OV_TRY(value_iter(a)));

  if (name == "pop") {
    {
      ReadBorrow r(box.cell);
      // An empty set is a KeyError. The check's read borrow ends before take_element takes the
      // write borrow, which removes the first element in order.
      if (box.items.empty()) return key_error(std::string(MSG_POP_EMPTY_SET));
    }
    return take_element(box, 0);
  }
  if (name == "copy") return PyValue::new_set(snapshot(box));
  if (name == "clear") {
    replace_items(box, {});
    return PyValue::none();
  }
  // Unknown names are Unsupported with the set prefix, after their arguments have already been
  // iterated.
  if (!is_scanning_set_method(name)) return unsupported("method set." + std::string(name));

  std::vector<PyValue> s = snapshot(box);
  // The snapshot and every operand are bounded by SET_MAX_ITEMS, since the work of these methods
  // grows with the product of the sizes.
  if (s.size() > SET_MAX_ITEMS) return set_too_large();
  for (const std::vector<PyValue>& op : ops)
    if (op.size() > SET_MAX_ITEMS) return set_too_large();

  if (name == "union") return PyValue::new_set(set_union(std::move(s), ops));
  if (name == "update") {
    // The update forms swap the computed elements in through replace_items and return None; the
    // others return a new set.
    replace_items(box, set_union(std::move(s), ops));
    return PyValue::none();
  }
  if (name == "intersection") return PyValue::new_set(set_filter(std::move(s), ops, true));
  if (name == "intersection_update") {
    replace_items(box, set_filter(std::move(s), ops, true));
    return PyValue::none();
  }
  if (name == "difference") return PyValue::new_set(set_filter(std::move(s), ops, false));
  if (name == "difference_update") {
    replace_items(box, set_filter(std::move(s), ops, false));
    return PyValue::none();
  }
  // The rest compare with one other collection: the first argument.
  if (ops.empty()) return missing(name);
  if (name == "symmetric_difference") return PyValue::new_set(symmetric_difference(std::move(s), ops[0]));
  // issubset holds when every element is present among the first argument's items; issuperset is
  // the same test reversed.
  if (name == "issubset") return PyValue::from_bool(all_present(s, ops[0]));
  if (name == "issuperset") return PyValue::from_bool(all_present(ops[0], s));
  // isdisjoint is false at the first element present in both, and true when there is none,
  // including for an empty set.
  for (const PyValue& x : s)  // isdisjoint
    if (present(ops[0], x)) return PyValue::from_bool(false);
  return PyValue::from_bool(true);
}

}  // namespace ov::py
