// Hounsfield units HU = 1000 (mu - mu_water)/(mu_water - mu_air) and mu/mu_water; air must
// attenuate less than water so that the scale has a positive span.
#include "bms/procedures/medical_imaging/hounsfield.h"

#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_AIR = "the air coefficient must lie in [0, mu_water)";

}  // namespace

PyResult bmed_hounsfield_units(const PyValue& mu, const PyValue& mu_water, const PyValue& mu_air) {
  OV_TRY(_positive("the attenuation coefficients", {mu, mu_water}));
  // 0 <= mu_air < mu_water; a NaN or infinite mu_air fails one of the two comparisons.
  bool air_ok = OV_TRY(ov::py::py_le(PyValue::from_int(0), mu_air)).as_bool();
  if (air_ok) air_ok = OV_TRY(ov::py::py_lt(mu_air, mu_water)).as_bool();
  OV_TRY(_require(air_ok, MSG_AIR));

  PyValue excess = OV_TRY(ov::py::py_sub(mu, mu_water));
  PyValue scaled = OV_TRY(ov::py::py_mul(PyValue::from_float(1000.0), excess));
  PyValue span = OV_TRY(ov::py::py_sub(mu_water, mu_air));
  PyValue hu = OV_TRY(ov::py::py_truediv(scaled, span));
  PyValue mu_rel = OV_TRY(ov::py::py_truediv(mu, mu_water));
  return _finish(output_dict({{"HU", std::move(hu)}, {"mu_rel", std::move(mu_rel)}}));
}

}  // namespace bms
