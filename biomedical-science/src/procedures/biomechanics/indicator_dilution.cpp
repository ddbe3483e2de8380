// Stewart-Hamilton cardiac output: CO = m / AUC with the area by linear trapezoids; the curve is
// taken as the user gives it (no extrapolation, no removal of recirculation).
#include "bms/procedures/biomechanics/indicator_dilution.h"

#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view CURVE_LABEL = "the indicator curve";
constexpr std::string_view MSG_NO_AREA = "the indicator curve has no area";
// mg*s/L to kg*s/m^3: 1 mg/L is 0.001 kg/m^3.
constexpr double MG_PER_L_TO_KG_PER_M3 = 0.001;

}  // namespace

PyResult bmed_indicator_dilution_cardiac_output(const PyValue& m, const PyValue& t, const PyValue& C) {
  using namespace ov::py;
  OV_TRY(_positive("the indicator mass m", {m}));
  PyValue auc = OV_TRY(_conc_time_check(t, C, CURVE_LABEL));
  // Also refuses an area that is not a number (an infinite sample can make one).
  PyValue has_area = OV_TRY(py_lt(PyValue::from_int(0), auc));
  OV_TRY(_require(has_area.as_bool(), MSG_NO_AREA));
  PyValue area_si = OV_TRY(py_mul(auc, PyValue::from_float(MG_PER_L_TO_KG_PER_M3)));
  PyValue co = OV_TRY(py_truediv(m, area_si));
  return _finish(output_dict({{"AUC", std::move(auc)}, {"CO", std::move(co)}}));
}

}  // namespace bms
