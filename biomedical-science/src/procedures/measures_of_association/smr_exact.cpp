// Exact Poisson limits by bisection on the Poisson cumulative sum. Each evaluation recomputes its
// sum from the first term; the cap of 1000 on the observed count bounds that work.
#include "bms/procedures/measures_of_association/smr_exact.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/ops.h"
#include "ov/pymath/f64.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_OBSERVED_CAP = "observed counts above 1000 are not supported";
constexpr int64_t OBSERVED_MAX = 1000;
constexpr int64_t BISECT_STEPS = 200;

const PyValue& argument(std::span<const PyValue> args) {
  static const PyValue NONE;
  return args.empty() ? NONE : args[0];
}

constexpr int64_t TERMS_MAX = OBSERVED_MAX + 2;

// The sum of the general path below in binary64, for the case in which none of its operations
// can fail: k an int with 1 to TERMS_MAX terms and lambda a finite positive float. Every
// operation is the one the general path applies, in its order, so the bits are the same; its
// 6n + 2 work steps (the count, four per term, n - 1 comparisons for the largest term, one
// subtraction per term, the product and the comparison with 1.0) are counted at once, and only
// when the budget holds them all, so that a budget running out stops the general path at the
// very step it would stop at. Nothing when the case does not hold; nothing has been counted then.
std::optional<PyValue> poisson_sum_fast(const PyValue& k, const PyValue& lambda) {
  using ov::py::Tag;
  if (!k.is(Tag::Int) || !lambda.is(Tag::Float)) return std::nullopt;
  const double lam = lambda.as_float();
  if (k.as_int() < 0 || k.as_int() >= TERMS_MAX || !(lam > 0.0) || !std::isfinite(lam)) return std::nullopt;
  const int64_t n = k.as_int() + 1;
  const uint64_t steps = 6 * static_cast<uint64_t>(n) + 2;
  if (!ov::py::work_room_for(steps)) return std::nullopt;

  const double log_lambda = ov::pymath::f64_log(lam);
  std::array<double, TERMS_MAX> terms;
  for (int64_t j = 0; j < n; ++j) {
    const double head = -lam + static_cast<double>(j) * log_lambda;
    PyResult log_factorial = ov::pymath::math_fn(ov::pymath::MathFn::Lgamma, PyValue::from_int(j + 1));
    if (!log_factorial || !log_factorial->is(Tag::Float)) return std::nullopt;
    const double t = head - log_factorial->as_float();
    if (!std::isfinite(t)) return std::nullopt;
    terms[static_cast<size_t>(j)] = t;
  }
  size_t best = 0;
  for (size_t i = 1; i < static_cast<size_t>(n); ++i)
    if (terms[best] < terms[i]) best = i;
  const double m = terms[best];
  const double peak = ov::pymath::f64_exp(m);
  if (!std::isfinite(peak)) return std::nullopt;
  std::vector<PyValue> scaled;
  scaled.reserve(static_cast<size_t>(n));
  // Each term is at most the largest, so every exponent is at most 0 and no exp can overflow.
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) scaled.push_back(PyValue::from_float(ov::pymath::f64_exp(terms[i] - m)));
  PyResult s = ov::py::math_fsum_values(scaled);
  if (!s || !s->is(Tag::Float)) return std::nullopt;
  const double total = peak * s->as_float();
  if (!ov::py::work_steps(steps)) return std::nullopt;  // the budget was checked above
  return PyValue::from_float(total < 1.0 ? total : 1.0);
}

}  // namespace

PyResult _poisson_sum(const PyValue& k, const PyValue& lambda) {
  using namespace ov::py;
  if (value_eq(lambda, PyValue::from_int(0))) return PyValue::from_float(1.0);
  if (std::optional<PyValue> fast = poisson_sum_fast(k, lambda)) return std::move(*fast);
  PyValue log_lambda = OV_TRY(ov::pymath::math_log(lambda));
  PyValue count = OV_TRY(py_add(k, PyValue::from_int(1)));
  const int64_t n = OV_TRY(value_to_i64(count));

  std::vector<PyValue> terms;
  if (n > 0) terms.reserve(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    const PyValue i = PyValue::from_int(j);
    PyValue neg_lambda = OV_TRY(py_neg(lambda));
    PyValue i_log = OV_TRY(py_mul(i, log_lambda));
    PyValue head = OV_TRY(py_add(neg_lambda, i_log));
    PyValue i1 = OV_TRY(py_add(i, PyValue::from_int(1)));
    PyValue log_factorial = OV_TRY(ov::pymath::math_fn(ov::pymath::MathFn::Lgamma, i1));
    terms.push_back(OV_TRY(py_sub(head, log_factorial)));
  }
  const PyValue term_list = PyValue::new_list(std::move(terms));
  PyValue m = OV_TRY(py_min_max(std::span<const PyValue>(&term_list, 1), true));

  const std::vector<PyValue>& kept = term_list.list().items;  // nobody else holds the list
  std::vector<PyValue> scaled;
  scaled.reserve(kept.size());
  for (const PyValue& t : kept) {
    PyValue shifted = OV_TRY(py_sub(t, m));
    scaled.push_back(OV_TRY(ov::pymath::math_exp(shifted)));
  }
  PyValue s = OV_TRY(math_fsum_values(scaled));
  PyValue peak = OV_TRY(ov::pymath::math_exp(m));
  PyValue total = OV_TRY(py_mul(peak, s));
  // The shifted sum can round a little above 1; min keeps 1.0 on a tie as well.
  const PyValue pair[2] = {PyValue::from_float(1.0), std::move(total)};
  return py_min_max(std::span<const PyValue>(pair, 2), false);
}

PyValue poisson_lower_fn(PyValue observed, PyValue half_alpha) {
  return PyValue::new_function(
      [O = std::move(observed), h = std::move(half_alpha)](std::span<const PyValue> args) -> PyResult {
        using namespace ov::py;
        PyValue below = OV_TRY(py_sub(O, PyValue::from_int(1)));
        PyValue cdf = OV_TRY(_poisson_sum(below, argument(args)));
        PyValue tail = OV_TRY(py_sub(PyValue::from_float(1.0), cdf));
        return py_sub(tail, h);
      });
}

PyValue poisson_upper_fn(PyValue observed, PyValue half_alpha) {
  return PyValue::new_function(
      [O = std::move(observed), h = std::move(half_alpha)](std::span<const PyValue> args) -> PyResult {
        PyValue cdf = OV_TRY(_poisson_sum(O, argument(args)));
        return ov::py::py_sub(cdf, h);
      });
}

PyResult bmed_smr_exact_ci(const PyValue& observed, const PyValue& expected, const PyValue& level) {
  using namespace ov::py;
  OV_TRY(_whole_at_least("observed", observed, 0));
  PyValue in_range = OV_TRY(py_le(observed, PyValue::from_int(OBSERVED_MAX)));
  OV_TRY(_require(in_range, PyValue::new_str(MSG_OBSERVED_CAP)));
  OV_TRY(_positive("the expected count", {expected}));
  // Only the level's checks matter here: the limits use the tail probability, not the quantile.
  OV_TRY(_z_level(level));

  PyValue alpha = OV_TRY(py_sub(PyValue::from_int(1), level));
  PyValue half_alpha = OV_TRY(py_truediv(alpha, PyValue::from_int(2)));

  PyValue o_plus = OV_TRY(py_add(observed, PyValue::from_float(1.0)));
  PyValue root = OV_TRY(ov::pymath::math_sqrt(o_plus));
  PyValue spread = OV_TRY(py_mul(PyValue::from_float(20.0), root));
  PyValue top = OV_TRY(py_add(observed, spread));
  PyValue hi = OV_TRY(py_add(top, PyValue::from_float(50.0)));

  const PyValue zero = PyValue::from_float(0.0);
  const PyValue steps = PyValue::from_int(BISECT_STEPS);
  PyValue lambda_lower = zero;
  if (!value_eq(observed, PyValue::from_int(0)))
    lambda_lower = OV_TRY(_bisect(poisson_lower_fn(observed, half_alpha), zero, hi, steps));
  PyValue lambda_upper = OV_TRY(_bisect(poisson_upper_fn(observed, half_alpha), zero, hi, steps));

  PyValue smr = OV_TRY(py_truediv(observed, expected));
  PyValue lower = OV_TRY(py_truediv(lambda_lower, expected));
  PyValue upper = OV_TRY(py_truediv(lambda_upper, expected));
  return _finish(output_dict({{"SMR", std::move(smr)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
