// Relative risk: the ratio of the two row risks, and the Katz standard error of its logarithm
// 1/a - 1/(a + b) + 1/c - 1/(c + d), summed left to right.
#include "bms/procedures/measures_of_association/relative_risk.h"

#include <array>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/measures_of_association/interval_f64.h"
#include "bms/procedures/measures_of_association/log_limits.h"
#include "bms/procedures/measures_of_association/table2x2_check.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

// The procedure below on machine numbers, for small int cells and a float level that pass the
// checks: the same sums, quotients and differences in the same order, counted at once. Nothing
// when an input or a check is not so, or the budget does not hold the steps.
std::optional<PyResult> relative_risk_f64(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                                          const PyValue& level) {
  const std::optional<Table2x2F64> table = table2x2_level_f64(a, b, c, d, level);
  if (!table) return std::nullopt;
  const auto [A, B, C, D] = table->cells;
  CountedF64 k;
  k.steps = Table2x2F64::CHECK_STEPS;
  const double exposed = k.add(A, B);
  const double unexposed = k.add(C, D);
  const double exposed_risk = k.div(A, exposed);
  const double unexposed_risk = k.div(C, unexposed);
  const double rr = k.div(exposed_risk, unexposed_risk);
  const double inv_a = k.div(1.0, A);
  const double inv_exposed = k.div(1.0, k.add(A, B));
  const double s2 = k.add(k.sub(inv_a, inv_exposed), k.div(1.0, C));
  const double s3 = k.sub(s2, k.div(1.0, k.add(C, D)));
  const double se = k.sqrt(s3);
  const LogLimitsF64 limits = log_scale_limits_f64(rr, table->z, se, k);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"RR", "lower", "upper"});
  return outputs({rr, limits.lower, limits.upper});
}

}  // namespace

PyResult bmed_relative_risk_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                               const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = relative_risk_f64(a, b, c, d, level)) return std::move(*fast);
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
