// Unweighted Cohen's kappa: observed agreement against the agreement expected from the margins.
// The margin products are added exactly, so the chance agreement does not depend on the order
// of the categories.
#include "bms/procedures/diagnostic_tests/cohens_kappa.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

constexpr std::string_view MSG_SHAPE = "give a square k x k table of counts (2 to 8 categories)";
constexpr std::string_view MSG_COUNTS = "counts are whole numbers >= 0";
constexpr std::string_view MSG_EMPTY = "the table is empty";
constexpr std::string_view MSG_CHANCE_ONE = "chance agreement is 1: kappa is undefined";

// counts[i][j] for int indexes.
PyResult cell(const PyValue& counts, int64_t i, int64_t j) {
  PyValue row = OV_TRY(ov::py::py_getitem(counts, PyValue::from_int(i)));
  return ov::py::py_getitem(row, PyValue::from_int(j));
}

// 0 <= x and float(x) == int(x), the conversions made only for a non-negative x.
ov::py::Result<bool> whole_count(const PyValue& x) {
  using namespace ov::py;
  PyValue nonnegative = OV_TRY(py_le(PyValue::from_int(0), x));
  if (!nonnegative.as_bool()) return false;
  PyValue as_float = OV_TRY(py_float(x));
  PyValue as_int = OV_TRY(py_int(x));
  return value_eq(as_float, as_int);
}

constexpr size_t MAX_CATEGORIES = 8;

// The procedure below for a list of 2 to 8 lists of k floats, each a whole number >= 0, that
// pass every check: the same sums (sum() of floats is compensated, fsum exact), products and
// quotients in the same order. The steps: the two size comparisons, one per cell, 0 < n, the
// observed share, the k margin products and the six closing operations.
std::optional<PyValue> kappa_f64(const PyValue& counts) {
  using ov::py::Tag;
  if (!t_fast_paths || !counts.is(Tag::List)) return std::nullopt;
  const ov::py::ListBox& table = counts.list();
  ov::py::ReadBorrow read_table(table.cell);
  const size_t k = table.items.size();
  if (k < 2 || k > MAX_CATEGORIES) return std::nullopt;
  std::array<std::array<double, MAX_CATEGORIES>, MAX_CATEGORIES> x{};
  for (size_t i = 0; i < k; ++i) {
    const PyValue& row = table.items[i];
    if (!row.is(Tag::List)) return std::nullopt;
    const ov::py::ListBox& cells = row.list();
    ov::py::ReadBorrow read_row(cells.cell);
    if (cells.items.size() != k) return std::nullopt;
    for (size_t j = 0; j < k; ++j) {
      const PyValue& v = cells.items[j];
      if (!v.is(Tag::Float)) return std::nullopt;
      const double c = v.as_float();
      if (!(std::isfinite(c) && 0 <= c && c == std::trunc(c))) return std::nullopt;
      x[i][j] = c;
    }
  }
  auto sum = [](auto&& item, size_t n) {
    ov::py::CompensatedSum s;
    for (size_t i = 0; i < n; ++i) s.add(item(i));
    return s.result();
  };
  CountedF64 c;
  c.steps = 2 + k * k;
  std::array<double, MAX_CATEGORIES> row_sums{};
  for (size_t i = 0; i < k; ++i) row_sums[i] = sum([&](size_t j) { return x[i][j]; }, k);
  const double n = sum([&](size_t i) { return row_sums[i]; }, k);
  if (!c.lt(0, n)) return std::nullopt;
  const double agreed = sum([&](size_t i) { return x[i][i]; }, k);
  const double p_observed = c.div(agreed, n);
  std::array<double, MAX_CATEGORIES> products{};
  for (size_t i = 0; i < k; ++i) products[i] = c.mul(row_sums[i], sum([&](size_t j) { return x[j][i]; }, k));
  const double chance_sum = ov::py::math_fsum_f64(std::span<const double>(products.data(), k));
  const double p_e = c.div(chance_sum, c.mul(n, n));
  if (!c.lt(p_e, 1)) return std::nullopt;
  const double kappa = c.div(c.sub(p_observed, p_e), c.sub(1, p_e));
  thread_local ReusedFloatOutputs<2> outputs({"kappa", "p_observed"});
  if (!c.finish()) return std::nullopt;
  return outputs({kappa, p_observed});
}

}  // namespace

PyResult bmed_cohens_kappa(const PyValue& counts) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = kappa_f64(counts)) return std::move(*fast);
  PyValue k_value = OV_TRY(py_len(counts));
  PyValue at_least_two = OV_TRY(py_le(PyValue::from_int(2), k_value));
  bool square = at_least_two.as_bool();
  if (square) {
    PyValue at_most_eight = OV_TRY(py_le(k_value, PyValue::from_int(8)));
    square = at_most_eight.as_bool();
  }
  const std::vector<PyValue> rows = OV_TRY(value_iter(counts));
  if (square) {
    // Every row's length is compared before the list of results is tested as a whole.
    std::vector<PyValue> sized;
    for (const PyValue& row : rows) {
      PyValue len = OV_TRY(py_len(row));
      sized.push_back(PyValue::from_bool(value_eq(len, k_value)));
    }
    for (const PyValue& s : sized) square = square && s.as_bool();
  }
  OV_TRY(_require(square, MSG_SHAPE));
  const int64_t k = k_value.as_int();

  for (const PyValue& row : rows) {
    const std::vector<PyValue> cells = OV_TRY(value_iter(row));
    for (const PyValue& x : cells) {
      bool whole = OV_TRY(whole_count(x));
      OV_TRY(_require(whole, MSG_COUNTS));
    }
  }

  std::vector<PyValue> row_sums;
  for (const PyValue& row : rows) row_sums.push_back(OV_TRY(py_sum(row)));
  PyValue n = OV_TRY(py_sum(PyValue::new_list(std::move(row_sums))));
  PyValue filled = OV_TRY(py_lt(PyValue::from_int(0), n));
  OV_TRY(_require(filled.as_bool(), MSG_EMPTY));

  std::vector<PyValue> diagonal;
  for (int64_t i = 0; i < k; ++i) diagonal.push_back(OV_TRY(cell(counts, i, i)));
  PyValue agreed = OV_TRY(py_sum(PyValue::new_list(std::move(diagonal))));
  PyValue p_observed = OV_TRY(py_truediv(agreed, n));

  std::vector<PyValue> products;
  for (int64_t i = 0; i < k; ++i) {
    PyValue row_i = OV_TRY(py_getitem(counts, PyValue::from_int(i)));
    PyValue r = OV_TRY(py_sum(row_i));
    std::vector<PyValue> column;
    for (int64_t j = 0; j < k; ++j) column.push_back(OV_TRY(cell(counts, j, i)));
    PyValue c = OV_TRY(py_sum(PyValue::new_list(std::move(column))));
    products.push_back(OV_TRY(py_mul(r, c)));
  }
  PyValue chance_sum = OV_TRY(math_fsum_values(products));
  PyValue n2 = OV_TRY(py_mul(n, n));
  PyValue p_e = OV_TRY(py_truediv(chance_sum, n2));
  PyValue below_one = OV_TRY(py_lt(p_e, PyValue::from_int(1)));
  OV_TRY(_require(below_one.as_bool(), MSG_CHANCE_ONE));

  PyValue excess = OV_TRY(py_sub(p_observed, p_e));
  PyValue room = OV_TRY(py_sub(PyValue::from_int(1), p_e));
  PyValue kappa = OV_TRY(py_truediv(excess, room));
  return _finish(output_dict({{"kappa", std::move(kappa)}, {"p_observed", std::move(p_observed)}}));
}

}  // namespace bms
