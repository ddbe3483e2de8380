// Intravenous bolus dosing of a one-compartment model. Every 1 - e^(-x) is taken as -expm1(-x),
// so that small exponents (short times, slow elimination) keep their digits.
#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/exponents.h"

namespace bms {

namespace {

// The WHAT_ strings name inputs in refusals. MSG_DOSE_NUMBER serves both the type test and the
// range test of n.
constexpr std::string_view WHAT_BOLUS = "the dose D, the volume V and the rate constant k";
constexpr std::string_view WHAT_NTH = "the dose D, the volume V, the rate constant k and the interval tau";
constexpr std::string_view WHAT_AUC = "the dose D, the clearance CL and the volume V";
constexpr std::string_view WHAT_TIME = "the time t";
constexpr std::string_view MSG_DOSE_NUMBER = "n (the dose number) is a whole number from 1 to 200";
constexpr std::string_view MSG_WITHIN_INTERVAL =
    "t is the time after the nth dose and must lie within the dosing interval (t <= tau)";

// C = (D / V) e^(-k t), with fraction_remaining being the factor e^(-k t) itself. Example: D = 10,
// V = 2, k = ln 2, t = 1 give C0 = 5, a fraction of 0.5 and C = 2.5.
struct IvBolusConcentration {
  static constexpr std::array KEYS = {std::string_view("C"), std::string_view("fraction_remaining")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& D_arg, const PyValue& V_arg, const PyValue& k_arg,
                            const PyValue& t_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto k = OV_TRY(a.num(k_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive(WHAT_BOLUS, {D, V, k}));
    OV_TRY(a.nonnegative(WHAT_TIME, {t}));
    auto e = OV_TRY(decay(a, k, t));
    auto c0 = OV_TRY(a.div(D, V));
    auto c = OV_TRY(a.mul(c0, e));
    return std::array{c, e};
  }
};

// C_max_n = (D / V)(1 - e^(-n k tau)) / (1 - e^(-k tau)), the sum of n decayed doses, and C =
// C_max_n e^(-k t).
struct NthDoseIv {
  static constexpr std::array KEYS = {std::string_view("C_max_n"), std::string_view("C")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& D_arg, const PyValue& V_arg, const PyValue& k_arg,
                            const PyValue& tau_arg, const PyValue& n_arg, const PyValue& t_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto k = OV_TRY(a.num(k_arg));
    auto tau = OV_TRY(a.num(tau_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive(WHAT_NTH, {D, V, k, tau}));
    // An int (a bool counts, as for any integer input) with 1 <= n <= 200.
    using ov::py::Tag;
    // The tag test comes before whole, so a float such as 2.0 is refused even though it is whole.
    // A bool passes here and is then held to the same 1 to 200 range.
    OV_TRY(a.require(n_arg.is(Tag::Int) || n_arg.is(Tag::BigInt) || n_arg.is(Tag::Bool), MSG_DOSE_NUMBER));
    auto n = OV_TRY(a.whole(n_arg));
    const bool n_ok = OV_TRY(within(a, a.i(1), n, a.i(200)));
    OV_TRY(a.require(n_ok, MSG_DOSE_NUMBER));
    OV_TRY(a.nonnegative(WHAT_TIME, {t}));
    // le, not lt: t equal to tau is accepted and gives the trough just before the next dose.
    const bool in_interval = OV_TRY(a.le(t, tau));
    OV_TRY(a.require(in_interval, MSG_WITHIN_INTERVAL));

    auto neg_n = OV_TRY(a.neg(n));
    auto nk = OV_TRY(a.mul(neg_n, k));
    auto nk_tau = OV_TRY(a.mul(nk, tau));
    // Example: e^(-k tau) = 0.5 and n = 2 give num = 0.75, den = 0.5 and an accumulation of 1.5; n
    // = 1 makes num equal den, for an accumulation of 1.
    auto num = OV_TRY(one_minus_exp(a, nk_tau));
    auto den = OV_TRY(rise(a, k, tau));
    // A k*tau that underflowed to zero leaves den zero: ZeroDivision, an internal error.
    auto accumulation = OV_TRY(a.div(num, den));

    auto c0 = OV_TRY(a.div(D, V));
    auto c_max = OV_TRY(a.mul(c0, accumulation));
    auto fall = OV_TRY(decay(a, k, t));
    auto c = OV_TRY(a.mul(c_max, fall));
    return std::array{c_max, c};
  }
};

// AUC_0_t = (D / CL)(1 - e^(-k t)) with k = CL / V, so V only sets how fast the partial area
// approaches AUC_inf. Example: D = 10, CL = 2, V = 4, t = 2 ln 2 give k = 0.5, AUC_inf = 5 and
// AUC_0_t = 2.5; t = 0 gives 0.
struct AucIvBolus {
  static constexpr std::array KEYS = {std::string_view("AUC_inf"), std::string_view("AUC_0_t")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& D_arg, const PyValue& CL_arg, const PyValue& V_arg,
                            const PyValue& t_arg) {
    auto D = OV_TRY(a.num(D_arg));
    auto CL = OV_TRY(a.num(CL_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive(WHAT_AUC, {D, CL, V}));
    OV_TRY(a.nonnegative(WHAT_TIME, {t}));
    auto k = OV_TRY(a.div(CL, V));
    auto auc_inf = OV_TRY(a.div(D, CL));
    // D / CL is formed afresh for the partial area, as its own expression writes it.
    auto plateau = OV_TRY(a.div(D, CL));
    auto reached = OV_TRY(rise(a, k, t));
    auto auc_t = OV_TRY(a.mul(plateau, reached));
    return std::array{auc_inf, auc_t};
  }
};

}  // namespace

// Entries pass their inputs unchanged to compute with the procedure type.
PyResult bmed_pk_iv_bolus_concentration(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& t) {
  return compute<IvBolusConcentration>(D, V, k, t);
}

PyResult bmed_pk_nth_dose_iv(const PyValue& D, const PyValue& V, const PyValue& k, const PyValue& tau, const PyValue& n,
                             const PyValue& t) {
  return compute<NthDoseIv>(D, V, k, tau, n, t);
}

PyResult bmed_pk_auc_iv_bolus(const PyValue& D, const PyValue& CL, const PyValue& V, const PyValue& t) {
  return compute<AucIvBolus>(D, CL, V, t);
}

}  // namespace bms
