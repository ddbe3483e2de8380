// Odds ratio: the cross products are exact integers (big ints for large cells) until the one
// division, and the Woolf standard error is 1/a + 1/b + 1/c + 1/d summed left to right.
#include "bms/procedures/measures_of_association/odds_ratio.h"

#include <utility>

#include "bms/procedures/measures_of_association/log_limits.h"
#include "bms/procedures/measures_of_association/table2x2_check.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_odds_ratio_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                            const PyValue& level) {
  using namespace ov::py;
  OV_TRY(_table2x2_check(a, b, c, d));
  PyValue z = OV_TRY(_z_level(level));

  PyValue ad = OV_TRY(py_mul(a, d));
  PyValue bc = OV_TRY(py_mul(b, c));
  PyValue odds_ratio = OV_TRY(py_truediv(ad, bc));

  const PyValue one = PyValue::from_int(1);
  PyValue inv_a = OV_TRY(py_truediv(one, a));
  PyValue inv_b = OV_TRY(py_truediv(one, b));
  PyValue s1 = OV_TRY(py_add(inv_a, inv_b));
  PyValue inv_c = OV_TRY(py_truediv(one, c));
  PyValue s2 = OV_TRY(py_add(s1, inv_c));
  PyValue inv_d = OV_TRY(py_truediv(one, d));
  PyValue s3 = OV_TRY(py_add(s2, inv_d));
  PyValue se = OV_TRY(ov::pymath::math_sqrt(s3));

  auto [lower, upper] = OV_TRY(log_scale_limits(odds_ratio, z, se));
  return _finish(
      output_dict({{"OR", std::move(odds_ratio)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
