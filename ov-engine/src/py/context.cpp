// The refusal of a counted step past the work limit.
#include "ov/py/context.h"

namespace ov::py {

std::unexpected<PyErr> work_limit_refusal() {
  t_py_context.work_limit_hit = true;
  return unsupported("work limit");
}

}  // namespace ov::py
