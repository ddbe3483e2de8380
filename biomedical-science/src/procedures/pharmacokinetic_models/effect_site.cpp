// Effect-site concentration in the Bateman form with ke0 as the "absorption" constant. The
// effect-site peak is where its curve meets the plasma curve, so the peak value is the plasma
// concentration at the peak time.
#include "bms/procedures/pharmacokinetic_models/effect_site.h"

#include "bms/procedures/pharmacokinetic_models/bateman.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

}  // namespace

PyResult bmed_pk_effect_site_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& ke0,
                                           const PyValue& t) {
  using namespace ov::py;
  OV_TRY(_positive("the dose D and the volume V", {D, V}));
  OV_TRY(_bateman_check(ke0, k));
  OV_TRY(_nonnegative("the time t", {t}));

  PyValue C0 = OV_TRY(py_truediv(D, V));
  PyValue scaled = OV_TRY(py_mul(C0, ke0));
  PyValue d = OV_TRY(py_sub(ke0, k));
  PyValue q = OV_TRY(py_truediv(scaled, d));
  PyValue e_k = OV_TRY(decay(k, t));
  PyValue e_ke0 = OV_TRY(decay(ke0, t));
  PyValue gap = OV_TRY(py_sub(e_k, e_ke0));
  PyValue Ce = OV_TRY(py_mul(q, gap));

  PyValue r = OV_TRY(py_truediv(ke0, k));
  // Rate constants some 300 orders apart underflow the ratio: log refuses with "math domain error".
  PyValue L = OV_TRY(ov::pymath::math_log(r));
  PyValue d2 = OV_TRY(py_sub(ke0, k));
  PyValue t_peak = OV_TRY(py_truediv(L, d2));

  PyValue C0_again = OV_TRY(py_truediv(D, V));
  PyValue e_peak = OV_TRY(decay(k, t_peak));
  PyValue Ce_peak = OV_TRY(py_mul(C0_again, e_peak));
  return _finish(output_dict({{"Ce", std::move(Ce)}, {"t_peak", std::move(t_peak)}, {"Ce_peak", std::move(Ce_peak)}}));
}

}  // namespace bms
