// The short infusion: the rising curve (R0/CL)(1 - exp(-k t)) while it runs, then the decay from
// its end value. The end of the infusion belongs to the rising branch, which repeats the end
// value's operations exactly, so C equals C_end at t = T_inf.
#include "bms/procedures/pharmacokinetic_models/short_infusion.h"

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

}  // namespace

PyResult bmed_pk_short_infusion(const PyValue& R0, const PyValue& T_inf, const PyValue& CL, const PyValue& V,
                                const PyValue& t) {
  using namespace ov::py;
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
