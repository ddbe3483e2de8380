// Bioavailability F = (AUC_oral/D_oral)/(AUC_iv/D_iv) with linear-trapezoid areas to the last
// sample of each profile; the doses cancel as a ratio, so their unit does not matter.
#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/profiles_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_AREA = "the IV profile has no area";

// The procedure for float doses and lists of finite floats: the same checks, areas and
// quotients, tallied and counted at once. Nothing when a check fails (the general path words the
// refusal), a divisor is zero or the budget does not hold the steps.
std::optional<PyValue> bioavailability_f64(const PyValue& D_iv, const PyValue& t_iv, const PyValue& C_iv,
                                           const PyValue& D_oral, const PyValue& t_oral, const PyValue& C_oral) {
  const std::optional<std::array<double, 2>> doses = float_args(D_iv, D_oral);
  if (!doses || !ov::py::detail::compare_guard_open()) return std::nullopt;
  const auto [d_iv, d_oral] = *doses;
  CountedF64 c;
  if (!std::isfinite(d_iv) || !c.lt(0.0, d_iv) || !std::isfinite(d_oral) || !c.lt(0.0, d_oral)) return std::nullopt;
  FiniteFloats ti, ci, to, co;
  if (!ti.read(t_iv) || !ci.read(C_iv) || !to.read(t_oral) || !co.read(C_oral)) return std::nullopt;
  const std::optional<double> auc_iv = conc_time_area_f64(ti.items(), ci.items(), c);
  if (!auc_iv) return std::nullopt;
  const std::optional<double> auc_oral = conc_time_area_f64(to.items(), co.items(), c);
  if (!auc_oral || !c.lt(0.0, *auc_iv)) return std::nullopt;
  const double oral_per_dose = c.div(*auc_oral, d_oral);
  const double iv_per_dose = c.div(*auc_iv, d_iv);
  const double f = c.div(oral_per_dose, iv_per_dose);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"AUC_iv", "AUC_oral", "F"});
  return outputs({*auc_iv, *auc_oral, f});
}

}  // namespace

PyResult bmed_pk_bioavailability_from_profiles(const PyValue& D_iv, const PyValue& t_iv, const PyValue& C_iv,
                                               const PyValue& D_oral, const PyValue& t_oral, const PyValue& C_oral) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = bioavailability_f64(D_iv, t_iv, C_iv, D_oral, t_oral, C_oral))
    return std::move(*fast);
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
