// Larmor frequency f = (gamma/2 pi) B: protons unless another nucleus's |gamma/2 pi| of at most
// 100 MHz/T is given; the sign of the ratio does not change the frequency.
#include "bms/procedures/medical_imaging/larmor.h"

#include <cmath>
#include <optional>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/medical_imaging/imaging_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_GAMMA = "the reduced gyromagnetic ratio must be given in MHz/T (|gamma/2 pi| <= 100)";
constexpr double PI = 3.141592653589793;
constexpr double GAMMA_BAR_PROTON = 42.577478461;

// B a float that passes its positivity test (one step) and the ratio absent or a finite float
// with 0 < |g| <= 100 (two steps): the general path's five operations in its order.
std::optional<PyValue> larmor_fast(const PyValue& B, const PyValue& gamma_bar) {
  using ov::py::Tag;
  if (!t_fast_paths || !B.is(Tag::Float)) return std::nullopt;
  double g = GAMMA_BAR_PROTON;
  if (!gamma_bar.is_none()) {
    if (!gamma_bar.is(Tag::Float)) return std::nullopt;
    g = gamma_bar.as_float();
  }
  const double b = B.as_float();
  const double magnitude = std::fabs(g);
  if (!(std::isfinite(b) && 0 < b && std::isfinite(g))) return std::nullopt;
  CountedF64 k;
  k.steps = 1;
  if (!k.lt(0.0, magnitude) || !k.le(magnitude, 100.0)) return std::nullopt;
  const double f = k.mul(k.mul(magnitude, 1000000.0), b);
  const double f_mhz = k.div(f, 1000000.0);
  const double omega = k.mul(k.mul(2.0, PI), f);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"f", "f_MHz", "omega"});
  return outputs({f, f_mhz, omega});
}

}  // namespace

// CODATA 2022.
PyResult gamma_bar_proton_init() { return PyValue::from_float(GAMMA_BAR_PROTON); }
PyResult gamma_bar_proton_get() { return module_constant<&gamma_bar_proton_init>(); }

PyResult bmed_larmor_frequency(const PyValue& B, const PyValue& gamma_bar) {
  if (std::optional<PyValue> fast = larmor_fast(B, gamma_bar)) return std::move(*fast);
  OV_TRY(_positive("the magnetic field", {B}));
  PyValue g = gamma_bar;
  if (g.is_none()) g = OV_TRY(gamma_bar_proton_get());

  // 0 < |g| <= 100, each comparison made only when the one before it held.
  bool in_range = OV_TRY(_real_number(g));
  PyValue magnitude;
  if (in_range) {
    magnitude = OV_TRY(ov::py::py_abs(g));
    in_range = OV_TRY(ov::py::py_lt(PyValue::from_int(0), magnitude)).as_bool();
    if (in_range) in_range = OV_TRY(ov::py::py_le(magnitude, PyValue::from_int(100))).as_bool();
  }
  OV_TRY(_require(in_range, MSG_GAMMA));

  PyValue hz_per_tesla = OV_TRY(ov::py::py_mul(magnitude, PyValue::from_float(1000000.0)));
  PyValue f = OV_TRY(ov::py::py_mul(hz_per_tesla, B));
  PyValue f_mhz = OV_TRY(ov::py::py_truediv(f, PyValue::from_float(1000000.0)));
  PyValue two_pi = OV_TRY(ov::py::py_mul(PyValue::from_int(2), PyValue::from_float(PI)));
  PyValue omega = OV_TRY(ov::py::py_mul(two_pi, f));
  return _finish(output_dict({{"f", std::move(f)}, {"f_MHz", std::move(f_mhz)}, {"omega", std::move(omega)}}));
}

}  // namespace bms
