// Hounsfield units HU = 1000 (mu - mu_water)/(mu_water - mu_air) and mu/mu_water; air must
// attenuate less than water so that the scale has a positive span.
#include "bms/procedures/medical_imaging/hounsfield.h"

#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_AIR = "the air coefficient must lie in [0, mu_water)";

// Every input a float that passes the checks: the two positivity tests, the two comparisons of
// mu_air, the two differences, the product, the two quotients: nine steps.
constexpr uint64_t FAST_STEPS = 9;

}  // namespace

PyResult bmed_hounsfield_units(const PyValue& mu, const PyValue& mu_water, const PyValue& mu_air) {
  using ov::py::Tag;
  if (mu.is(Tag::Float) && mu_water.is(Tag::Float) && mu_air.is(Tag::Float)) {
    const double m = mu.as_float(), w = mu_water.as_float(), a = mu_air.as_float();
    if (std::isfinite(m) && std::isfinite(w) && 0 < m && 0 < w && 0 <= a && a < w) {
      const double span = w - a;
      if (span != 0.0 && take_work_steps(FAST_STEPS)) {
        const double excess = m - w;
        const double scaled = 1000.0 * excess;
        thread_local ReusedFloatOutputs<2> outputs({"HU", "mu_rel"});
        return outputs({scaled / span, m / w});
      }
    }
  }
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
