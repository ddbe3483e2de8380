// SEIR growth rate as the larger root of the characteristic quadratic. For R0 >= 1 the root is
// taken in the quotient form p / (2 (s + q)), which has no cancellation and is exactly 0 at
// R0 = 1; below 1 the difference (q - s) / 2 loses nothing, as q < s there.
#include "bms/procedures/epidemic_models/seir_growth_rate.h"

#include <cmath>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_epi_seir_growth_rate(const PyValue& R0, const PyValue& sigma, const PyValue& gamma) {
  using namespace ov::py;
  // Floats that pass the checks: fourteen steps when R0 >= 1, thirteen below.
  if (const auto x = float_args(R0, sigma, gamma)) {
    const auto [r0, sg, g] = *x;
    CountedF64 c;
    if (std::isfinite(r0) && c.lt(0, r0) && std::isfinite(sg) && c.lt(0, sg) && std::isfinite(g) && c.lt(0, g)) {
      const double s = c.add(sg, g);
      const double p = c.mul(c.mul(c.mul(4.0, sg), g), c.sub(r0, 1.0));
      const double q = c.fn(ov::pymath::MathFn::Sqrt, c.add(c.mul(s, s), p));
      const double r = c.le(0, p) ? c.div(p, c.mul(2.0, c.add(s, q))) : c.div(c.sub(q, s), 2.0);
      thread_local ReusedFloatOutputs<1> outputs({"r"});
      if (c.finish()) return outputs({r});
    }
  }
  OV_TRY(_positive("R0, sigma and gamma", {R0, sigma, gamma}));
  const PyValue two = PyValue::from_float(2.0);

  PyValue s = OV_TRY(py_add(sigma, gamma));
  PyValue four_sigma = OV_TRY(py_mul(PyValue::from_float(4.0), sigma));
  PyValue four_sg = OV_TRY(py_mul(four_sigma, gamma));
  PyValue excess = OV_TRY(py_sub(R0, PyValue::from_float(1.0)));
  PyValue p = OV_TRY(py_mul(four_sg, excess));
  PyValue s2 = OV_TRY(py_mul(s, s));
  // (sigma - gamma)^2 + 4 sigma gamma R0 > 0 for positive inputs: the root needs no guard.
  PyValue D = OV_TRY(py_add(s2, p));
  PyValue q = OV_TRY(ov::pymath::math_sqrt(D));

  PyValue r;
  PyValue growing = OV_TRY(py_le(PyValue::from_int(0), p));
  if (growing.as_bool()) {
    PyValue sq = OV_TRY(py_add(s, q));
    PyValue den = OV_TRY(py_mul(two, sq));
    r = OV_TRY(py_truediv(p, den));
  } else {
    PyValue diff = OV_TRY(py_sub(q, s));
    r = OV_TRY(py_truediv(diff, two));
  }
  return _finish(output_dict({{"r", std::move(r)}}));
}

}  // namespace bms
