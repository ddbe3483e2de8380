// Exact Poisson limits by bisection on the Poisson cumulative sum. Each evaluation recomputes its
// sum from the first term; the cap of 1000 on the observed count bounds that work.
#include "bms/procedures/measures_of_association/smr_exact.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/ops.h"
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

}  // namespace

PyResult _poisson_sum(const PyValue& k, const PyValue& lambda) {
  using namespace ov::py;
  if (value_eq(lambda, PyValue::from_int(0))) return PyValue::from_float(1.0);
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
  const PyValue term_list = PyValue::new_list(terms);
  PyValue m = OV_TRY(py_min_max(std::span<const PyValue>(&term_list, 1), true));

  std::vector<PyValue> scaled;
  scaled.reserve(terms.size());
  for (const PyValue& t : terms) {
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
