// The difference-of-exponentials postsynaptic potential. Equal time constants make that form
// 0/0, so they are refused within a relative tolerance of 1e-6 instead of being special-cased.
#include "bms/procedures/neuron_models/psp.h"

#include <utility>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_sub;
using ov::py::py_truediv;

constexpr std::string_view MSG_ZERO_CURRENT = "the synaptic current amplitude I0 must not be zero";
constexpr std::string_view MSG_EQUAL_TAUS = "tau_s equals tau_m: the difference-of-exponentials form does not apply";
constexpr double RELATIVE_TAU_GAP = 1e-06;

struct PspCurveFn {
  PyValue amplitude;
  PyValue tau_s;
  PyValue tau_m;

  PyResult operator()(std::span<const PyValue> args) const {
    const PyValue x = args.empty() ? PyValue::none() : args[0];
    PyValue e1 = OV_TRY(decay_over(x, tau_s));
    PyValue e2 = OV_TRY(decay_over(x, tau_m));
    PyValue diff = OV_TRY(py_sub(e1, e2));
    return py_mul(amplitude, diff);
  }
};

}  // namespace

PyValue make_psp_curve_fn(PyValue amplitude, PyValue tau_s, PyValue tau_m) {
  return PyValue::new_function(PspCurveFn{std::move(amplitude), std::move(tau_s), std::move(tau_m)});
}

PyResult bmed_postsynaptic_potential(const PyValue& tau_m, const PyValue& tau_s, const PyValue& R_m,
                                     const PyValue& I0, const PyValue& t) {
  OV_TRY(_positive("tau_m, tau_s and R_m", {tau_m, tau_s, R_m}));
  OV_TRY(_finite("I0", {I0}));
  OV_TRY(_require(!ov::py::value_eq(I0, PyValue::from_int(0)), MSG_ZERO_CURRENT));
  OV_TRY(_nonnegative("the time t", {t}));

  PyValue d = OV_TRY(py_sub(tau_s, tau_m));
  const PyValue taus[] = {tau_s, tau_m};
  PyValue larger = OV_TRY(ov::py::py_min_max(taus, true));
  PyValue tolerance = OV_TRY(py_mul(PyValue::from_float(RELATIVE_TAU_GAP), larger));
  PyValue gap = OV_TRY(ov::py::py_abs(d));
  PyValue distinct = OV_TRY(ov::py::py_lt(tolerance, gap));
  OV_TRY(_require(distinct, PyValue::new_str(MSG_EQUAL_TAUS)));

  PyValue charge = OV_TRY(py_mul(R_m, I0));
  PyValue scaled = OV_TRY(py_mul(charge, tau_s));
  PyValue denom = OV_TRY(py_sub(tau_s, tau_m));
  PyValue amplitude = OV_TRY(py_truediv(scaled, denom));
  const PyValue curve = make_psp_curve_fn(std::move(amplitude), tau_s, tau_m);

  PyValue taus_product = OV_TRY(py_mul(tau_m, tau_s));
  PyValue ratio = OV_TRY(py_truediv(tau_s, tau_m));
  PyValue log_ratio = OV_TRY(ov::pymath::math_log(ratio));
  PyValue numer = OV_TRY(py_mul(taus_product, log_ratio));
  PyValue denom_again = OV_TRY(py_sub(tau_s, tau_m));
  PyValue t_peak = OV_TRY(py_truediv(numer, denom_again));

  PyValue v_t = OV_TRY(call1(curve, t));
  PyValue v_peak = OV_TRY(call1(curve, t_peak));
  return _finish(output_dict({{"V_t", std::move(v_t)}, {"t_peak", std::move(t_peak)}, {"V_peak", std::move(v_peak)}}));
}

}  // namespace bms
