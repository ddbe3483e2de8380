// SIS prevalence by the closed-form logistic solution. The beta == gamma case has its own limit
// form, since the general one divides by beta - gamma.
#include "bms/procedures/epidemic_models/sis_prevalence.h"

#include <array>
#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_epi_sis_prevalence(const PyValue& beta, const PyValue& gamma, const PyValue& i0, const PyValue& t) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_expm1;
  // Floats that pass the checks: thirteen steps when beta equals gamma, seventeen otherwise.
  if (const auto x = float_args(beta, gamma, i0, t)) {
    const auto [b, g, i0v, tv] = *x;
    CountedF64 c;
    if (std::isfinite(b) && c.lt(0, b) && std::isfinite(g) && c.lt(0, g) && std::isfinite(i0v) && c.lt(0, i0v) &&
        c.le(i0v, 1) && std::isfinite(tv) && c.le(0, tv)) {
      const double r = c.sub(b, g);
      double i;
      if (r == 0) {
        i = c.div(i0v, c.add(1.0, c.mul(c.mul(b, i0v), tv)));
      } else {
        const double num = c.mul(i0v, c.exp(c.mul(r, tv)));
        const double ib = c.mul(i0v, b);
        const double ibe = c.mul(ib, c.fn(ov::pymath::MathFn::Expm1, c.mul(r, tv)));
        i = c.div(num, c.add(1.0, c.div(ibe, r)));
      }
      const double i_star = c.max2(0.0, c.sub(1.0, c.div(g, b)));
      thread_local ReusedFloatOutputs<2> outputs({"i", "i_star"});
      if (c.finish()) return outputs({i, i_star});
    }
  }
  OV_TRY(_positive("beta and gamma", {beta, gamma}));
  OV_TRY(_fraction("i0", i0, true, false));
  OV_TRY(_nonnegative("the time t", {t}));

  const PyValue one = PyValue::from_float(1.0);
  PyValue r = OV_TRY(py_sub(beta, gamma));
  PyValue i;
  if (value_eq(r, PyValue::from_int(0))) {
    PyValue bi = OV_TRY(py_mul(beta, i0));
    PyValue bit = OV_TRY(py_mul(bi, t));
    PyValue den = OV_TRY(py_add(one, bit));
    i = OV_TRY(py_truediv(i0, den));
  } else {
    // exp and expm1 overflow (an internal error, not a refusal) once (beta - gamma) t passes ~710.
    PyValue rt = OV_TRY(py_mul(r, t));
    PyValue growth = OV_TRY(math_exp(rt));
    PyValue num = OV_TRY(py_mul(i0, growth));
    PyValue ib = OV_TRY(py_mul(i0, beta));
    PyValue rt2 = OV_TRY(py_mul(r, t));
    PyValue em1 = OV_TRY(math_expm1(rt2));
    PyValue ibe = OV_TRY(py_mul(ib, em1));
    PyValue q = OV_TRY(py_truediv(ibe, r));
    PyValue den = OV_TRY(py_add(one, q));
    i = OV_TRY(py_truediv(num, den));
  }

  PyValue ratio = OV_TRY(py_truediv(gamma, beta));
  PyValue level = OV_TRY(py_sub(one, ratio));
  const std::array<PyValue, 2> pair = {PyValue::from_float(0.0), std::move(level)};
  PyValue i_star = OV_TRY(py_min_max(pair, true));
  return _finish(output_dict({{"i", std::move(i)}, {"i_star", std::move(i_star)}}));
}

}  // namespace bms
