// Exponential survival: the maximum-likelihood hazard d / sum(t), its mean 1/hazard and median
// ln 2/hazard, and the ratio of two groups' hazards with SE(ln HR) = sqrt(1/d1 + 1/d2). The
// interval multiplies HR by exp(-+z SE) rather than taking ln HR, so it is symmetric on the log
// scale by construction.
#include "bms/procedures/survival_analysis/exponential.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "ov/py/builtins.h"
#include "ov/py/fsum.h"
#include "ov/py/normal_quantile.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"
#include "bms/procedures/float_fast.h"
#include "bms/procedures/survival_analysis/survival_data.h"
#include "bms/procedures/reused_outputs.h"

namespace bms {

namespace {

// The largest group the fast paths take: its counts stay exact ints in binary64 with room.
constexpr size_t MAX_SUBJECTS = size_t{1} << 24;

// The binary64 algorithms of the two procedures read each group once into machine numbers and
// count its events (survival_data.h), where the runtime sums the indicators item by item: kept as
// algorithms of their own, held against the runtime's by their differential tests.

// _exp_hazard on a checked group: the hazard when there is an event, every time is positive and
// the exact sum of the times is finite, with its steps (the sum of the indicators twice,
// 1 <= d, 0 < t for each time, and the quotient) added to `c`; nothing otherwise.
std::optional<double> exp_hazard_f64(const F64Group& g, CountedF64& c) {
  if (g.events < 1) return std::nullopt;
  for (double t : g.t)
    if (!(0 < t)) return std::nullopt;
  const double total = ov::py::math_fsum_f64(g.t);
  if (!std::isfinite(total)) return std::nullopt;
  c.steps += 3 * g.size() + 1;
  return c.div(static_cast<double>(g.events), total);
}

// The fit below on machine numbers, for float times and indicators 0 and 1 that pass every check.
std::optional<PyResult> fit_f64(const PyValue& times, const PyValue& events) {
  std::optional<F64Group> g = f64_group(times, events, MAX_SUBJECTS);
  if (!g) return std::nullopt;
  CountedF64 c;
  c.steps = g->check_steps();
  const std::optional<double> hazard = exp_hazard_f64(*g, c);
  if (!hazard) return std::nullopt;
  const double mean = c.div(1.0, *hazard);
  const double median = c.div(LN2, *hazard);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"hazard", "mean", "median"});
  return outputs({*hazard, mean, median});
}

// The ratio below on machine numbers, for float times, indicators 0 and 1 and a float level that
// pass every check. The steps: both checks, both hazards, the level's four, the ratio, the two
// sums of indicators, 1/d1 + 1/d2 and the four products of the interval.
std::optional<PyResult> hazard_ratio_f64(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                                         const PyValue& events2, const PyValue& level_value) {
  std::optional<std::array<double, 1>> larg = float_args(level_value);
  if (!larg) return std::nullopt;
  const double level = (*larg)[0];
  std::optional<F64Group> g1 = f64_group(times1, events1, MAX_SUBJECTS);
  if (!g1) return std::nullopt;
  std::optional<F64Group> g2 = f64_group(times2, events2, MAX_SUBJECTS);
  if (!g2) return std::nullopt;
  CountedF64 c;
  c.steps = g1->check_steps() + g2->check_steps();
  const std::optional<double> h1 = exp_hazard_f64(*g1, c);
  if (!h1) return std::nullopt;
  const std::optional<double> h2 = exp_hazard_f64(*g2, c);
  if (!h2) return std::nullopt;

  if (!std::isfinite(level)) return std::nullopt;
  if (!c.le(0.5, level) || !c.lt(level, 1)) return std::nullopt;
  const double p = c.add(0.5, c.div(level, 2.0));
  if (!(0.0 < p && p < 1.0)) return std::nullopt;
  const double z = ov::py::normal_quantile(p, 0.0, 1.0);

  const double hr = c.div(*h1, *h2);
  c.steps += g1->size() + g2->size();  // sum(e1), sum(e2)
  const double inv1 = c.div(1.0, static_cast<double>(g1->events));
  const double inv2 = c.div(1.0, static_cast<double>(g2->events));
  const double se = c.fn(ov::pymath::MathFn::Sqrt, c.add(inv1, inv2));
  const double lower = c.mul(hr, c.fn(ov::pymath::MathFn::Exp, c.mul(-z, se)));
  const double upper = c.mul(hr, c.fn(ov::pymath::MathFn::Exp, c.mul(z, se)));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"HR", "lower", "upper"});
  return outputs({hr, lower, upper});
}

}  // namespace

PyResult bmed_exponential_survival_fit(const PyValue& times, const PyValue& events) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = fit_f64(times, events)) return std::move(*fast);
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  PyValue hazard = OV_TRY(_exp_hazard(ts, es));
  PyValue mean = OV_TRY(py_truediv(PyValue::from_float(1.0), hazard));
  PyValue ln2 = OV_TRY(ln2_get());
  PyValue median = OV_TRY(py_truediv(ln2, hazard));
  return _finish(output_dict({{"hazard", std::move(hazard)}, {"mean", std::move(mean)}, {"median", std::move(median)}}));
}

PyResult bmed_exponential_hazard_ratio(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                                       const PyValue& events2, const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = hazard_ratio_f64(times1, events1, times2, events2, level))
    return std::move(*fast);
  using ov::pymath::math_exp;
  using ov::pymath::math_sqrt;
  PyValue checked1 = OV_TRY(_times_events_check(times1, events1, "group 1"));
  const auto [t1, e1] = OV_TRY(unpack_checked(checked1));
  PyValue checked2 = OV_TRY(_times_events_check(times2, events2, "group 2"));
  const auto [t2, e2] = OV_TRY(unpack_checked(checked2));
  PyValue h1 = OV_TRY(_exp_hazard(t1, e1));
  PyValue h2 = OV_TRY(_exp_hazard(t2, e2));
  PyValue z = OV_TRY(_z_level(level));

  PyValue hr = OV_TRY(py_truediv(h1, h2));
  PyValue d1 = OV_TRY(py_sum(e1));
  PyValue d2 = OV_TRY(py_sum(e2));
  PyValue inv1 = OV_TRY(py_truediv(PyValue::from_float(1.0), d1));
  PyValue inv2 = OV_TRY(py_truediv(PyValue::from_float(1.0), d2));
  PyValue var = OV_TRY(py_add(inv1, inv2));
  PyValue se = OV_TRY(math_sqrt(var));

  PyValue neg_z = OV_TRY(py_neg(z));
  PyValue down = OV_TRY(py_mul(neg_z, se));
  PyValue down_factor = OV_TRY(math_exp(down));
  PyValue lower = OV_TRY(py_mul(hr, down_factor));
  PyValue up = OV_TRY(py_mul(z, se));
  PyValue up_factor = OV_TRY(math_exp(up));
  PyValue upper = OV_TRY(py_mul(hr, up_factor));
  return _finish(output_dict({{"HR", std::move(hr)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
