// Windkessel models: the diastolic exponential decay of the two-element model, and the input
// impedance formed from its real and imaginary parts (no complex value is involved, so the
// phase and modulus come out of atan2 and hypot of two plain floats).
#include "bms/procedures/biomechanics/windkessel.h"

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

}  // namespace

PyResult bmed_windkessel_diastolic_decay(const PyValue& P0, const PyValue& Pv, const PyValue& R, const PyValue& C,
                                         const PyValue& t) {
  using namespace ov::py;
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
