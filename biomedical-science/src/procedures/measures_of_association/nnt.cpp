// Number needed to treat: the Wald interval of a difference of two proportions, inverted. One
// strict test on the lower limit refuses an interval that reaches zero or lies below it (harm).
#include "bms/procedures/measures_of_association/nnt.h"

#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_EVENTS_EXCEED = "events cannot exceed the group size";
constexpr std::string_view MSG_NOT_EXCLUDING_ZERO =
    "the interval for the risk reduction does not exclude zero (or shows harm): the NNT interval is not finite";

// p * (1 - p) / n, the binomial variance of one arm's risk.
PyResult arm_variance(const PyValue& p, const PyValue& n) {
  using namespace ov::py;
  PyValue q = OV_TRY(py_sub(PyValue::from_int(1), p));
  PyValue pq = OV_TRY(py_mul(p, q));
  return py_truediv(pq, n);
}

}  // namespace

PyResult bmed_nnt_ci(const PyValue& events_t, const PyValue& n_t, const PyValue& events_c, const PyValue& n_c,
                     const PyValue& level) {
  using namespace ov::py;
  OV_TRY(_whole_at_least("events_t", events_t, 0));
  OV_TRY(_whole_at_least("events_c", events_c, 0));
  OV_TRY(_whole_at_least("n_t", n_t, 1));
  OV_TRY(_whole_at_least("n_c", n_c, 1));
  PyValue fits = OV_TRY(py_le(events_t, n_t));
  if (value_is_true(fits)) fits = OV_TRY(py_le(events_c, n_c));
  OV_TRY(_require(fits, PyValue::new_str(MSG_EVENTS_EXCEED)));
  PyValue z = OV_TRY(_z_level(level));

  PyValue pt_raw = OV_TRY(py_truediv(events_t, n_t));
  PyValue pc_raw = OV_TRY(py_truediv(events_c, n_c));
  const std::vector<PyValue> risks = OV_TRY(value_iter(PyValue::new_tuple({std::move(pt_raw), std::move(pc_raw)})));
  const PyValue& pt = risks[0];
  const PyValue& pc = risks[1];

  PyValue arr = OV_TRY(py_sub(pc, pt));
  PyValue var_t = OV_TRY(arm_variance(pt, n_t));
  PyValue var_c = OV_TRY(arm_variance(pc, n_c));
  PyValue var = OV_TRY(py_add(var_t, var_c));
  PyValue se = OV_TRY(ov::pymath::math_sqrt(var));

  PyValue half_width_low = OV_TRY(py_mul(z, se));
  PyValue lower = OV_TRY(py_sub(arr, half_width_low));
  PyValue half_width_high = OV_TRY(py_mul(z, se));
  PyValue upper = OV_TRY(py_add(arr, half_width_high));
  PyValue excludes_zero = OV_TRY(py_lt(PyValue::from_int(0), lower));
  OV_TRY(_require(excludes_zero, PyValue::new_str(MSG_NOT_EXCLUDING_ZERO)));

  const PyValue one = PyValue::from_int(1);
  PyValue nnt = OV_TRY(py_truediv(one, arr));
  PyValue nnt_lower = OV_TRY(py_truediv(one, upper));
  PyValue nnt_upper = OV_TRY(py_truediv(one, lower));
  return _finish(output_dict({{"ARR", std::move(arr)},
                              {"ARR_lower", std::move(lower)},
                              {"ARR_upper", std::move(upper)},
                              {"NNT", std::move(nnt)},
                              {"NNT_lower", std::move(nnt_lower)},
                              {"NNT_upper", std::move(nnt_upper)}}));
}

}  // namespace bms
