// The GHK voltage and current equations. The current is written as P z F (C_in g(u) -
// C_out g(-u)) so that V = 0 needs no special case and small potentials lose no digits.
#include "bms/procedures/neuron_models/ghk.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/neuron_constants.h"

namespace bms {

namespace {

using ov::py::Tag;

// Refusal for a z of the wrong type, a z of zero, or a z whose magnitude exceeds 3.
constexpr std::string_view MSG_VALENCE = "z is a nonzero whole number from -3 to 3";

// P1 c1 + P2 c2 + P3 c3, summed from the left.
template <class A>
typename A::template Result<typename A::Num> weighted_sum(A& a, const typename A::Num& p1, const typename A::Num& c1,
                                                          const typename A::Num& p2, const typename A::Num& c2,
                                                          const typename A::Num& p3, const typename A::Num& c3) {
  // Forms the three products first and then adds (x + y) + z. For example, 1*5, 0.04*145 and
  // 0.45*10 give 5 + 5.8 + 4.5 = 15.3.
  auto x = OV_TRY(a.mul(p1, c1));
  auto y = OV_TRY(a.mul(p2, c2));
  auto z = OV_TRY(a.mul(p3, c3));
  auto xy = OV_TRY(a.add(x, y));
  return a.add(xy, z);
}

// An int, big int or bool, not 0, with |z| <= 3; a float never passes, even a whole one. `z` is
// the argument `z_arg` as the arithmetic reads a whole number.
template <class A, class Z>
typename A::template Result<bool> valid_valence(A& a, const PyValue& z_arg, const Z& z) {
  // The type test comes before any arithmetic, so 1.0 is refused even though it is whole, while
  // True passes as 1. Zero is caught before abs. The result of le is returned as it stands.
  if (!(z_arg.is(Tag::Int) || z_arg.is(Tag::BigInt) || z_arg.is(Tag::Bool))) return false;
  if (a.eq(z, a.i(0))) return false;
  auto magnitude = OV_TRY(a.abs(z));
  return a.le(magnitude, a.i(3));
}

struct GhkVoltage {
  static constexpr std::array KEYS = {std::string_view("V_m")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& T_arg, const PyValue& PK_arg, const PyValue& PNa_arg,
                            const PyValue& PCl_arg, const PyValue& K_o_arg, const PyValue& K_i_arg,
                            const PyValue& Na_o_arg, const PyValue& Na_i_arg, const PyValue& Cl_o_arg,
                            const PyValue& Cl_i_arg) {
    // All ten arguments are read before any range test, so a value that is not a number fails
    // before any refusal about ranges.
    auto T = OV_TRY(a.num(T_arg));
    auto PK = OV_TRY(a.num(PK_arg));
    auto PNa = OV_TRY(a.num(PNa_arg));
    auto PCl = OV_TRY(a.num(PCl_arg));
    auto K_o = OV_TRY(a.num(K_o_arg));
    auto K_i = OV_TRY(a.num(K_i_arg));
    auto Na_o = OV_TRY(a.num(Na_o_arg));
    auto Na_i = OV_TRY(a.num(Na_i_arg));
    auto Cl_o = OV_TRY(a.num(Cl_o_arg));
    auto Cl_i = OV_TRY(a.num(Cl_i_arg));
    // PK must be positive while PNa and PCl may be zero, and every concentration is positive. The
    // numerator and denominator are therefore at least PK K_o and PK K_i, both above zero, and the
    // log always has a positive argument.
    OV_TRY(a.positive("the temperature T and PK", {T, PK}));
    OV_TRY(a.nonnegative("PNa and PCl", {PNa, PCl}));
    OV_TRY(a.positive("every concentration", {K_o, K_i, Na_o, Na_i, Cl_o, Cl_i}));
    // Chloride is an anion: its inside concentration belongs with the cations' outside ones.
    auto numerator = OV_TRY(weighted_sum(a, PK, K_o, PNa, Na_o, PCl, Cl_i));
    auto denominator = OV_TRY(weighted_sum(a, PK, K_i, PNa, Na_i, PCl, Cl_o));
    // V_m = (RT/F) ln(ratio). For example, a ratio of e gives exactly RT/F, and equal sums give a
    // V_m of zero.
    auto r = OV_TRY(a.template constant<&gas_constant_get>(GAS_CONSTANT));
    auto rt = OV_TRY(a.mul(r, T));
    auto faraday = OV_TRY(a.template constant<&faraday_get>(FARADAY));
    auto prefactor = OV_TRY(a.div(rt, faraday));
    auto ratio = OV_TRY(a.div(numerator, denominator));
    auto log_ratio = OV_TRY(a.fn(MathFn::Log, ratio));
    auto v_m = OV_TRY(a.mul(prefactor, log_ratio));
    return std::array{v_m};
  }
};

struct GhkCurrentDensity {
  static constexpr std::array KEYS = {std::string_view("I")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& P_arg, const PyValue& z_arg, const PyValue& C_in_arg,
                            const PyValue& C_out_arg, const PyValue& V_arg, const PyValue& T_arg) {
    auto P = OV_TRY(a.num(P_arg));
    // z is taken as a whole number. Its kind is checked afterwards, in valid_valence, against the
    // argument as it was passed.
    auto z = OV_TRY(a.whole(z_arg));
    auto C_in = OV_TRY(a.num(C_in_arg));
    auto C_out = OV_TRY(a.num(C_out_arg));
    auto V = OV_TRY(a.num(V_arg));
    auto T = OV_TRY(a.num(T_arg));
    // Refusals come in this order: P and T, the valence, the concentrations, and then V, which
    // must be finite.
    OV_TRY(a.positive("the permeability P and the temperature T", {P, T}));
    const bool valence_ok = OV_TRY(valid_valence(a, z_arg, z));
    OV_TRY(a.require(valence_ok, MSG_VALENCE));
    OV_TRY(a.nonnegative("the concentrations", {C_in, C_out}));
    OV_TRY(a.finite("the voltage V", {V}));

    auto faraday = OV_TRY(a.template constant<&faraday_get>(FARADAY));
    // u = zFV/(RT) is dimensionless and is formed as ((z F) V)/(R T).
    auto zf = OV_TRY(a.mul(z, faraday));
    auto zfv = OV_TRY(a.mul(zf, V));
    auto r = OV_TRY(a.template constant<&gas_constant_get>(GAS_CONSTANT));
    auto rt = OV_TRY(a.mul(r, T));
    auto u = OV_TRY(a.div(zfv, rt));

    // The prefactor is formed as (P z) F, a different rounding order from the z F inside u, with
    // the Faraday constant fetched a second time.
    auto pz = OV_TRY(a.mul(P, z));
    auto faraday_again = OV_TRY(a.template constant<&faraday_get>(FARADAY));
    auto s = OV_TRY(a.mul(pz, faraday_again));

    // |u| beyond about 709.78 overflows one of the two exponentials: Overflow, not a refusal.
    auto g_u = OV_TRY(ghk_g(a, u));
    // The inward term uses g(u) and the outward term uses g(-u). Both terms come from the same
    // helper, so the two directions are computed alike.
    auto inward = OV_TRY(a.mul(C_in, g_u));
    auto neg_u = OV_TRY(a.neg(u));
    auto g_neg = OV_TRY(ghk_g(a, neg_u));
    auto outward = OV_TRY(a.mul(C_out, g_neg));
    auto diff = OV_TRY(a.sub(inward, outward));
    auto current = OV_TRY(a.mul(s, diff));
    return std::array{current};
  }
};

}  // namespace

PyResult bmed_ghk_voltage(const PyValue& T, const PyValue& PK, const PyValue& PNa, const PyValue& PCl,
                          const PyValue& K_o, const PyValue& K_i, const PyValue& Na_o, const PyValue& Na_i,
                          const PyValue& Cl_o, const PyValue& Cl_i) {
  return compute<GhkVoltage>(T, PK, PNa, PCl, K_o, K_i, Na_o, Na_i, Cl_o, Cl_i);
}

// The public entry point. compute runs GhkCurrentDensity with the six arguments in the order of
// its body.
PyResult bmed_ghk_current_density(const PyValue& P, const PyValue& z, const PyValue& C_in, const PyValue& C_out,
                                  const PyValue& V, const PyValue& T) {
  return compute<GhkCurrentDensity>(P, z, C_in, C_out, V, T);
}

}  // namespace bms
