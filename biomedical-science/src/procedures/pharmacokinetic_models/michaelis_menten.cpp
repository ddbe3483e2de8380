// Michaelis-Menten elimination, V dC/dt = -Vmax C / (Km + C), in closed form: the integrated
// time, the steady state Km R0 / (Vmax - R0), and the concentration Km W(x) with W solved from
// ln x so that neither a large C0/Km nor a long time overflows an exponential.
#include "bms/procedures/pharmacokinetic_models/michaelis_menten.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/pharmacokinetic_models/lambert_w.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_ONLY_FALLS = "the target concentration must be below C0 (the concentration only falls)";
constexpr std::string_view MSG_NO_STEADY_STATE = "no steady state: the dosing rate must be below Vmax";

}  // namespace

PyResult bmed_pk_michaelis_menten_time(const PyValue& C0, const PyValue& C, const PyValue& Vmax, const PyValue& Km,
                                       const PyValue& V) {
  using namespace ov::py;
  // Floats that pass the checks: six comparisons and six operations, twelve steps.
  if (const auto x = float_args(C0, C, Vmax, Km, V)) {
    const auto [c0, cv, vmax, km, v] = *x;
    CountedF64 c;
    bool ok = true;
    for (const double p : {c0, cv, vmax, km, v}) ok = ok && std::isfinite(p) && c.lt(0, p);
    if (ok && c.lt(cv, c0)) {
      const double drop = c.sub(c0, cv);
      const double log_ratio = c.fn(ov::pymath::MathFn::Log, c.div(c0, cv));
      const double span = c.add(drop, c.mul(km, log_ratio));
      const double time = c.div(c.mul(v, span), vmax);
      thread_local ReusedFloatOutputs<1> outputs({"t"});
      if (c.finish()) return outputs({time});
    }
  }
  OV_TRY(_positive("C0, C, Vmax, Km and V", {C0, C, Vmax, Km, V}));
  PyValue falls = OV_TRY(py_lt(C, C0));
  OV_TRY(_require(falls.as_bool(), MSG_ONLY_FALLS));

  PyValue drop = OV_TRY(py_sub(C0, C));
  PyValue ratio = OV_TRY(py_truediv(C0, C));
  PyValue log_ratio = OV_TRY(ov::pymath::math_log(ratio));
  PyValue saturable = OV_TRY(py_mul(Km, log_ratio));
  PyValue span = OV_TRY(py_add(drop, saturable));
  PyValue amount = OV_TRY(py_mul(V, span));
  PyValue t = OV_TRY(py_truediv(amount, Vmax));
  return _finish(output_dict({{"t", std::move(t)}}));
}

PyResult bmed_pk_michaelis_menten_steady_state(const PyValue& R0, const PyValue& Vmax, const PyValue& Km) {
  using namespace ov::py;
  // Floats that pass the checks: four comparisons and three operations, seven steps.
  if (const auto x = float_args(R0, Vmax, Km)) {
    const auto [r0, vmax, km] = *x;
    CountedF64 c;
    bool ok = true;
    for (const double p : {r0, vmax, km}) ok = ok && std::isfinite(p) && c.lt(0, p);
    if (ok && c.lt(r0, vmax)) {
      const double c_ss = c.div(c.mul(km, r0), c.sub(vmax, r0));
      thread_local ReusedFloatOutputs<1> outputs({"C_ss"});
      if (c.finish()) return outputs({c_ss});
    }
  }
  OV_TRY(_positive("R0, Vmax and Km", {R0, Vmax, Km}));
  PyValue below = OV_TRY(py_lt(R0, Vmax));
  OV_TRY(_require(below.as_bool(), MSG_NO_STEADY_STATE));

  PyValue numerator = OV_TRY(py_mul(Km, R0));
  PyValue spare = OV_TRY(py_sub(Vmax, R0));
  PyValue c_ss = OV_TRY(py_truediv(numerator, spare));
  return _finish(output_dict({{"C_ss", std::move(c_ss)}}));
}

PyResult bmed_pk_michaelis_menten_concentration(const PyValue& C0, const PyValue& Vmax, const PyValue& Km,
                                                const PyValue& V, const PyValue& t) {
  using namespace ov::py;
  OV_TRY(_positive("C0, Vmax, Km and V", {C0, Vmax, Km, V}));
  OV_TRY(_nonnegative("the time t", {t}));

  PyValue k = OV_TRY(py_truediv(Vmax, V));
  PyValue ratio = OV_TRY(py_truediv(C0, Km));
  PyValue log_ratio = OV_TRY(ov::pymath::math_log(ratio));
  PyValue eliminated = OV_TRY(py_mul(k, t));
  PyValue excess = OV_TRY(py_sub(C0, eliminated));
  PyValue scaled = OV_TRY(py_truediv(excess, Km));
  // L is the logarithm of W's argument (C0/Km) e^((C0 - k t)/Km); the argument itself is never
  // formed. A root below the solver's reach ends with "math domain error", a refusal.
  PyValue L = OV_TRY(py_add(log_ratio, scaled));
  PyValue w = OV_TRY(_lambert_w(L));
  PyValue c = OV_TRY(py_mul(Km, w));
  return _finish(output_dict({{"C", std::move(c)}}));
}

}  // namespace bms
