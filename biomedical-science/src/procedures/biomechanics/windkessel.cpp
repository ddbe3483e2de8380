// Windkessel models: the diastolic exponential decay of the two-element model, and the input
// impedance formed from its real and imaginary parts (no complex value is involved, so the
// phase and modulus come out of atan2 and hypot of two plain floats).
#include "bms/procedures/biomechanics/windkessel.h"

#include <cmath>
#include <string_view>

#include "bms/procedures/biomechanics/float_checks.h"
#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_START_ABOVE_VENOUS = "the starting pressure must exceed the venous pressure";
constexpr std::string_view MSG_MODEL = "model is two_element or three_element";
constexpr std::string_view MSG_NEEDS_ZC = "the three-element model needs the characteristic impedance Zc";
constexpr std::string_view MSG_NO_ZC = "Zc belongs to the three-element model, not the two-element model";
constexpr double PI = 3.141592653589793;

using ov::pymath::MathFn;

}  // namespace

PyResult bmed_windkessel_diastolic_decay(const PyValue& P0, const PyValue& Pv, const PyValue& R, const PyValue& C,
                                         const PyValue& t) {
  using namespace ov::py;
  // Floats that pass the checks (six steps), then P0 - Pv, R * C, (-t) / rc, span * decay and
  // Pv + excess: eleven in all.
  if (const auto x = float_args(P0, Pv, R, C, t)) {
    const auto [p0, pv, rv, cv, tv] = *x;
    CountedF64 c;
    if (positive_f64(c, {p0, rv, cv}) && nonnegative_f64(c, {pv, tv}) && c.lt(pv, p0)) {
      const double span = c.sub(p0, pv);
      const double decay = c.exp(c.div(-tv, c.mul(rv, cv)));
      const double p = c.add(pv, c.mul(span, decay));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<1> outputs({"P"});
        return outputs({p});
      }
    }
  }
  OV_TRY(_positive("P0, R and C", {P0, R, C}));
  OV_TRY(_nonnegative("the venous pressure Pv and the time t", {Pv, t}));
  PyValue above = OV_TRY(py_lt(Pv, P0));
  OV_TRY(_require(above.as_bool(), MSG_START_ABOVE_VENOUS));

  PyValue span = OV_TRY(py_sub(P0, Pv));
  PyValue neg_t = OV_TRY(py_neg(t));
  PyValue rc = OV_TRY(py_mul(R, C));
  // An R*C that underflowed to zero fails here with ZeroDivision: an internal error, not a refusal.
  PyValue exponent = OV_TRY(py_truediv(neg_t, rc));
  PyValue decay = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue excess = OV_TRY(py_mul(span, decay));
  PyValue p = OV_TRY(py_add(Pv, excess));
  return _finish(output_dict({{"P", std::move(p)}}));
}

PyResult bmed_windkessel_input_impedance(const PyValue& model, const PyValue& R, const PyValue& C, const PyValue& f,
                                         const PyValue& Zc) {
  using namespace ov::py;
  // Floats R, C and f and a known model with its Zc (a float for three elements, None for two)
  // that pass the checks (three steps, four with Zc), then twelve more.
  if (const auto x = float_args(R, C, f); x && model.is(Tag::Str) && detail::compare_guard_open()) {
    const auto [rv, cv, fv] = *x;
    const std::string_view name = model.str();
    const bool three_element = name == "three_element";
    CountedF64 c;
    bool ok = (three_element || name == "two_element") && positive_f64(c, {rv, cv, fv});
    double z = 0.0;
    if (ok && three_element) {
      ok = Zc.is(Tag::Float) && positive_f64(c, {Zc.as_float()});
      if (ok) z = Zc.as_float();
    } else if (ok) {
      ok = Zc.is_none();
    }
    if (ok) {
      const double omega = c.mul(c.mul(2.0, PI), fv);
      const double xv = c.mul(c.mul(omega, rv), cv);
      const double d = c.add(1.0, c.pow(xv, 2));
      const double real = c.add(c.div(rv, d), z);
      const double imag = c.div(c.mul(c.mul(c.mul(-omega, rv), rv), cv), d);
      const double modulus = hypot_f64(real, imag);
      const double phase = c.fn(MathFn::Degrees, std::atan2(imag, real));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"Z_mod", "phase_deg"});
        return outputs({modulus, phase});
      }
    }
  }
  OV_TRY(_positive("R, C and f", {R, C, f}));
  const PyValue three = PyValue::new_str("three_element");
  const PyValue models = PyValue::new_tuple({PyValue::new_str("two_element"), three});
  PyValue known = OV_TRY(py_contains(models, model));
  OV_TRY(_require(known, PyValue::new_str(MSG_MODEL)));
  if (value_eq(model, three)) {
    OV_TRY(_require(!Zc.is_none(), MSG_NEEDS_ZC));
    OV_TRY(_positive("Zc", {Zc}));
  } else {
    OV_TRY(_require(Zc.is_none(), MSG_NO_ZC));
  }

  PyValue two_pi = OV_TRY(py_mul(PyValue::from_float(2.0), PyValue::from_float(PI)));
  PyValue omega = OV_TRY(py_mul(two_pi, f));
  PyValue omega_r = OV_TRY(py_mul(omega, R));
  PyValue x = OV_TRY(py_mul(omega_r, C));
  // x beyond about 1.34e154 overflows in the square: an internal error, not a refusal.
  PyValue x2 = OV_TRY(py_pow_shift(x, PyValue::from_int(2)));
  PyValue d = OV_TRY(py_add(PyValue::from_float(1.0), x2));

  PyValue a = OV_TRY(py_truediv(R, d));
  const PyValue z = value_is_true(Zc) ? Zc : PyValue::from_float(0.0);
  PyValue real = OV_TRY(py_add(a, z));

  PyValue neg_omega = OV_TRY(py_neg(omega));
  PyValue n1 = OV_TRY(py_mul(neg_omega, R));
  PyValue n2 = OV_TRY(py_mul(n1, R));
  PyValue n3 = OV_TRY(py_mul(n2, C));
  PyValue imag = OV_TRY(py_truediv(n3, d));

  PyValue modulus = OV_TRY(ov::pymath::math_hypot(real, imag));
  PyValue angle = OV_TRY(ov::pymath::math_atan2(imag, real));
  PyValue phase = OV_TRY(ov::pymath::math_degrees(angle));
  return _finish(output_dict({{"Z_mod", std::move(modulus)}, {"phase_deg", std::move(phase)}}));
}

}  // namespace bms
