// Log-scale limits: z is negated before it multiplies the standard error, and the estimate is the
// left operand of each product, the operation order every ratio interval of the topic shares.
#include "bms/procedures/measures_of_association/log_limits.h"

#include <utility>

#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

ov::py::Result<LogLimits> log_scale_limits(const PyValue& estimate, const PyValue& z, const PyValue& se) {
  using namespace ov::py;
  PyValue neg_z = OV_TRY(py_neg(z));
  PyValue down = OV_TRY(py_mul(neg_z, se));
  PyValue down_factor = OV_TRY(ov::pymath::math_exp(down));
  PyValue lower = OV_TRY(py_mul(estimate, down_factor));
  PyValue up = OV_TRY(py_mul(z, se));
  PyValue up_factor = OV_TRY(ov::pymath::math_exp(up));
  PyValue upper = OV_TRY(py_mul(estimate, up_factor));
  return LogLimits{std::move(lower), std::move(upper)};
}

}  // namespace bms
