// The forearm lever: the moments about the elbow give the muscle force, the balance of forces
// the joint reaction's components and magnitude.
#include "bms/procedures/biomechanics/elbow_lever.h"

#include <cmath>

#include "bms/procedures/biomechanics/float_checks.h"
#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_LOAD = "there is no load";
constexpr std::string_view MSG_ANGLE = "the muscle angle must lie between 0 and 180 degrees";
constexpr double PI = 3.141592653589793;

using ov::pymath::MathFn;

}  // namespace

PyResult bmed_elbow_lever_muscle_force(const PyValue& W, const PyValue& d_load, const PyValue& W_arm,
                                       const PyValue& d_arm, const PyValue& d_muscle, const PyValue& theta) {
  using namespace ov::py;
  // Floats that pass the checks (nine steps: five signs, the load and its sign, two of theta),
  // then eleven more; a zero lever arm is the general path's ZeroDivision.
  if (const auto x = float_args(W, d_load, W_arm, d_arm, d_muscle, theta)) {
    const auto [w, dl, wa, da, dm, th] = *x;
    CountedF64 c;
    if (nonnegative_f64(c, {w, wa}) && positive_f64(c, {dl, da, dm}) && c.lt(0, c.add(w, wa)) && c.lt(0, th) &&
        c.lt(th, PI)) {
      const double sin_t = c.fn(MathFn::Sin, th);
      const double cos_t = c.fn(MathFn::Cos, th);
      const double moment = c.add(c.mul(w, dl), c.mul(wa, da));
      const double force = c.div(moment, c.mul(dm, sin_t));
      double r_x = c.mul(force, cos_t);
      const double r_y = c.sub(c.add(w, wa), c.mul(force, sin_t));
      if (c.le(std::fabs(r_x), c.mul(1e-12, force))) r_x = 0.0;
      const double r = hypot_f64(r_x, r_y);
      if (c.finish()) {
        thread_local ReusedFloatOutputs<4> outputs({"F_muscle", "R_x", "R_y", "R"});
        return outputs({force, r_x, r_y, r});
      }
    }
  }
  OV_TRY(_nonnegative("the weights W and W_arm", {W, W_arm}));
  OV_TRY(_positive("the distances d_load, d_arm and d_muscle", {d_load, d_arm, d_muscle}));
  const PyValue zero = PyValue::from_int(0);
  PyValue load = OV_TRY(py_add(W, W_arm));
  PyValue loaded = OV_TRY(py_lt(zero, load));
  OV_TRY(_require(loaded.as_bool(), MSG_NO_LOAD));
  PyValue above = OV_TRY(py_lt(zero, theta));
  bool in_range = above.as_bool();
  if (in_range) {
    PyValue below = OV_TRY(py_lt(theta, PyValue::from_float(PI)));
    in_range = below.as_bool();
  }
  OV_TRY(_require(in_range, MSG_ANGLE));

  PyValue sin_t = OV_TRY(ov::pymath::math_sin(theta));
  PyValue cos_t = OV_TRY(ov::pymath::math_cos(theta));
  PyValue moment_load = OV_TRY(py_mul(W, d_load));
  PyValue moment_arm = OV_TRY(py_mul(W_arm, d_arm));
  PyValue moment = OV_TRY(py_add(moment_load, moment_arm));
  PyValue lever = OV_TRY(py_mul(d_muscle, sin_t));
  PyValue force = OV_TRY(py_truediv(moment, lever));
  PyValue r_x = OV_TRY(py_mul(force, cos_t));
  PyValue weights = OV_TRY(py_add(W, W_arm));
  PyValue pull = OV_TRY(py_mul(force, sin_t));
  PyValue r_y = OV_TRY(py_sub(weights, pull));
  // cos(pi/2) is 6e-17, not 0: a reaction component that small against the force is noise.
  PyValue abs_x = OV_TRY(py_abs(r_x));
  PyValue floor = OV_TRY(py_mul(PyValue::from_float(1e-12), force));
  PyValue negligible = OV_TRY(py_le(abs_x, floor));
  if (negligible.as_bool()) r_x = PyValue::from_float(0.0);
  PyValue r = OV_TRY(ov::pymath::math_hypot(r_x, r_y));
  return _finish(output_dict({{"F_muscle", std::move(force)}, {"R_x", std::move(r_x)}, {"R_y", std::move(r_y)},
                              {"R", std::move(r)}}));
}

}  // namespace bms
