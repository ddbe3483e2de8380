// The out-of-line parts of the two arithmetics and of running a body: the list reader of the
// doubles, the choice among texts, the finished outputs and the comparison of the shadow run.
#include "bms/procedures/arith.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "ov/py/compare.h"

namespace bms {

using ov::py::Tag;

// Builds one text per name and asks the runtime's `in` over a tuple of them first, so any error of
// that test comes back as the runtime's. Only after that does it find the index by value equality,
// following the order of `names`: with names {"a", "b"} and v "b" it answers 1.
ValueArith::Result<int64_t> ValueArith::one_of(const PyValue& v, std::span<const std::string_view> names) {
  std::vector<PyValue> texts;
  texts.reserve(names.size());
  for (std::string_view name : names) texts.push_back(PyValue::new_str(name));
  const PyValue tuple = PyValue::new_tuple(texts);
  PyValue known = OV_TRY(ov::py::py_contains(tuple, v));
  // Not contained: -1 without scanning.
  if (!ov::py::value_is_true(known)) return -1;
  for (size_t k = 0; k < texts.size(); ++k)
    if (ov::py::value_eq(v, texts[k])) return static_cast<int64_t>(k);
  return -1;
}

DoubleArith::Result<std::span<const double>> DoubleArith::list(const PyValue& v) {
  // Each list read takes one of lists_'s four places. A fifth list, or a failed read, declines, so
  // the body runs again on runtime values.
  FiniteFloats* kept = lists_.make();
  if (kept == nullptr || !kept->read(v)) return decline();
  return kept->items();
}

DoubleArith::Result<DoubleArith::Rows> DoubleArith::rows(const PyValue& v) {
  // Declines when the thread's double arithmetic is off or the argument is not a list. tables_ has
  // one place, so a second table in one run declines.
  if (!t_double_arith || !v.is(Tag::List)) return decline();
  Table* table = tables_.make();
  if (table == nullptr) return decline();
  const ov::py::ListBox& box = v.list();
  ov::py::ReadBorrow borrow(box.cell);
  const size_t n = box.items.size();
  size_t cells = 0;
  // The first pass checks that every row is a list and counts all cells before any is written;
  // rows [[1.0, 2.0], [3.0]] give cells = 3.
  for (const PyValue& row : box.items) {
    if (!row.is(Tag::List)) return decline();
    cells += row.list().items.size();
  }
  // Every cell is kept before a row's span is taken, so no span moves.
  table->cells.reserve(cells);
  std::span<const double>* rows = nullptr;
  // Up to 16 row spans are built in the inline bytes; more go to rows_heap.
  if (n <= Table::ROWS_INLINE) {
    rows = std::launder(reinterpret_cast<std::span<const double>*>(table->rows_inline));
  } else {
    table->rows_heap.resize(n);
    rows = table->rows_heap.data();
  }
  for (size_t r = 0; r < n; ++r) {
    const ov::py::ListBox& items = box.items[r].list();
    ov::py::ReadBorrow row_borrow(items.cell);
    const size_t m = items.items.size();
    // extend(m) hands out the next m reserved cells, so earlier rows' pointers stay valid.
    double* row = table->cells.extend(m);
    for (size_t j = 0; j < m; ++j) {
      const PyValue& x = items.items[j];
      // An int, NaN or infinity in any row declines.
      if (!x.is(Tag::Float) || !std::isfinite(x.as_float())) return decline();
      row[j] = x.as_float();
    }
    std::construct_at(rows + r, row, m);
  }
  // The spans point into this arithmetic's table and last only as long as it does.
  return Rows(rows, n);
}

PyResult finish_outputs(std::span<const std::string_view> keys, std::span<PyValue> values) {
  OV_ASSERT(keys.size() == values.size());
  std::vector<ov::py::DictEntry> entries;
  entries.reserve(keys.size());
  // Keys and values pair by index; each value is moved out of the caller's span.
  for (size_t i = 0; i < keys.size(); ++i) entries.push_back({PyValue::new_str(keys[i]), std::move(values[i])});
  return _finish(PyValue::new_dict(std::move(entries)));
}

namespace {

// The same kind and value, a float bit for bit, a list item by item.
bool same_value(const PyValue& x, const PyValue& y) {
  if (x.tag() != y.tag()) return false;
  // Bits tell 0.0 from -0.0 and make a NaN equal to a NaN with the same bits.
  if (x.is(Tag::Float)) return std::bit_cast<uint64_t>(x.as_float()) == std::bit_cast<uint64_t>(y.as_float());
  if (x.is(Tag::List)) {
    const std::vector<PyValue>& xs = x.list().items;
    const std::vector<PyValue>& ys = y.list().items;
    if (xs.size() != ys.size()) return false;
    for (size_t i = 0; i < xs.size(); ++i)
      if (!same_value(xs[i], ys[i])) return false;
    return true;
  }
  return ov::py::value_eq(x, y);
}

}  // namespace

bool same_answer(const PyValue& fast, const PyValue& again) {
  // A body without KEYS answers one value, compared as it is.
  if (!fast.is(Tag::Dict) || !again.is(Tag::Dict)) return same_value(fast, again);
  const std::vector<ov::py::DictEntry>& a = fast.dict().entries;
  const std::vector<ov::py::DictEntry>& b = again.dict().entries;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Entries compare in order, so the same keys in another order differ.
    if (!ov::py::value_eq(a[i].key, b[i].key)) return false;
    if (!same_value(a[i].value, b[i].value)) return false;
  }
  return true;
}

}  // namespace bms
