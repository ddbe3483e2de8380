// Stewart-Hamilton cardiac output: CO = m / AUC with the area by linear trapezoids; the curve is
// taken as the user gives it (no extrapolation, no removal of recirculation).
#include "bms/procedures/biomechanics/indicator_dilution.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view CURVE_LABEL = "the indicator curve";
constexpr std::string_view MSG_NO_AREA = "the indicator curve has no area";
// mg*s/L to kg*s/m^3: 1 mg/L is 0.001 kg/m^3.
constexpr double MG_PER_L_TO_KG_PER_M3 = 0.001;

struct CardiacOutput {
  static constexpr std::array KEYS = {std::string_view("AUC"), std::string_view("CO")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& m_arg, const PyValue& t_arg, const PyValue& C_arg) {
    auto m = OV_TRY(a.num(m_arg));
    OV_TRY(a.positive("the indicator mass m", {m}));
    auto t = OV_TRY(a.list(t_arg));
    auto C = OV_TRY(a.list(C_arg));
    auto auc = OV_TRY(conc_time_check(a, t, C, CURVE_LABEL));
    // Also refuses an area that is not a number (an infinite sample can make one).
    const bool has_area = OV_TRY(a.lt(a.i(0), auc));
    OV_TRY(a.require(has_area, MSG_NO_AREA));
    auto area_si = OV_TRY(a.mul(auc, a.f(MG_PER_L_TO_KG_PER_M3)));
    auto co = OV_TRY(a.div(m, area_si));
    return std::array{auc, co};
  }
};

}  // namespace

PyResult bmed_indicator_dilution_cardiac_output(const PyValue& m, const PyValue& t, const PyValue& C) {
  return compute<CardiacOutput>(m, t, C);
}

}  // namespace bms
