// Laminar flow of a Newtonian fluid in a rigid straight vessel: flow rate, mean velocity, wall
// shear stress and hydraulic resistance. A radius whose fourth power leaves binary64 fails in
// the power, which is an internal error and not a refusal.
#include "bms/procedures/biomechanics/poiseuille.h"

#include "ov/py/ops.h"

namespace bms {

PyResult bmed_poiseuille_vessel_flow(const PyValue& dP, const PyValue& r, const PyValue& L, const PyValue& mu) {
  using namespace ov::py;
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
