// SEIR growth rate as the larger root of the characteristic quadratic. For R0 >= 1 the root is
// taken in the quotient form p / (2 (s + q)), which has no cancellation and is exactly 0 at
// R0 = 1; below 1 the difference (q - s) / 2 loses nothing, as q < s there.
#include "bms/procedures/epidemic_models/seir_growth_rate.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

struct SeirGrowthRate {
  static constexpr std::array KEYS = {std::string_view("r")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& R0_arg, const PyValue& sigma_arg, const PyValue& gamma_arg) {
    auto R0 = OV_TRY(a.num(R0_arg));
    auto sigma = OV_TRY(a.num(sigma_arg));
    auto gamma = OV_TRY(a.num(gamma_arg));
    OV_TRY(a.positive("R0, sigma and gamma", {R0, sigma, gamma}));
    const auto two = a.f(2.0);

    auto s = OV_TRY(a.add(sigma, gamma));
    auto four_sigma = OV_TRY(a.mul(a.f(4.0), sigma));
    auto four_sg = OV_TRY(a.mul(four_sigma, gamma));
    auto excess = OV_TRY(a.sub(R0, a.f(1.0)));
    auto p = OV_TRY(a.mul(four_sg, excess));
    auto s2 = OV_TRY(a.mul(s, s));
    // (sigma - gamma)^2 + 4 sigma gamma R0 > 0 for positive inputs: the root needs no guard.
    auto D = OV_TRY(a.add(s2, p));
    auto q = OV_TRY(a.fn(MathFn::Sqrt, D));

    const bool growing = OV_TRY(a.le(a.i(0), p));
    if (growing) {
      auto sq = OV_TRY(a.add(s, q));
      auto den = OV_TRY(a.mul(two, sq));
      auto r = OV_TRY(a.div(p, den));
      return std::array{r};
    }
    auto diff = OV_TRY(a.sub(q, s));
    auto r = OV_TRY(a.div(diff, two));
    return std::array{r};
  }
};

}  // namespace

PyResult bmed_epi_seir_growth_rate(const PyValue& R0, const PyValue& sigma, const PyValue& gamma) {
  return compute<SeirGrowthRate>(R0, sigma, gamma);
}

}  // namespace bms
