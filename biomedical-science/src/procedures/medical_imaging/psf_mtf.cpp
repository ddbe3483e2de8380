// Gaussian point-spread function: MTF(f) = exp(-2 pi^2 sigma^2 f^2) with sigma = FWHM/(2 sqrt(2 ln 2)),
// and the frequency f50 = sqrt(ln 2 / 2)/(pi sigma) where the transfer falls to one half.
#include "bms/procedures/medical_imaging/psf_mtf.h"

#include <cmath>
#include <optional>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/medical_imaging/imaging_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double FWHM_PER_SIGMA = 2.3548200450309493;

// Both inputs floats, the FWHM finite and above zero and f finite and not below zero (a step
// each): the general path's ten operations in its order.
std::optional<PyValue> psf_mtf_fast(const PyValue& fwhm, const PyValue& f) {
  const auto x = float_args(fwhm, f);
  if (!x) return std::nullopt;
  const auto [w, fv] = *x;
  if (!(std::isfinite(w) && 0 < w && std::isfinite(fv) && 0 <= fv)) return std::nullopt;
  CountedF64 k;
  k.steps = 2;
  const double sigma = k.div(w, FWHM_PER_SIGMA);
  // pi ** 2 as the power operator gives it, formed once; its step is counted every time.
  static const double pi_squared = CountedF64().pow(PI, 2);
  ++k.steps;
  double e = k.mul(-2.0, pi_squared);
  e = k.mul(e, sigma);
  e = k.mul(e, sigma);
  e = k.mul(e, fv);
  e = k.mul(e, fv);
  const double mtf = k.exp(e);
  const double root = k.sqrt(k.div(LN2, 2.0));
  const double f50 = k.div(root, k.mul(PI, sigma));
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"MTF", "f50"});
  return outputs({mtf, f50});
}

}  // namespace

// 2 sqrt(2 ln 2), correctly rounded.
PyResult fwhm_per_sigma_init() { return PyValue::from_float(FWHM_PER_SIGMA); }
PyResult fwhm_per_sigma_get() { return module_constant<&fwhm_per_sigma_init>(); }

PyResult bmed_gaussian_psf_mtf(const PyValue& fwhm, const PyValue& f) {
  if (std::optional<PyValue> fast = psf_mtf_fast(fwhm, f)) return std::move(*fast);
  OV_TRY(_positive("the FWHM", {fwhm}));
  OV_TRY(_nonnegative("the spatial frequency f", {f}));
  const PyValue pi = PyValue::from_float(PI);
  PyValue ratio = OV_TRY(fwhm_per_sigma_get());
  PyValue sigma = OV_TRY(ov::py::py_truediv(fwhm, ratio));

  // -2 pi^2 sigma sigma f f, one factor at a time from the left: no squares of sigma or f.
  PyValue minus_two = OV_TRY(ov::py::py_neg(PyValue::from_float(2.0)));
  PyValue pi2 = OV_TRY(py_pow_shift(pi, PyValue::from_int(2)));
  PyValue e = OV_TRY(ov::py::py_mul(minus_two, pi2));
  e = OV_TRY(ov::py::py_mul(e, sigma));
  e = OV_TRY(ov::py::py_mul(e, sigma));
  e = OV_TRY(ov::py::py_mul(e, f));
  e = OV_TRY(ov::py::py_mul(e, f));
  PyValue mtf = OV_TRY(ov::pymath::math_exp(e));

  PyValue ln2 = OV_TRY(ln2_get());
  PyValue half_ln2 = OV_TRY(ov::py::py_truediv(ln2, PyValue::from_float(2.0)));
  PyValue root = OV_TRY(ov::pymath::math_sqrt(half_ln2));
  PyValue pi_sigma = OV_TRY(ov::py::py_mul(pi, sigma));
  PyValue f50 = OV_TRY(ov::py::py_truediv(root, pi_sigma));
  return _finish(output_dict({{"MTF", std::move(mtf)}, {"f50", std::move(f50)}}));
}

}  // namespace bms
