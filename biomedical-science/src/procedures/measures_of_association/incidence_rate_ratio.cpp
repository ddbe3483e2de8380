// Incidence rate ratio: the ratio of two Poisson rates and the Wald standard error of its
// logarithm, which depends on the event counts alone.
#include "bms/procedures/measures_of_association/incidence_rate_ratio.h"

#include <utility>

#include "bms/procedures/measures_of_association/log_limits.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_incidence_rate_ratio_ci(const PyValue& events1, const PyValue& time1, const PyValue& events2,
                                      const PyValue& time2, const PyValue& level) {
  using namespace ov::py;
  OV_TRY(_whole_at_least("events1", events1, 1));
  OV_TRY(_whole_at_least("events2", events2, 1));
  OV_TRY(_positive("the person-times", {time1, time2}));
  PyValue z = OV_TRY(_z_level(level));

  PyValue rate1 = OV_TRY(py_truediv(events1, time1));
  PyValue rate2 = OV_TRY(py_truediv(events2, time2));
  PyValue irr = OV_TRY(py_truediv(rate1, rate2));

  const PyValue one = PyValue::from_int(1);
  PyValue inv1 = OV_TRY(py_truediv(one, events1));
  PyValue inv2 = OV_TRY(py_truediv(one, events2));
  PyValue var = OV_TRY(py_add(inv1, inv2));
  PyValue se = OV_TRY(ov::pymath::math_sqrt(var));

  auto [lower, upper] = OV_TRY(log_scale_limits(irr, z, se));
  return _finish(output_dict({{"IRR", std::move(irr)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
