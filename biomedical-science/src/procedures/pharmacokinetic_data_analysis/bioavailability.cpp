// Bioavailability F = (AUC_oral/D_oral)/(AUC_iv/D_iv) with linear-trapezoid areas to the last
// sample of each profile; the doses cancel as a ratio, so their unit does not matter.
#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"

#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_AREA = "the IV profile has no area";

}  // namespace

PyResult bmed_pk_bioavailability_from_profiles(const PyValue& D_iv, const PyValue& t_iv, const PyValue& C_iv,
                                               const PyValue& D_oral, const PyValue& t_oral, const PyValue& C_oral) {
  using namespace ov::py;
  OV_TRY(_positive("the doses", {D_iv, D_oral}));
  PyValue auc_iv = OV_TRY(_conc_time_check(t_iv, C_iv, "IV profile"));
  PyValue auc_oral = OV_TRY(_conc_time_check(t_oral, C_oral, "oral profile"));
  PyValue has_area = OV_TRY(py_lt(PyValue::from_int(0), auc_iv));
  OV_TRY(_require(has_area, PyValue::new_str(MSG_NO_AREA)));

  PyValue oral_per_dose = OV_TRY(py_truediv(auc_oral, D_oral));
  PyValue iv_per_dose = OV_TRY(py_truediv(auc_iv, D_iv));
  PyValue f = OV_TRY(py_truediv(oral_per_dose, iv_per_dose));
  return _finish(output_dict({{"AUC_iv", std::move(auc_iv)}, {"AUC_oral", std::move(auc_oral)}, {"F", std::move(f)}}));
}

}  // namespace bms
