// Larmor frequency f = (gamma/2 pi) B: protons unless another nucleus's |gamma/2 pi| of at most
// 100 MHz/T is given; the sign of the ratio does not change the frequency.
#include "bms/procedures/medical_imaging/larmor.h"

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_GAMMA = "the reduced gyromagnetic ratio must be given in MHz/T (|gamma/2 pi| <= 100)";
constexpr double PI = 3.141592653589793;

}  // namespace

// CODATA 2022.
PyResult gamma_bar_proton_init() { return PyValue::from_float(42.577478461); }
PyResult gamma_bar_proton_get() { return module_constant<&gamma_bar_proton_init>(); }

PyResult bmed_larmor_frequency(const PyValue& B, const PyValue& gamma_bar) {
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
