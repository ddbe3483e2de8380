// The Hodgkin-Huxley rate functions. alpha_n and alpha_m are 0/0 at -55 and -40 mV in their
// textbook form; written through g(u) they are exact there and lose no precision nearby.
#include "bms/procedures/neuron_models/hh_rates.h"

#include "bms/procedures/neuron_models/neuron_constants.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_truediv;

// factor * exp((-(v + shift)) / scale)
PyResult scaled_exp(const PyValue& v, double factor, double shift, double scale) {
  PyValue s = OV_TRY(py_add(v, float_value(shift)));
  PyValue n = OV_TRY(py_neg(s));
  PyValue x = OV_TRY(py_truediv(n, float_value(scale)));
  PyValue e = OV_TRY(ov::pymath::math_exp(x));
  return py_mul(float_value(factor), e);
}

// factor * g((v + shift) / scale)
PyResult scaled_g(const PyValue& v, double factor, double shift, double scale) {
  PyValue s = OV_TRY(py_add(v, float_value(shift)));
  PyValue u = OV_TRY(py_truediv(s, float_value(scale)));
  PyValue g = OV_TRY(_ghk_g(u));
  return py_mul(float_value(factor), g);
}

// The two forms above on binary64 numbers.
double scaled_exp_f64(double v, double factor, double shift, double scale, CountedF64& c) {
  return c.mul(factor, c.exp(c.div(-c.add(v, shift), scale)));
}
double scaled_g_f64(double v, double factor, double shift, double scale, CountedF64& c) {
  return c.mul(factor, ghk_g_f64(c.div(c.add(v, shift), scale), c));
}
double beta_h_f64(double v, CountedF64& c) {
  return c.div(1.0, c.add(1.0, c.exp(c.div(-c.add(v, 35.0), 10.0))));
}

// A potential above which no rate fails: the first failure, the Overflow of beta_h's
// exponential, comes below -7132 mV.
constexpr double SAFE_RATES_MV = -1000.0;

}  // namespace

HhRatesF64 hh_rates_f64(double v, CountedF64& c) {
  HhRatesF64 r;
  r.alpha_n = scaled_g_f64(v, 0.1, 55.0, 10.0, c);
  r.beta_n = scaled_exp_f64(v, 0.125, 65.0, 80.0, c);
  r.alpha_m = scaled_g_f64(v, 1.0, 40.0, 10.0, c);
  r.beta_m = scaled_exp_f64(v, 4.0, 65.0, 18.0, c);
  r.alpha_h = scaled_exp_f64(v, 0.07, 65.0, 20.0, c);
  r.beta_h = beta_h_f64(v, c);
  return r;
}

std::pair<double, double> hh_n_rates_f64(double v, CountedF64& c) {
  if (!(v >= SAFE_RATES_MV)) {
    const HhRatesF64 r = hh_rates_f64(v, c);
    return {r.alpha_n, r.beta_n};
  }
  const double alpha_n = scaled_g_f64(v, 0.1, 55.0, 10.0, c);
  const double beta_n = scaled_exp_f64(v, 0.125, 65.0, 80.0, c);
  // alpha_m: the sum, the quotient u, g's division unless u is zero, and the product; beta_m and
  // alpha_h: three steps each; beta_h: four.
  const bool m_singular = (v + 40.0) / 10.0 == 0.0;
  c.steps += (m_singular ? 3 : 4) + 3 + 3 + 4;
  return {alpha_n, beta_n};
}

ov::py::Result<HhRates> hh_rate_values(const PyValue& v) {
  PyValue alpha_n = OV_TRY(scaled_g(v, 0.1, 55.0, 10.0));
  PyValue beta_n = OV_TRY(scaled_exp(v, 0.125, 65.0, 80.0));
  PyValue alpha_m = OV_TRY(scaled_g(v, 1.0, 40.0, 10.0));
  PyValue beta_m = OV_TRY(scaled_exp(v, 4.0, 65.0, 18.0));
  PyValue alpha_h = OV_TRY(scaled_exp(v, 0.07, 65.0, 20.0));
  PyValue s = OV_TRY(py_add(v, float_value(35.0)));
  PyValue n = OV_TRY(py_neg(s));
  PyValue x = OV_TRY(py_truediv(n, float_value(10.0)));
  PyValue e = OV_TRY(ov::pymath::math_exp(x));
  PyValue d = OV_TRY(py_add(float_value(1.0), e));
  PyValue beta_h = OV_TRY(py_truediv(float_value(1.0), d));
  // The n pair is computed first but listed last.
  return HhRates{std::move(alpha_m), std::move(beta_m), std::move(alpha_h),
                 std::move(beta_h),  std::move(alpha_n), std::move(beta_n)};
}

PyResult _hh_rates(const PyValue& v) {
  HhRates r = OV_TRY(hh_rate_values(v));
  return PyValue::new_tuple({PyValue::new_tuple({std::move(r.alpha_m), std::move(r.beta_m)}),
                             PyValue::new_tuple({std::move(r.alpha_h), std::move(r.beta_h)}),
                             PyValue::new_tuple({std::move(r.alpha_n), std::move(r.beta_n)})});
}

PyResult hh_gate_steady(const PyValue& pair) {
  std::vector<PyValue> ab = OV_TRY(unpack_exact(pair, 2));
  return hh_gate_steady(ab[0], ab[1]);
}

PyResult hh_gate_steady(const PyValue& alpha, const PyValue& beta) {
  PyValue sum = OV_TRY(py_add(alpha, beta));
  return py_truediv(alpha, sum);
}

}  // namespace bms
