// Relative risk: the ratio of the two row risks, and the Katz standard error of its logarithm
// 1/a - 1/(a + b) + 1/c - 1/(c + d), summed left to right.
#include "bms/procedures/measures_of_association/relative_risk.h"

#include <utility>

#include "bms/procedures/measures_of_association/log_limits.h"
#include "bms/procedures/measures_of_association/table2x2_check.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_relative_risk_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                               const PyValue& level) {
  using namespace ov::py;
  OV_TRY(_table2x2_check(a, b, c, d));
  PyValue z = OV_TRY(_z_level(level));

  PyValue exposed = OV_TRY(py_add(a, b));
  PyValue unexposed = OV_TRY(py_add(c, d));
  PyValue exposed_risk = OV_TRY(py_truediv(a, exposed));
  PyValue unexposed_risk = OV_TRY(py_truediv(c, unexposed));
  PyValue rr = OV_TRY(py_truediv(exposed_risk, unexposed_risk));

  const PyValue one = PyValue::from_int(1);
  PyValue inv_a = OV_TRY(py_truediv(one, a));
  PyValue exposed_again = OV_TRY(py_add(a, b));
  PyValue inv_exposed = OV_TRY(py_truediv(one, exposed_again));
  PyValue s1 = OV_TRY(py_sub(inv_a, inv_exposed));
  PyValue inv_c = OV_TRY(py_truediv(one, c));
  PyValue s2 = OV_TRY(py_add(s1, inv_c));
  PyValue unexposed_again = OV_TRY(py_add(c, d));
  PyValue inv_unexposed = OV_TRY(py_truediv(one, unexposed_again));
  PyValue s3 = OV_TRY(py_sub(s2, inv_unexposed));
  PyValue se = OV_TRY(ov::pymath::math_sqrt(s3));

  auto [lower, upper] = OV_TRY(log_scale_limits(rr, z, se));
  return _finish(output_dict({{"RR", std::move(rr)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
