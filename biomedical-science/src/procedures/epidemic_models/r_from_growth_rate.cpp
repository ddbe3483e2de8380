// Reproduction number from a growth rate: 1 / M(-r) for the gamma distribution's moment
// generating function M, computed as exp(k log1p(r theta)) so that small r theta keep their digits.
#include "bms/procedures/epidemic_models/r_from_growth_rate.h"

#include <cmath>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_TOO_FAST =
    "the decline is too fast for this generation interval (1 + r sd^2/mean must be positive)";


}  // namespace

PyResult bmed_epi_r_from_growth_rate(const PyValue& r, const PyValue& Tg_mean, const PyValue& Tg_sd) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_log1p;
  // Floats that pass the checks: eleven steps, one for each power.
  if (const auto x = float_args(r, Tg_mean, Tg_sd)) {
    const auto [rv, mean, sd] = *x;
    CountedF64 c;
    if (std::isfinite(rv) && std::isfinite(mean) && c.lt(0, mean) && std::isfinite(sd) && c.lt(0, sd)) {
      const double k = c.pow(c.div(mean, sd), 2);
      const double theta = c.div(c.pow(sd, 2), mean);
      if (c.lt(0, c.add(1.0, c.mul(rv, theta)))) {
        const double R = c.exp(c.mul(k, c.fn(ov::pymath::MathFn::Log1p, c.mul(rv, theta))));
        thread_local ReusedFloatOutputs<1> outputs({"R"});
        if (c.finish()) return outputs({R});
      }
    }
  }
  OV_TRY(_finite("the growth rate r", {r}));
  OV_TRY(_positive("the mean and standard deviation of the generation interval", {Tg_mean, Tg_sd}));
  const PyValue two = PyValue::from_int(2);

  PyValue cv_inverse = OV_TRY(py_truediv(Tg_mean, Tg_sd));
  PyValue k = OV_TRY(py_pow_shift(cv_inverse, two));
  PyValue variance = OV_TRY(py_pow_shift(Tg_sd, two));
  PyValue theta = OV_TRY(py_truediv(variance, Tg_mean));

  PyValue rt = OV_TRY(py_mul(r, theta));
  PyValue base = OV_TRY(py_add(PyValue::from_float(1.0), rt));
  PyValue positive = OV_TRY(py_lt(PyValue::from_int(0), base));
  OV_TRY(_require(positive.as_bool(), MSG_TOO_FAST));

  PyValue rt_again = OV_TRY(py_mul(r, theta));
  PyValue log = OV_TRY(math_log1p(rt_again));
  PyValue exponent = OV_TRY(py_mul(k, log));
  // An exponent beyond ~710 overflows: an internal error, not a refusal.
  PyValue R = OV_TRY(math_exp(exponent));
  return _finish(output_dict({{"R", std::move(R)}}));
}

}  // namespace bms
