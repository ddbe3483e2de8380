// Hounsfield units HU = 1000 (mu - mu_water)/(mu_water - mu_air) and mu/mu_water; air must
// attenuate less than water so that the scale has a positive span.
#include "bms/procedures/medical_imaging/hounsfield.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_AIR = "the air coefficient must lie in [0, mu_water)";

struct Hounsfield {
  static constexpr std::array KEYS = {std::string_view("HU"), std::string_view("mu_rel")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& mu_arg, const PyValue& mu_water_arg, const PyValue& mu_air_arg) {
    auto mu = OV_TRY(a.num(mu_arg));
    auto mu_water = OV_TRY(a.num(mu_water_arg));
    auto mu_air = OV_TRY(a.num(mu_air_arg));
    OV_TRY(a.positive("the attenuation coefficients", {mu, mu_water}));
    // 0 <= mu_air < mu_water; a NaN or infinite mu_air fails one of the two comparisons.
    bool air_ok = OV_TRY(a.le(a.i(0), mu_air));
    if (air_ok) air_ok = OV_TRY(a.lt(mu_air, mu_water));
    OV_TRY(a.require(air_ok, MSG_AIR));

    auto excess = OV_TRY(a.sub(mu, mu_water));
    auto scaled = OV_TRY(a.mul(a.f(1000.0), excess));
    auto span = OV_TRY(a.sub(mu_water, mu_air));
    auto hu = OV_TRY(a.div(scaled, span));
    auto mu_rel = OV_TRY(a.div(mu, mu_water));
    return std::array{hu, mu_rel};
  }
};

}  // namespace

PyResult bmed_hounsfield_units(const PyValue& mu, const PyValue& mu_water, const PyValue& mu_air) {
  return compute<Hounsfield>(mu, mu_water, mu_air);
}

}  // namespace bms
