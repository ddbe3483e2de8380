// The short infusion: the rising curve (R0/CL)(1 - exp(-k t)) while it runs, then the decay from
// its end value. The end of the infusion belongs to the rising branch, which repeats the end
// value's operations exactly, so C equals C_end at t = T_inf.
#include "bms/procedures/pharmacokinetic_models/short_infusion.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/exponents.h"

namespace bms {

namespace {

struct ShortInfusion {
  static constexpr std::array KEYS = {std::string_view("C"), std::string_view("C_end")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& R0_arg, const PyValue& T_inf_arg, const PyValue& CL_arg,
                            const PyValue& V_arg, const PyValue& t_arg) {
    auto R0 = OV_TRY(a.num(R0_arg));
    auto T_inf = OV_TRY(a.num(T_inf_arg));
    auto CL = OV_TRY(a.num(CL_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(
        a.positive("the infusion rate R0, the duration T_inf, the clearance CL and the volume V", {R0, T_inf, CL, V}));
    OV_TRY(a.nonnegative("the time t", {t}));
    auto k = OV_TRY(a.div(CL, V));
    auto plateau = OV_TRY(a.div(R0, CL));
    auto end_reached = OV_TRY(rise(a, k, T_inf));
    auto C_end = OV_TRY(a.mul(plateau, end_reached));

    const bool running = OV_TRY(a.le(t, T_inf));
    auto C = a.f(0.0);
    if (running) {
      // R0 / CL formed afresh, as the rising curve's own expression writes it.
      auto plateau2 = OV_TRY(a.div(R0, CL));
      auto reached = OV_TRY(rise(a, k, t));
      C = OV_TRY(a.mul(plateau2, reached));
    } else {
      auto m = OV_TRY(a.neg(k));
      auto u = OV_TRY(a.sub(t, T_inf));
      auto x = OV_TRY(a.mul(m, u));
      auto e = OV_TRY(a.fn(MathFn::Exp, x));
      C = OV_TRY(a.mul(C_end, e));
    }
    return std::array{C, C_end};
  }
};

}  // namespace

PyResult bmed_pk_short_infusion(const PyValue& R0, const PyValue& T_inf, const PyValue& CL, const PyValue& V,
                                const PyValue& t) {
  return compute<ShortInfusion>(R0, T_inf, CL, V, t);
}

}  // namespace bms
