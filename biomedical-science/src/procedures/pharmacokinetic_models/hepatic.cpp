// Hepatic clearance: the well-stirred model CL_H = Q fu CL_int / (Q + fu CL_int) and the
// parallel-tube model E = 1 - exp(-fu CL_int / Q), both with E = CL_H / Q.
#include "bms/procedures/pharmacokinetic_models/hepatic.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

// The checks of _hepatic_check on floats, with their four comparisons tallied: Q and CL_int finite
// and positive, 0 < fu <= 1.
bool hepatic_ok(CountedF64& c, double q, double fu, double cl_int) {
  return std::isfinite(q) && c.lt(0, q) && std::isfinite(cl_int) && c.lt(0, cl_int) && std::isfinite(fu) &&
         c.lt(0, fu) && c.le(fu, 1);
}

}  // namespace

PyResult _hepatic_check(const PyValue& Q, const PyValue& fu, const PyValue& CL_int) {
  OV_TRY(_positive("the blood flow Q and the intrinsic clearance CL_int", {Q, CL_int}));
  OV_TRY(_fraction("the unbound fraction fu", fu, true, false));
  return PyValue::none();
}

PyResult bmed_pk_hepatic_clearance_well_stirred(const PyValue& Q, const PyValue& fu, const PyValue& CL_int) {
  using namespace ov::py;
  // Floats that pass the checks: four comparisons and six operations, ten steps.
  if (const auto x = float_args(Q, fu, CL_int)) {
    const auto [q, f, cl] = *x;
    CountedF64 c;
    if (hepatic_ok(c, q, f, cl)) {
      const double numerator = c.mul(c.mul(q, f), cl);
      const double denominator = c.add(q, c.mul(f, cl));
      const double cl_h = c.div(numerator, denominator);
      const double e = c.div(cl_h, q);
      thread_local ReusedFloatOutputs<2> outputs({"CL_H", "E"});
      if (c.finish()) return outputs({cl_h, e});
    }
  }
  OV_TRY(_hepatic_check(Q, fu, CL_int));
  PyValue q_fu = OV_TRY(py_mul(Q, fu));
  PyValue numerator = OV_TRY(py_mul(q_fu, CL_int));
  PyValue unbound = OV_TRY(py_mul(fu, CL_int));
  PyValue denominator = OV_TRY(py_add(Q, unbound));
  PyValue cl_h = OV_TRY(py_truediv(numerator, denominator));
  PyValue e = OV_TRY(py_truediv(cl_h, Q));
  return _finish(output_dict({{"CL_H", std::move(cl_h)}, {"E", std::move(e)}}));
}

PyResult bmed_pk_hepatic_clearance_parallel_tube(const PyValue& Q, const PyValue& fu, const PyValue& CL_int) {
  using namespace ov::py;
  // Floats that pass the checks: four comparisons and three operations, seven steps.
  if (const auto x = float_args(Q, fu, CL_int)) {
    const auto [q, f, cl] = *x;
    CountedF64 c;
    if (hepatic_ok(c, q, f, cl)) {
      const double exponent = c.div(c.mul(-f, cl), q);
      const double e = -c.fn(ov::pymath::MathFn::Expm1, exponent);
      const double cl_h = c.mul(q, e);
      thread_local ReusedFloatOutputs<2> outputs({"CL_H", "E"});
      if (c.finish()) return outputs({cl_h, e});
    }
  }
  OV_TRY(_hepatic_check(Q, fu, CL_int));
  PyValue neg_fu = OV_TRY(py_neg(fu));
  PyValue rate = OV_TRY(py_mul(neg_fu, CL_int));
  PyValue exponent = OV_TRY(py_truediv(rate, Q));
  // expm1 keeps E accurate for a drug the liver barely extracts.
  PyValue loss = OV_TRY(ov::pymath::math_expm1(exponent));
  PyValue e = OV_TRY(py_neg(loss));
  PyValue cl_h = OV_TRY(py_mul(Q, e));
  return _finish(output_dict({{"CL_H", std::move(cl_h)}, {"E", std::move(e)}}));
}

}  // namespace bms
