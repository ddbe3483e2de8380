// Bioavailability F = (AUC_oral/D_oral)/(AUC_iv/D_iv) with linear-trapezoid areas to the last
// sample of each profile; the doses cancel as a ratio, so their unit does not matter.
#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_AREA = "the IV profile has no area";

struct Bioavailability {
  static constexpr std::array KEYS = {std::string_view("AUC_iv"), std::string_view("AUC_oral"), std::string_view("F")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& D_iv_arg, const PyValue& t_iv_arg, const PyValue& C_iv_arg,
                            const PyValue& D_oral_arg, const PyValue& t_oral_arg, const PyValue& C_oral_arg) {
    auto D_iv = OV_TRY(a.num(D_iv_arg));
    auto D_oral = OV_TRY(a.num(D_oral_arg));
    // The doses are validated before any profile is read, so a bad dose is reported first.
    OV_TRY(a.positive("the doses", {D_iv, D_oral}));
    auto t_iv = OV_TRY(a.list(t_iv_arg));
    auto C_iv = OV_TRY(a.list(C_iv_arg));
    auto t_oral = OV_TRY(a.list(t_oral_arg));
    auto C_oral = OV_TRY(a.list(C_oral_arg));
    // Each call yields that profile's area. The label names the profile in any refusal.
    auto auc_iv = OV_TRY(conc_time_check(a, t_iv, C_iv, "IV profile"));
    auto auc_oral = OV_TRY(conc_time_check(a, t_oral, C_oral, "oral profile"));
    const bool has_area = OV_TRY(a.lt(a.i(0), auc_iv));
    OV_TRY(a.require(has_area, MSG_NO_AREA));

    // Example: AUC_oral 40 with D_oral 2 gives 20, AUC_iv 50 with D_iv 1 gives 50, so F is 0.4.
    auto oral_per_dose = OV_TRY(a.div(auc_oral, D_oral));
    auto iv_per_dose = OV_TRY(a.div(auc_iv, D_iv));
    auto f = OV_TRY(a.div(oral_per_dose, iv_per_dose));
    return std::array{auc_iv, auc_oral, f};
  }
};

}  // namespace

PyResult bmed_pk_bioavailability_from_profiles(const PyValue& D_iv, const PyValue& t_iv, const PyValue& C_iv,
                                               const PyValue& D_oral, const PyValue& t_oral, const PyValue& C_oral) {
  return compute<Bioavailability>(D_iv, t_iv, C_iv, D_oral, t_oral, C_oral);
}

}  // namespace bms
