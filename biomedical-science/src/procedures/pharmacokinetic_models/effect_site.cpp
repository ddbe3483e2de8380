// Effect-site concentration in the Bateman form with ke0 as the "absorption" constant. The
// effect-site peak is where its curve meets the plasma curve, so the peak value is the plasma
// concentration at the peak time.
#include "bms/procedures/pharmacokinetic_models/effect_site.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/pharmacokinetic_models/bateman.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyResult bmed_pk_effect_site_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& ke0,
                                           const PyValue& t) {
  using namespace ov::py;
  if (const auto x = float_args(D, V, k, ke0, t)) {
    const auto [d, v, kv, ke, tv] = *x;
    CountedF64 c;
    if (std::ranges::all_of(*x, [](double u) { return std::isfinite(u); }) && c.lt(0.0, d) && c.lt(0.0, v) &&
        bateman_f64(c, ke, kv) && c.le(0.0, tv)) {
      const double q = c.div(c.mul(c.div(d, v), ke), c.sub(ke, kv));
      const double e_k = c.exp(c.mul(-kv, tv));
      const double e_ke0 = c.exp(c.mul(-ke, tv));
      const double Ce = c.mul(q, c.sub(e_k, e_ke0));
      const double t_peak = c.div(c.log(c.div(ke, kv)), c.sub(ke, kv));
      const double Ce_peak = c.mul(c.div(d, v), c.exp(c.mul(-kv, t_peak)));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<3> outputs({"Ce", "t_peak", "Ce_peak"});
        return outputs({Ce, t_peak, Ce_peak});
      }
    }
  }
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
