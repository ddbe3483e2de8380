// Laminar flow of a Newtonian fluid in a rigid straight vessel: flow rate, mean velocity, wall
// shear stress and hydraulic resistance. A radius whose fourth power leaves binary64 fails in
// the power, which is an internal error and not a refusal.
#include "bms/procedures/biomechanics/poiseuille.h"

#include <optional>

#include "bms/procedures/biomechanics/float_checks.h"
#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

// The flow on binary64 numbers that passed the checks: the nineteen operations below in the
// general path's order. r ** 4 and 8.0 * mu are formed twice there, the same operations on the
// same numbers, so the second of each is the first's bits and one more step.
std::optional<PyValue> flow_f64(double dP, double r, double L, double mu, CountedF64& c) {
  constexpr double pi = 3.141592653589793;
  const double r4 = c.pow(r, 4);
  const double eight_mu = c.mul(8.0, mu);
  const double q = c.div(c.mul(c.mul(pi, r4), dP), c.mul(eight_mu, L));
  const double v_mean = c.div(q, c.mul(c.mul(pi, r), r));
  const double tau = c.div(c.mul(c.mul(4.0, mu), q), c.mul(pi, c.pow(r, 3)));
  c.steps += 2;  // 8.0 * mu and r ** 4 again
  const double r_hyd = c.div(c.mul(eight_mu, L), c.mul(pi, r4));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<4> outputs({"Q", "v_mean", "tau_wall", "R_hyd"});
  return outputs({q, v_mean, tau, r_hyd});
}

}  // namespace

PyResult bmed_poiseuille_vessel_flow(const PyValue& dP, const PyValue& r, const PyValue& L, const PyValue& mu) {
  using namespace ov::py;
  if (const auto x = float_args(dP, r, L, mu)) {
    const auto [dv, rv, lv, mv] = *x;
    CountedF64 c;
    if (positive_f64(c, {dv, rv, lv, mv})) {
      if (std::optional<PyValue> fast = flow_f64(dv, rv, lv, mv, c)) return std::move(*fast);
    }
  }
  OV_TRY(_positive("dP, r, L and mu", {dP, r, L, mu}));
  const PyValue pi = PyValue::from_float(3.141592653589793);
  const PyValue eight = PyValue::from_float(8.0);
  const PyValue four = PyValue::from_int(4);
  const PyValue three = PyValue::from_int(3);

  PyValue r4 = OV_TRY(py_pow_shift(r, four));
  PyValue pi_r4 = OV_TRY(py_mul(pi, r4));
  PyValue num_q = OV_TRY(py_mul(pi_r4, dP));
  PyValue eight_mu = OV_TRY(py_mul(eight, mu));
  PyValue den_q = OV_TRY(py_mul(eight_mu, L));
  PyValue q = OV_TRY(py_truediv(num_q, den_q));

  PyValue pi_r = OV_TRY(py_mul(pi, r));
  PyValue area = OV_TRY(py_mul(pi_r, r));
  PyValue v_mean = OV_TRY(py_truediv(q, area));

  PyValue four_mu = OV_TRY(py_mul(PyValue::from_float(4.0), mu));
  PyValue num_tau = OV_TRY(py_mul(four_mu, q));
  PyValue r3 = OV_TRY(py_pow_shift(r, three));
  PyValue pi_r3 = OV_TRY(py_mul(pi, r3));
  PyValue tau = OV_TRY(py_truediv(num_tau, pi_r3));

  PyValue eight_mu2 = OV_TRY(py_mul(eight, mu));
  PyValue num_r = OV_TRY(py_mul(eight_mu2, L));
  PyValue r4b = OV_TRY(py_pow_shift(r, four));
  PyValue pi_r4b = OV_TRY(py_mul(pi, r4b));
  PyValue r_hyd = OV_TRY(py_truediv(num_r, pi_r4b));

  return _finish(output_dict({{"Q", std::move(q)}, {"v_mean", std::move(v_mean)}, {"tau_wall", std::move(tau)},
                              {"R_hyd", std::move(r_hyd)}}));
}

}  // namespace bms
