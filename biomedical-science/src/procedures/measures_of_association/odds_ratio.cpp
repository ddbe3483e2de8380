// Odds ratio: the cross products are exact integers (big ints for large cells) until the one
// division, and the Woolf standard error is 1/a + 1/b + 1/c + 1/d summed left to right.
#include "bms/procedures/measures_of_association/odds_ratio.h"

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
// checks: the cross products are exact doubles below 2^48, and the same quotients and sums run in
// the same order, counted at once. Nothing when an input or a check is not so, or the budget does
// not hold the steps.
std::optional<PyResult> odds_ratio_f64(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                                       const PyValue& level) {
  const std::optional<Table2x2F64> table = table2x2_level_f64(a, b, c, d, level);
  if (!table) return std::nullopt;
  const auto [A, B, C, D] = table->cells;
  CountedF64 k;
  k.steps = Table2x2F64::CHECK_STEPS;
  const double ad = k.mul(A, D);
  const double bc = k.mul(B, C);
  const double odds_ratio = k.div(ad, bc);
  const double inv_a = k.div(1.0, A);
  const double s1 = k.add(inv_a, k.div(1.0, B));
  const double s2 = k.add(s1, k.div(1.0, C));
  const double s3 = k.add(s2, k.div(1.0, D));
  const double se = k.sqrt(s3);
  const LogLimitsF64 limits = log_scale_limits_f64(odds_ratio, table->z, se, k);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"OR", "lower", "upper"});
  return outputs({odds_ratio, limits.lower, limits.upper});
}

}  // namespace

PyResult bmed_odds_ratio_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                            const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = odds_ratio_f64(a, b, c, d, level)) return std::move(*fast);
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
