// Unweighted Cohen's kappa: observed agreement against the agreement expected from the margins.
// The margin products are added exactly, so the chance agreement does not depend on the order
// of the categories.
#include "bms/procedures/diagnostic_tests/cohens_kappa.h"

#include <utility>
#include <vector>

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

}  // namespace

PyResult bmed_cohens_kappa(const PyValue& counts) {
  using namespace ov::py;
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
