// The short infusion: the rising curve (R0/CL)(1 - exp(-k t)) while it runs, then the decay from
// its end value. The end of the infusion belongs to the rising branch, which repeats the end
// value's operations exactly, so C equals C_end at t = T_inf.
#include "bms/procedures/pharmacokinetic_models/short_infusion.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

// plateau (1 - exp(-k t)) with the bracket taken as -expm1((-k) t).
PyResult rising(const PyValue& plateau, const PyValue& k, const PyValue& t) {
  using namespace ov::py;
  PyValue neg_k = OV_TRY(py_neg(k));
  PyValue x = OV_TRY(py_mul(neg_k, t));
  PyValue em1 = OV_TRY(ov::pymath::math_expm1(x));
  PyValue reached = OV_TRY(py_neg(em1));
  return py_mul(plateau, reached);
}

// rising() on floats.
double rising_f64(CountedF64& c, double plateau, double k, double t) {
  return c.mul(plateau, -c.fn(ov::pymath::MathFn::Expm1, c.mul(-k, t)));
}

}  // namespace

PyResult bmed_pk_short_infusion(const PyValue& R0, const PyValue& T_inf, const PyValue& CL, const PyValue& V,
                                const PyValue& t) {
  using namespace ov::py;
  // Floats that pass the checks: thirteen steps on either branch.
  if (const auto x = float_args(R0, T_inf, CL, V, t)) {
    const auto [r0, t_inf, cl, v, tv] = *x;
    CountedF64 c;
    bool ok = true;
    for (const double p : {r0, t_inf, cl, v}) ok = ok && std::isfinite(p) && c.lt(0, p);
    if (ok && std::isfinite(tv) && c.le(0, tv)) {
      const double k = c.div(cl, v);
      const double c_end = rising_f64(c, c.div(r0, cl), k, t_inf);
      // The rising branch forms R0 / CL afresh, as the general path does.
      const double conc = c.le(tv, t_inf) ? rising_f64(c, c.div(r0, cl), k, tv)
                                          : c.mul(c_end, c.exp(c.mul(-k, c.sub(tv, t_inf))));
      thread_local ReusedFloatOutputs<2> outputs({"C", "C_end"});
      if (c.finish()) return outputs({conc, c_end});
    }
  }
  OV_TRY(_positive("the infusion rate R0, the duration T_inf, the clearance CL and the volume V", {R0, T_inf, CL, V}));
  OV_TRY(_nonnegative("the time t", {t}));
  PyValue k = OV_TRY(py_truediv(CL, V));
  PyValue plateau = OV_TRY(py_truediv(R0, CL));
  PyValue C_end = OV_TRY(rising(plateau, k, T_inf));

  PyValue running = OV_TRY(py_le(t, T_inf));
  PyValue C;
  if (running.as_bool()) {
    PyValue plateau2 = OV_TRY(py_truediv(R0, CL));
    C = OV_TRY(rising(plateau2, k, t));
  } else {
    PyValue m = OV_TRY(py_neg(k));
    PyValue u = OV_TRY(py_sub(t, T_inf));
    PyValue x = OV_TRY(py_mul(m, u));
    PyValue e = OV_TRY(ov::pymath::math_exp(x));
    C = OV_TRY(py_mul(C_end, e));
  }
  return _finish(output_dict({{"C", std::move(C)}, {"C_end", std::move(C_end)}}));
}

}  // namespace bms
