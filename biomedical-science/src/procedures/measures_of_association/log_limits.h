// The log-scale confidence limits of a ratio estimate, shared by the ratio measures of the topic.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The pair (estimate * exp((-z) * se), estimate * exp(z * se)): the interval
// exp(ln estimate +- z se) formed by scaling the estimate, so that no logarithm is taken.
struct LogLimits {
  PyValue lower;
  PyValue upper;
};
ov::py::Result<LogLimits> log_scale_limits(const PyValue& estimate, const PyValue& z, const PyValue& se);

}  // namespace bms
