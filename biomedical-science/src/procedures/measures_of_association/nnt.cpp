// Number needed to treat: the Wald interval of a difference of two proportions, inverted. One
// strict test on the lower limit refuses an interval that reaches zero or lies below it (harm).
#include "bms/procedures/measures_of_association/nnt.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/measures_of_association/interval_f64.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_EVENTS_EXCEED = "events cannot exceed the group size";
constexpr std::string_view MSG_NOT_EXCLUDING_ZERO =
    "the interval for the risk reduction does not exclude zero (or shows harm): the NNT interval is not finite";

// p * (1 - p) / n, the binomial variance of one arm's risk.
PyResult arm_variance(const PyValue& p, const PyValue& n) {
  using namespace ov::py;
  PyValue q = OV_TRY(py_sub(PyValue::from_int(1), p));
  PyValue pq = OV_TRY(py_mul(p, q));
  return py_truediv(pq, n);
}

// The steps of the checks on counts and a level they take: the four whole-number tests, the two
// comparisons of the events with their group sizes, and the level's.
constexpr uint64_t CHECK_STEPS = 6 + Z_LEVEL_STEPS;

// The procedure below on machine numbers, for small int counts and a float level that pass the
// checks and an interval that excludes zero: the same operations in the same order, counted at
// once. Nothing when an input or a check is not so, or the budget does not hold the steps.
std::optional<PyResult> nnt_f64(const PyValue& events_t, const PyValue& n_t, const PyValue& events_c,
                                const PyValue& n_c, const PyValue& level) {
  if (!count_fast_paths()) return std::nullopt;
  const std::optional<double> et = small_count(events_t, 0), ec = small_count(events_c, 0),
                              nt = small_count(n_t, 1), nc = small_count(n_c, 1);
  if (!et || !ec || !nt || !nc || !(*et <= *nt) || !(*ec <= *nc)) return std::nullopt;
  const std::optional<double> z = z_level_f64(level);
  if (!z) return std::nullopt;
  CountedF64 k;
  k.steps = CHECK_STEPS;
  const double pt = k.div(*et, *nt);
  const double pc = k.div(*ec, *nc);
  const double arr = k.sub(pc, pt);
  const double var_t = k.div(k.mul(pt, k.sub(1.0, pt)), *nt);
  const double var_c = k.div(k.mul(pc, k.sub(1.0, pc)), *nc);
  const double se = k.sqrt(k.add(var_t, var_c));
  const double lower = k.sub(arr, k.mul(*z, se));
  const double upper = k.add(arr, k.mul(*z, se));
  if (!k.lt(0.0, lower)) return std::nullopt;
  const double nnt = k.div(1.0, arr);
  const double nnt_lower = k.div(1.0, upper);
  const double nnt_upper = k.div(1.0, lower);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<6> outputs({"ARR", "ARR_lower", "ARR_upper", "NNT", "NNT_lower", "NNT_upper"});
  return outputs({arr, lower, upper, nnt, nnt_lower, nnt_upper});
}

}  // namespace

PyResult bmed_nnt_ci(const PyValue& events_t, const PyValue& n_t, const PyValue& events_c, const PyValue& n_c,
                     const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = nnt_f64(events_t, n_t, events_c, n_c, level)) return std::move(*fast);
  OV_TRY(_whole_at_least("events_t", events_t, 0));
  OV_TRY(_whole_at_least("events_c", events_c, 0));
  OV_TRY(_whole_at_least("n_t", n_t, 1));
  OV_TRY(_whole_at_least("n_c", n_c, 1));
  PyValue fits = OV_TRY(py_le(events_t, n_t));
  if (value_is_true(fits)) fits = OV_TRY(py_le(events_c, n_c));
  OV_TRY(_require(fits, PyValue::new_str(MSG_EVENTS_EXCEED)));
  PyValue z = OV_TRY(_z_level(level));

  PyValue pt_raw = OV_TRY(py_truediv(events_t, n_t));
  PyValue pc_raw = OV_TRY(py_truediv(events_c, n_c));
  const std::vector<PyValue> risks = OV_TRY(value_iter(PyValue::new_tuple({std::move(pt_raw), std::move(pc_raw)})));
  const PyValue& pt = risks[0];
  const PyValue& pc = risks[1];

  PyValue arr = OV_TRY(py_sub(pc, pt));
  PyValue var_t = OV_TRY(arm_variance(pt, n_t));
  PyValue var_c = OV_TRY(arm_variance(pc, n_c));
  PyValue var = OV_TRY(py_add(var_t, var_c));
  PyValue se = OV_TRY(ov::pymath::math_sqrt(var));

  PyValue half_width_low = OV_TRY(py_mul(z, se));
  PyValue lower = OV_TRY(py_sub(arr, half_width_low));
  PyValue half_width_high = OV_TRY(py_mul(z, se));
  PyValue upper = OV_TRY(py_add(arr, half_width_high));
  PyValue excludes_zero = OV_TRY(py_lt(PyValue::from_int(0), lower));
  OV_TRY(_require(excludes_zero, PyValue::new_str(MSG_NOT_EXCLUDING_ZERO)));

  const PyValue one = PyValue::from_int(1);
  PyValue nnt = OV_TRY(py_truediv(one, arr));
  PyValue nnt_lower = OV_TRY(py_truediv(one, upper));
  PyValue nnt_upper = OV_TRY(py_truediv(one, lower));
  return _finish(output_dict({{"ARR", std::move(arr)},
                              {"ARR_lower", std::move(lower)},
                              {"ARR_upper", std::move(upper)},
                              {"NNT", std::move(nnt)},
                              {"NNT_lower", std::move(nnt_lower)},
                              {"NNT_upper", std::move(nnt_upper)}}));
}

}  // namespace bms
