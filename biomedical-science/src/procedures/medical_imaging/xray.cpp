// X-ray attenuation through layers: the Beer-Lambert exponent summed exactly over the layers, so
// the transmitted fraction does not depend on the order in which the layers are listed.
#include "bms/procedures/medical_imaging/xray.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LAYERS = "give one mass attenuation coefficient, density and thickness per layer";
constexpr std::string_view MSG_COEFFICIENTS = "attenuation coefficients and densities must be positive";
constexpr std::string_view MSG_THICKNESS = "thicknesses cannot be negative";

struct XrayAttenuation {
  static constexpr std::array KEYS = {std::string_view("T"), std::string_view("I")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& I0_arg, const PyValue& mu_rho_arg, const PyValue& rho_arg,
                            const PyValue& x_arg) {
    auto I0 = OV_TRY(a.num(I0_arg));
    OV_TRY(a.positive("I0", {I0}));
    auto mu_rho = OV_TRY(a.list(mu_rho_arg));
    auto rho = OV_TRY(a.list(rho_arg));
    auto x = OV_TRY(a.list(x_arg));
    // 1 <= len(mu_rho) == len(rho) == len(x), each test made only when the ones before it hold.
    auto n = OV_TRY(a.len(mu_rho));
    bool sized = OV_TRY(a.le(a.i(1), n));
    if (sized) {
      auto n_rho = OV_TRY(a.len(rho));
      sized = a.eq(n_rho, n);
    }
    if (sized) {
      auto n_x = OV_TRY(a.len(x));
      sized = a.eq(n_x, n);
    }
    OV_TRY(a.require(sized, MSG_LAYERS));

    const auto zero = a.i(0);
    // mu_rho + rho: the coefficients of every layer, then their densities.
    const auto coefficients = OV_TRY(a.join(mu_rho, rho));
    const auto coefficient_items = OV_TRY(a.items(coefficients));
    for (size_t i = 0; i < coefficient_items.size(); ++i) {
      const bool ok = OV_TRY(a.lt(zero, coefficient_items[i]));
      OV_TRY(a.require(ok, MSG_COEFFICIENTS));
    }
    const auto thicknesses = OV_TRY(a.items(x));
    for (size_t i = 0; i < thicknesses.size(); ++i) {
      const bool ok = OV_TRY(a.le(zero, thicknesses[i]));
      OV_TRY(a.require(ok, MSG_THICKNESS));
    }

    // Layer i: its coefficient at i and its density at layers + i of the joined list.
    const size_t layers = thicknesses.size();
    typename A::Sum terms;
    terms.reserve(layers);
    for (size_t i = 0; i < layers; ++i) {
      auto mass = OV_TRY(a.mul(coefficient_items[i], coefficient_items[layers + i]));
      auto term = OV_TRY(a.mul(mass, thicknesses[i]));
      terms.add(term);
    }
    auto total = OV_TRY(a.fsum(terms));
    auto exponent = OV_TRY(a.neg(total));
    auto T = OV_TRY(a.fn(MathFn::Exp, exponent));
    auto I = OV_TRY(a.mul(I0, T));
    return std::array{T, I};
  }
};

}  // namespace

PyResult bmed_xray_attenuation_layers(const PyValue& I0, const PyValue& mu_rho, const PyValue& rho, const PyValue& x) {
  return compute<XrayAttenuation>(I0, mu_rho, rho, x);
}

}  // namespace bms
