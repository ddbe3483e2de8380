// Incidence rate ratio: the ratio of two Poisson rates and the Wald standard error of its
// logarithm, which depends on the event counts alone.
#include "bms/procedures/measures_of_association/incidence_rate_ratio.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/measures_of_association/interval_f64.h"
#include "bms/procedures/measures_of_association/log_limits.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

// The steps of the checks on inputs they take: a comparison for each event count and for each
// person-time, and the level's.
constexpr uint64_t CHECK_STEPS = 4 + Z_LEVEL_STEPS;

// The procedure below on machine numbers, for small int event counts, finite positive float
// person-times and a float level that pass the checks: the same quotients and sum in the same
// order, counted at once. Nothing when an input or a check is not so, or the budget does not
// hold the steps.
std::optional<PyResult> incidence_rate_ratio_f64(const PyValue& events1, const PyValue& time1,
                                                 const PyValue& events2, const PyValue& time2,
                                                 const PyValue& level) {
  if (!count_fast_paths()) return std::nullopt;
  const std::optional<double> e1 = small_count(events1, 1), e2 = small_count(events2, 1);
  if (!e1 || !e2) return std::nullopt;
  const std::optional<std::array<double, 3>> x = float_args(time1, time2, level);
  if (!x) return std::nullopt;
  const auto [t1, t2, lv] = *x;
  if (!std::isfinite(t1) || !std::isfinite(t2) || !(0 < t1) || !(0 < t2)) return std::nullopt;
  const std::optional<double> z = z_level_f64(lv);
  if (!z) return std::nullopt;
  CountedF64 k;
  k.steps = CHECK_STEPS;
  const double rate1 = k.div(*e1, t1);
  const double rate2 = k.div(*e2, t2);
  const double irr = k.div(rate1, rate2);
  const double inv1 = k.div(1.0, *e1);
  const double var = k.add(inv1, k.div(1.0, *e2));
  const double se = k.sqrt(var);
  const LogLimitsF64 limits = log_scale_limits_f64(irr, *z, se, k);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"IRR", "lower", "upper"});
  return outputs({irr, limits.lower, limits.upper});
}

}  // namespace

PyResult bmed_incidence_rate_ratio_ci(const PyValue& events1, const PyValue& time1, const PyValue& events2,
                                      const PyValue& time2, const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = incidence_rate_ratio_f64(events1, time1, events2, time2, level))
    return std::move(*fast);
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
