// Effect-site concentration in the Bateman form with ke0 as the "absorption" constant. The
// effect-site peak is where its curve meets the plasma curve, so the peak value is the plasma
// concentration at the peak time.
#include "bms/procedures/pharmacokinetic_models/effect_site.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/bateman.h"

namespace bms {

namespace {

struct EffectSiteConcentration {
  static constexpr std::array KEYS = {std::string_view("Ce"), std::string_view("t_peak"), std::string_view("Ce_peak")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& D_arg, const PyValue& V_arg, const PyValue& k_arg,
                            const PyValue& ke0_arg, const PyValue& t_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto k = OV_TRY(a.num(k_arg));
    auto ke0 = OV_TRY(a.num(ke0_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("the dose D and the volume V", {D, V}));
    OV_TRY(bateman_check(a, ke0, k));
    OV_TRY(a.nonnegative("the time t", {t}));

    auto C0 = OV_TRY(a.div(D, V));
    const auto Ce = OV_TRY(bateman_curve(a, C0, ke0, k, t)).second;
    // Rate constants some 300 orders apart underflow the ratio: log refuses with "math domain error".
    auto t_peak = OV_TRY(bateman_peak_time(a, ke0, k));

    auto C0_again = OV_TRY(a.div(D, V));
    auto e_peak = OV_TRY(decay(a, k, t_peak));
    auto Ce_peak = OV_TRY(a.mul(C0_again, e_peak));
    return std::array{Ce, t_peak, Ce_peak};
  }
};

}  // namespace

PyResult bmed_pk_effect_site_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& ke0,
                                           const PyValue& t) {
  return compute<EffectSiteConcentration>(D, V, k, ke0, t);
}

}  // namespace bms
