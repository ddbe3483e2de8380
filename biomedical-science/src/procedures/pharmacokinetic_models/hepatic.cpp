// Hepatic clearance: the well-stirred model CL_H = Q fu CL_int / (Q + fu CL_int) and the
// parallel-tube model E = 1 - exp(-fu CL_int / Q), both with E = CL_H / Q.
#include "bms/procedures/pharmacokinetic_models/hepatic.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// Shared by both liver models and by _hepatic_check. Its result type is that of the fu check, and
// the positivity check on Q and CL_int runs first, so a refusal for those two is reported ahead of
// any refusal for fu.
template <class A, class N>
auto hepatic_check(A& a, const N& Q, const N& fu, const N& CL_int) -> decltype(a.fraction("", fu, true, false)) {
  OV_TRY(a.positive("the blood flow Q and the intrinsic clearance CL_int", {Q, CL_int}));
  return a.fraction("the unbound fraction fu", fu, true, false);
}

// CL_H = Q fu CL_int / (Q + fu CL_int). Example: Q = 1, fu = 0.5, CL_int = 2 give numerator 1,
// denominator 2, CL_H = 0.5 and E = 0.5.
struct WellStirred {
  static constexpr std::array KEYS = {std::string_view("CL_H"), std::string_view("E")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& Q_arg, const PyValue& fu_arg, const PyValue& CL_int_arg) {
    auto Q = OV_TRY(a.num(Q_arg));
    auto fu = OV_TRY(a.num(fu_arg));
    auto CL_int = OV_TRY(a.num(CL_int_arg));
    OV_TRY(hepatic_check(a, Q, fu, CL_int));
    auto q_fu = OV_TRY(a.mul(Q, fu));
    auto numerator = OV_TRY(a.mul(q_fu, CL_int));
    auto unbound = OV_TRY(a.mul(fu, CL_int));
    auto denominator = OV_TRY(a.add(Q, unbound));
    auto cl_h = OV_TRY(a.div(numerator, denominator));
    // E is taken as CL_H / Q rather than from its own formula, so the two outputs agree through E
    // = CL_H / Q.
    auto e = OV_TRY(a.div(cl_h, Q));
    return std::array{cl_h, e};
  }
};

// E = 1 - exp(-fu CL_int / Q), then CL_H = Q E. Example: Q = 1, fu = 0.5, CL_int = 2 give exponent
// -1, E ≈ 0.632 and CL_H ≈ 0.632.
struct ParallelTube {
  static constexpr std::array KEYS = {std::string_view("CL_H"), std::string_view("E")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& Q_arg, const PyValue& fu_arg, const PyValue& CL_int_arg) {
    auto Q = OV_TRY(a.num(Q_arg));
    auto fu = OV_TRY(a.num(fu_arg));
    auto CL_int = OV_TRY(a.num(CL_int_arg));
    OV_TRY(hepatic_check(a, Q, fu, CL_int));
    auto neg_fu = OV_TRY(a.neg(fu));
    auto rate = OV_TRY(a.mul(neg_fu, CL_int));
    auto exponent = OV_TRY(a.div(rate, Q));
    // expm1 keeps E accurate for a drug the liver barely extracts.
    auto e = OV_TRY(one_minus_exp(a, exponent));
    auto cl_h = OV_TRY(a.mul(Q, e));
    return std::array{cl_h, e};
  }
};

}  // namespace

// Runs the same checks on runtime values through ValueArith, outside either model.
PyResult _hepatic_check(const PyValue& Q, const PyValue& fu, const PyValue& CL_int) {
  ValueArith a;
  return hepatic_check(a, Q, fu, CL_int);
}

PyResult bmed_pk_hepatic_clearance_well_stirred(const PyValue& Q, const PyValue& fu, const PyValue& CL_int) {
  return compute<WellStirred>(Q, fu, CL_int);
}

PyResult bmed_pk_hepatic_clearance_parallel_tube(const PyValue& Q, const PyValue& fu, const PyValue& CL_int) {
  return compute<ParallelTube>(Q, fu, CL_int);
}

}  // namespace bms
