// Wilson score intervals for a diagnostic test's sensitivity and specificity. The interval is
// formed term by term in a fixed order (z * z formed afresh where it appears) so its last bits
// are the same on every machine.
#include "bms/procedures/diagnostic_tests/wilson.h"

#include <array>
#include <optional>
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

constexpr std::string_view MSG_EMPTY_GROUP = "each group (diseased, non-diseased) needs at least one subject";

// The steps of the checks on counts and a level they take: the four whole-number tests, the two
// group sizes with their tests, and the level's.
constexpr uint64_t CHECK_STEPS = 8 + Z_LEVEL_STEPS;

// The procedure below on machine numbers, for small int counts with both groups filled and a
// float level it takes: the same operations in the same order, counted at once. Nothing when an
// input or a check is not so, or the budget does not hold the steps.
std::optional<PyResult> sensitivity_specificity_f64(const PyValue& TP, const PyValue& FN, const PyValue& TN,
                                                    const PyValue& FP, const PyValue& level) {
  if (!count_fast_paths()) return std::nullopt;
  const std::optional<double> tp = small_count(TP, 0), fn = small_count(FN, 0), tn = small_count(TN, 0),
                              fp = small_count(FP, 0);
  if (!tp || !fn || !tn || !fp) return std::nullopt;
  const double diseased = *tp + *fn, healthy = *tn + *fp;
  if (!(1.0 <= diseased) || !(1.0 <= healthy)) return std::nullopt;
  const std::optional<double> z = z_level_f64(level);
  if (!z) return std::nullopt;
  CountedF64 k;
  k.steps = CHECK_STEPS;
  const auto [sens_lower, sens_upper] = wilson_f64(*tp, k.add(*tp, *fn), *z, k);
  const auto [spec_lower, spec_upper] = wilson_f64(*tn, k.add(*tn, *fp), *z, k);
  const double sensitivity = k.div(*tp, k.add(*tp, *fn));
  const double specificity = k.div(*tn, k.add(*tn, *fp));
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<6> outputs(
      {"sensitivity", "sens_lower", "sens_upper", "specificity", "spec_lower", "spec_upper"});
  return outputs({sensitivity, sens_lower, sens_upper, specificity, spec_lower, spec_upper});
}

}  // namespace

std::pair<double, double> wilson_f64(double x, double n, double z, CountedF64& k) {
  const double p = k.div(x, n);
  const double denominator = k.add(1.0, k.div(k.mul(z, z), n));
  const double shift = k.div(k.mul(z, z), k.mul(2.0, n));
  const double centre = k.div(k.add(p, shift), denominator);
  const double variance = k.div(k.mul(p, k.sub(1.0, p)), n);
  const double zz = k.mul(z, z);
  const double correction = k.div(zz, k.mul(k.mul(4.0, n), n));
  const double root = k.sqrt(k.add(variance, correction));
  const double half_width = k.div(k.mul(z, root), denominator);
  const double lower = k.sub(centre, half_width);
  return {lower, k.add(centre, half_width)};
}

PyResult _wilson(const PyValue& x, const PyValue& n, const PyValue& z) {
  using namespace ov::py;
  const PyValue one = PyValue::from_int(1);
  PyValue p = OV_TRY(py_truediv(x, n));
  PyValue z2 = OV_TRY(py_mul(z, z));
  PyValue z2_n = OV_TRY(py_truediv(z2, n));
  PyValue denominator = OV_TRY(py_add(PyValue::from_float(1.0), z2_n));

  PyValue zz = OV_TRY(py_mul(z, z));
  PyValue two_n = OV_TRY(py_mul(PyValue::from_int(2), n));
  PyValue shift = OV_TRY(py_truediv(zz, two_n));
  PyValue shifted = OV_TRY(py_add(p, shift));
  PyValue centre = OV_TRY(py_truediv(shifted, denominator));

  PyValue q = OV_TRY(py_sub(one, p));
  PyValue pq = OV_TRY(py_mul(p, q));
  PyValue variance = OV_TRY(py_truediv(pq, n));
  PyValue zz2 = OV_TRY(py_mul(z, z));
  PyValue four_n = OV_TRY(py_mul(PyValue::from_int(4), n));
  PyValue four_n2 = OV_TRY(py_mul(four_n, n));
  PyValue correction = OV_TRY(py_truediv(zz2, four_n2));
  PyValue radicand = OV_TRY(py_add(variance, correction));
  PyValue root = OV_TRY(ov::pymath::math_sqrt(radicand));
  PyValue spread = OV_TRY(py_mul(z, root));
  PyValue half_width = OV_TRY(py_truediv(spread, denominator));

  PyValue lower = OV_TRY(py_sub(centre, half_width));
  PyValue upper = OV_TRY(py_add(centre, half_width));
  return PyValue::new_tuple({std::move(lower), std::move(upper)});
}

PyResult bmed_dx_sensitivity_specificity_ci(const PyValue& TP, const PyValue& FN, const PyValue& TN,
                                            const PyValue& FP, const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = sensitivity_specificity_f64(TP, FN, TN, FP, level)) return std::move(*fast);
  OV_TRY(_whole_at_least("TP", TP, 0));
  OV_TRY(_whole_at_least("FN", FN, 0));
  OV_TRY(_whole_at_least("TN", TN, 0));
  OV_TRY(_whole_at_least("FP", FP, 0));

  const PyValue one = PyValue::from_int(1);
  PyValue diseased = OV_TRY(py_add(TP, FN));
  PyValue filled = OV_TRY(py_le(one, diseased));
  PyValue healthy;
  // TN + FP is formed only once the diseased group is known to be non-empty.
  if (filled.as_bool()) {
    healthy = OV_TRY(py_add(TN, FP));
    filled = OV_TRY(py_le(one, healthy));
  }
  OV_TRY(_require(filled.as_bool(), MSG_EMPTY_GROUP));

  PyValue z = OV_TRY(_z_level(level));
  // Each group size is formed afresh where it is used, as every sum counts one work step.
  PyValue n_sens = OV_TRY(py_add(TP, FN));
  PyValue sens_ci = OV_TRY(_wilson(TP, n_sens, z));
  const std::vector<PyValue> sens = OV_TRY(value_iter(sens_ci));
  PyValue n_spec = OV_TRY(py_add(TN, FP));
  PyValue spec_ci = OV_TRY(_wilson(TN, n_spec, z));
  const std::vector<PyValue> spec = OV_TRY(value_iter(spec_ci));
  if (sens.size() != 2 || spec.size() != 2) ov::py::internal_failure("a Wilson interval is not a pair");
  PyValue diseased_total = OV_TRY(py_add(TP, FN));
  PyValue sensitivity = OV_TRY(py_truediv(TP, diseased_total));
  PyValue healthy_total = OV_TRY(py_add(TN, FP));
  PyValue specificity = OV_TRY(py_truediv(TN, healthy_total));

  return _finish(output_dict({{"sensitivity", std::move(sensitivity)},
                              {"sens_lower", sens[0]},
                              {"sens_upper", sens[1]},
                              {"specificity", std::move(specificity)},
                              {"spec_lower", spec[0]},
                              {"spec_upper", spec[1]}}));
}

}  // namespace bms
