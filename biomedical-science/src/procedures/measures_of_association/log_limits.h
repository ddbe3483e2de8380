// The log-scale confidence limits of a ratio estimate, shared by the ratio measures of the topic.
#pragma once

#include "bms/procedures/float_fast.h"
#include "bms/procedures/framework.h"

namespace bms {

// The pair (estimate * exp((-z) * se), estimate * exp(z * se)): the interval
// exp(ln estimate +- z se) formed by scaling the estimate, so that no logarithm is taken.
struct LogLimits {
  PyValue lower;
  PyValue upper;
};
ov::py::Result<LogLimits> log_scale_limits(const PyValue& estimate, const PyValue& z, const PyValue& se);

// The same limits on machine numbers: the four products counted on `c`, the exponentials
// those of math.exp on binary64 (f64_exp; an overflow clears c.ok).
struct LogLimitsF64 {
  double lower;
  double upper;
};
inline LogLimitsF64 log_scale_limits_f64(double estimate, double z, double se, CountedF64& c) {
  const double down = c.mul(-z, se);
  const double lower = c.mul(estimate, c.exp(down));
  const double up = c.mul(z, se);
  const double upper = c.mul(estimate, c.exp(up));
  return {lower, upper};
}

}  // namespace bms
