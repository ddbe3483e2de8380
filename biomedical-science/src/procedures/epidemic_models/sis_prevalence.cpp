// SIS prevalence by the closed-form logistic solution. The beta == gamma case has its own limit
// form, since the general one divides by beta - gamma.
#include "bms/procedures/epidemic_models/sis_prevalence.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

struct SisPrevalence {
  static constexpr std::array KEYS = {std::string_view("i"), std::string_view("i_star")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& beta_arg, const PyValue& gamma_arg, const PyValue& i0_arg,
                            const PyValue& t_arg) {
    auto beta = OV_TRY(a.num(beta_arg));
    auto gamma = OV_TRY(a.num(gamma_arg));
    auto i0 = OV_TRY(a.num(i0_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("beta and gamma", {beta, gamma}));
    OV_TRY(a.fraction("i0", i0, true, false));
    OV_TRY(a.nonnegative("the time t", {t}));

    const auto one = a.f(1.0);
    auto r = OV_TRY(a.sub(beta, gamma));
    auto i = a.f(0.0);
    if (a.eq(r, a.i(0))) {
      auto bi = OV_TRY(a.mul(beta, i0));
      auto bit = OV_TRY(a.mul(bi, t));
      auto den = OV_TRY(a.add(one, bit));
      i = OV_TRY(a.div(i0, den));
    } else {
      // exp and expm1 overflow (an internal error, not a refusal) once (beta - gamma) t passes ~710.
      auto rt = OV_TRY(a.mul(r, t));
      auto growth = OV_TRY(a.fn(MathFn::Exp, rt));
      auto num = OV_TRY(a.mul(i0, growth));
      auto ib = OV_TRY(a.mul(i0, beta));
      auto rt2 = OV_TRY(a.mul(r, t));
      auto em1 = OV_TRY(a.fn(MathFn::Expm1, rt2));
      auto ibe = OV_TRY(a.mul(ib, em1));
      auto q = OV_TRY(a.div(ibe, r));
      auto den = OV_TRY(a.add(one, q));
      i = OV_TRY(a.div(num, den));
    }

    auto ratio = OV_TRY(a.div(gamma, beta));
    auto level = OV_TRY(a.sub(one, ratio));
    auto i_star = OV_TRY(a.max(a.f(0.0), level));
    return std::array{i, i_star};
  }
};

}  // namespace

PyResult bmed_epi_sis_prevalence(const PyValue& beta, const PyValue& gamma, const PyValue& i0, const PyValue& t) {
  return compute<SisPrevalence>(beta, gamma, i0, t);
}

}  // namespace bms
