// Laminar flow of a Newtonian fluid in a rigid straight vessel: flow rate, mean velocity, wall
// shear stress and hydraulic resistance. A radius whose fourth power leaves binary64 fails in
// the power, which is an internal error and not a refusal.
#include "bms/procedures/biomechanics/poiseuille.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr double PI = 3.141592653589793;

struct VesselFlow {
  static constexpr std::array KEYS = {std::string_view("Q"), std::string_view("v_mean"), std::string_view("tau_wall"),
                                      std::string_view("R_hyd")};

  template <class A>
  static Outputs<A, 4> body(A& a, const PyValue& dP_arg, const PyValue& r_arg, const PyValue& L_arg,
                            const PyValue& mu_arg) {
    auto dP = OV_TRY(a.num(dP_arg));
    auto r = OV_TRY(a.num(r_arg));
    auto L = OV_TRY(a.num(L_arg));
    auto mu = OV_TRY(a.num(mu_arg));
    OV_TRY(a.positive("dP, r, L and mu", {dP, r, L, mu}));
    const auto pi = a.f(PI);
    const auto eight = a.f(8.0);

    auto r4 = OV_TRY(a.pow(r, 4));
    auto pi_r4 = OV_TRY(a.mul(pi, r4));
    auto num_q = OV_TRY(a.mul(pi_r4, dP));
    auto eight_mu = OV_TRY(a.mul(eight, mu));
    auto den_q = OV_TRY(a.mul(eight_mu, L));
    auto q = OV_TRY(a.div(num_q, den_q));

    auto pi_r = OV_TRY(a.mul(pi, r));
    auto area = OV_TRY(a.mul(pi_r, r));
    auto v_mean = OV_TRY(a.div(q, area));

    auto four_mu = OV_TRY(a.mul(a.f(4.0), mu));
    auto num_tau = OV_TRY(a.mul(four_mu, q));
    auto r3 = OV_TRY(a.pow(r, 3));
    auto pi_r3 = OV_TRY(a.mul(pi, r3));
    auto tau = OV_TRY(a.div(num_tau, pi_r3));

    auto eight_mu2 = OV_TRY(a.mul(eight, mu));
    auto num_r = OV_TRY(a.mul(eight_mu2, L));
    auto r4b = OV_TRY(a.pow(r, 4));
    auto pi_r4b = OV_TRY(a.mul(pi, r4b));
    auto r_hyd = OV_TRY(a.div(num_r, pi_r4b));
    return std::array{q, v_mean, tau, r_hyd};
  }
};

}  // namespace

PyResult bmed_poiseuille_vessel_flow(const PyValue& dP, const PyValue& r, const PyValue& L, const PyValue& mu) {
  return compute<VesselFlow>(dP, r, L, mu);
}

}  // namespace bms
