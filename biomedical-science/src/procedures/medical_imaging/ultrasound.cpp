// Ultrasound wavelength, interface and matching layer. Everything is real binary64 arithmetic
// through the runtime's operators; the squares of sums use the power operator and the squared
// cosine and sine enter as two products, so each output is one fixed chain of roundings.
#include "bms/procedures/medical_imaging/ultrasound.h"

#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/medical_imaging/imaging_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr double PI = 3.141592653589793;

using ov::pymath::MathFn;

// Both inputs floats that pass the positivity tests (two steps): the quotients and products of
// the general path, counted as they run (seven steps in all).
std::optional<PyValue> wavelength_fast(const PyValue& f, const PyValue& c) {
  const auto x = float_args(f, c);
  if (!x || !positive_floats(*x)) return std::nullopt;
  const auto [fv, cv] = *x;
  CountedF64 k;
  k.steps = x->size();
  const double wavelength = k.div(cv, fv);
  const double wavelength_mm = k.mul(wavelength, 1000.0);
  const double period = k.div(1.0, fv);
  const double two_pi = k.mul(2.0, PI);
  const double wave_number = k.div(two_pi, wavelength);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<4> outputs({"wavelength", "wavelength_mm", "period", "k"});
  return outputs({wavelength, wavelength_mm, period, wave_number});
}

// The same for the interface: two positivity tests and eleven operations, the square through the
// power operator as the general path takes it (an overflowing square goes the general way).
std::optional<PyValue> interface_fast(const PyValue& Z1, const PyValue& Z2) {
  const auto x = float_args(Z1, Z2);
  if (!x || !positive_floats(*x)) return std::nullopt;
  const auto [z1, z2] = *x;
  CountedF64 k;
  k.steps = x->size();
  const double difference = k.sub(z2, z1);
  const double sum21 = k.add(z2, z1);
  const double r = k.div(difference, sum21);
  const double R = k.mul(r, r);
  const double four_z1 = k.mul(4.0, z1);
  const double numerator = k.mul(four_z1, z2);
  const double sum12 = k.add(z1, z2);
  const double square = k.pow(sum12, 2);
  const double T = k.div(numerator, square);
  const double two_z2 = k.mul(2.0, z2);
  const double t_p = k.div(two_z2, sum12);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<4> outputs({"R", "T", "r_p", "t_p"});
  return outputs({R, T, r, t_p});
}

// The same for the matching layer: six positivity tests, then the general path's eighteen
// operations in its order; cos and sin of an infinite kd go the general way.
std::optional<PyValue> matching_layer_fast(const PyValue& Z1, const PyValue& Zm, const PyValue& Z2,
                                           const PyValue& d, const PyValue& c_m, const PyValue& f) {
  const auto x = float_args(Z1, Zm, Z2, d, c_m, f);
  if (!x || !positive_floats(*x)) return std::nullopt;
  const auto [z1, zm, z2, dv, cm, fv] = *x;
  CountedF64 k;
  k.steps = x->size();
  const double two_pi = k.mul(2.0, PI);
  const double omega = k.mul(two_pi, fv);
  const double wave_number = k.div(omega, cm);
  const double kd = k.mul(wave_number, dv);
  const double cos_kd = k.fn(MathFn::Cos, kd);
  const double sin_kd = k.fn(MathFn::Sin, kd);
  const double outer_sq = k.pow(k.add(z1, z2), 2);
  const double A = k.mul(k.mul(outer_sq, cos_kd), cos_kd);
  const double ratio = k.div(k.mul(z1, z2), zm);
  const double inner_sq = k.pow(k.add(zm, ratio), 2);
  const double B = k.mul(k.mul(inner_sq, sin_kd), sin_kd);
  const double numerator = k.mul(k.mul(4.0, z1), z2);
  const double T = k.div(numerator, k.add(A, B));
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"T", "kd"});
  return outputs({T, kd});
}

}  // namespace

PyResult bmed_ultrasound_wavelength(const PyValue& f, const PyValue& c) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = wavelength_fast(f, c)) return std::move(*fast);
  OV_TRY(_positive("the frequency and the speed of sound", {f, c}));
  PyValue wavelength = OV_TRY(py_truediv(c, f));
  PyValue wavelength_mm = OV_TRY(py_mul(wavelength, PyValue::from_float(1000.0)));
  PyValue period = OV_TRY(py_truediv(PyValue::from_float(1.0), f));
  // k from the wavelength already formed, not as 2 pi f / c, which can differ in the last bits.
  PyValue two_pi = OV_TRY(py_mul(PyValue::from_int(2), PyValue::from_float(PI)));
  // A wavelength that underflowed to zero fails here with ZeroDivision: an internal error.
  PyValue k = OV_TRY(py_truediv(two_pi, wavelength));
  return _finish(output_dict({{"wavelength", std::move(wavelength)},
                              {"wavelength_mm", std::move(wavelength_mm)},
                              {"period", std::move(period)},
                              {"k", std::move(k)}}));
}

PyResult bmed_ultrasound_interface(const PyValue& Z1, const PyValue& Z2) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = interface_fast(Z1, Z2)) return std::move(*fast);
  OV_TRY(_positive("the impedances Z1 and Z2", {Z1, Z2}));
  PyValue difference = OV_TRY(py_sub(Z2, Z1));
  PyValue sum21 = OV_TRY(py_add(Z2, Z1));
  PyValue r = OV_TRY(py_truediv(difference, sum21));
  PyValue R = OV_TRY(py_mul(r, r));
  // T on its own rather than 1 - R, so that a nearly total reflection keeps its digits.
  PyValue four_z1 = OV_TRY(py_mul(PyValue::from_float(4.0), Z1));
  PyValue numerator = OV_TRY(py_mul(four_z1, Z2));
  PyValue sum12 = OV_TRY(py_add(Z1, Z2));
  PyValue square = OV_TRY(py_pow_shift(sum12, PyValue::from_int(2)));
  PyValue T = OV_TRY(py_truediv(numerator, square));
  PyValue two_z2 = OV_TRY(py_mul(PyValue::from_float(2.0), Z2));
  PyValue t_p = OV_TRY(py_truediv(two_z2, sum12));
  return _finish(output_dict({{"R", std::move(R)}, {"T", std::move(T)}, {"r_p", std::move(r)}, {"t_p", std::move(t_p)}}));
}

PyResult bmed_ultrasound_matching_layer(const PyValue& Z1, const PyValue& Zm, const PyValue& Z2, const PyValue& d,
                                        const PyValue& c_m, const PyValue& f) {
  using namespace ov::py;
  using ov::pymath::math_cos;
  using ov::pymath::math_sin;
  if (std::optional<PyValue> fast = matching_layer_fast(Z1, Zm, Z2, d, c_m, f)) return std::move(*fast);
  OV_TRY(_positive("Z1, Zm, Z2, d, c_m and f", {Z1, Zm, Z2, d, c_m, f}));
  PyValue two_pi = OV_TRY(py_mul(PyValue::from_float(2.0), PyValue::from_float(PI)));
  PyValue omega = OV_TRY(py_mul(two_pi, f));
  PyValue k = OV_TRY(py_truediv(omega, c_m));
  PyValue kd = OV_TRY(py_mul(k, d));
  // An infinite kd makes cos refuse with "math domain error", as math.cos does.
  PyValue cos_kd = OV_TRY(math_cos(kd));
  PyValue sin_kd = OV_TRY(math_sin(kd));
  const PyValue two = PyValue::from_int(2);

  PyValue outer = OV_TRY(py_add(Z1, Z2));
  PyValue outer_sq = OV_TRY(py_pow_shift(outer, two));
  PyValue a1 = OV_TRY(py_mul(outer_sq, cos_kd));
  PyValue A = OV_TRY(py_mul(a1, cos_kd));

  PyValue z12 = OV_TRY(py_mul(Z1, Z2));
  PyValue ratio = OV_TRY(py_truediv(z12, Zm));
  PyValue inner = OV_TRY(py_add(Zm, ratio));
  PyValue inner_sq = OV_TRY(py_pow_shift(inner, two));
  PyValue b1 = OV_TRY(py_mul(inner_sq, sin_kd));
  PyValue B = OV_TRY(py_mul(b1, sin_kd));

  PyValue four_z1 = OV_TRY(py_mul(PyValue::from_float(4.0), Z1));
  PyValue numerator = OV_TRY(py_mul(four_z1, Z2));
  PyValue denominator = OV_TRY(py_add(A, B));
  PyValue T = OV_TRY(py_truediv(numerator, denominator));
  return _finish(output_dict({{"T", std::move(T)}, {"kd", std::move(kd)}}));
}

}  // namespace bms
