// Reproduction number from a growth rate: 1 / M(-r) for the gamma distribution's moment
// generating function M, computed as exp(k log1p(r theta)) so that small r theta keep their digits.
#include "bms/procedures/epidemic_models/r_from_growth_rate.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_TOO_FAST =
    "the decline is too fast for this generation interval (1 + r sd^2/mean must be positive)";

struct RFromGrowthRate {
  static constexpr std::array KEYS = {std::string_view("R")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& r_arg, const PyValue& mean_arg, const PyValue& sd_arg) {
    auto r = OV_TRY(a.num(r_arg));
    auto Tg_mean = OV_TRY(a.num(mean_arg));
    auto Tg_sd = OV_TRY(a.num(sd_arg));
    OV_TRY(a.finite("the growth rate r", {r}));
    OV_TRY(a.positive("the mean and standard deviation of the generation interval", {Tg_mean, Tg_sd}));

    auto cv_inverse = OV_TRY(a.div(Tg_mean, Tg_sd));
    auto k = OV_TRY(a.pow(cv_inverse, 2));
    auto variance = OV_TRY(a.pow(Tg_sd, 2));
    auto theta = OV_TRY(a.div(variance, Tg_mean));

    auto rt = OV_TRY(a.mul(r, theta));
    auto base = OV_TRY(a.add(a.f(1.0), rt));
    const bool positive = OV_TRY(a.lt(a.i(0), base));
    OV_TRY(a.require(positive, MSG_TOO_FAST));

    auto rt_again = OV_TRY(a.mul(r, theta));
    auto log = OV_TRY(a.fn(MathFn::Log1p, rt_again));
    auto exponent = OV_TRY(a.mul(k, log));
    // An exponent beyond ~710 overflows: an internal error, not a refusal.
    auto R = OV_TRY(a.fn(MathFn::Exp, exponent));
    return std::array{R};
  }
};

}  // namespace

PyResult bmed_epi_r_from_growth_rate(const PyValue& r, const PyValue& Tg_mean, const PyValue& Tg_sd) {
  return compute<RFromGrowthRate>(r, Tg_mean, Tg_sd);
}

}  // namespace bms
