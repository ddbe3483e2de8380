// Score lists of a continuous diagnostic test: their check, and the classification rule shared by
// the threshold and Youden procedures (a score at or above the cut-off is test-positive).
#include "bms/procedures/diagnostic_tests/scores_check.h"

#include <utility>
#include <vector>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_EMPTY = "give at least one score in each group";
constexpr std::string_view WHAT_SCORE = "every score";

}  // namespace

PyResult _scores_check(const PyValue& scores_pos, const PyValue& scores_neg) {
  using namespace ov::py;
  const PyValue one = PyValue::from_int(1);
  PyValue n1 = OV_TRY(py_len(scores_pos));
  PyValue filled = OV_TRY(py_le(one, n1));
  // The second list's length is not taken once the first is empty.
  if (filled.as_bool()) {
    PyValue n0 = OV_TRY(py_len(scores_neg));
    filled = OV_TRY(py_le(one, n0));
  }
  OV_TRY(_require(filled.as_bool(), MSG_EMPTY));

  PyValue pos_copy = PyValue::new_list(OV_TRY(value_iter(scores_pos)));
  PyValue neg_copy = PyValue::new_list(OV_TRY(value_iter(scores_neg)));
  PyValue joined = OV_TRY(py_add(pos_copy, neg_copy));
  const std::vector<PyValue> all = OV_TRY(value_iter(joined));
  for (const PyValue& s : all) OV_TRY(_finite(WHAT_SCORE, {s}));
  return PyValue::none();
}

PyResult count_at_or_above(const PyValue& threshold, const PyValue& scores) {
  using namespace ov::py;
  const std::vector<PyValue> items = OV_TRY(value_iter(scores));
  std::vector<PyValue> ones;
  for (const PyValue& s : items) {
    PyValue positive = OV_TRY(py_le(threshold, s));
    if (positive.as_bool()) ones.push_back(PyValue::from_int(1));
  }
  return py_sum(PyValue::new_list(std::move(ones)));
}

}  // namespace bms
