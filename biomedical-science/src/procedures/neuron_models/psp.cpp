// The difference-of-exponentials postsynaptic potential. Equal time constants make that form
// 0/0, so they are refused within a relative tolerance of 1e-6 instead of being special-cased.
#include "bms/procedures/neuron_models/psp.h"

#include <array>
#include <string_view>
#include <utility>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/neuron_constants.h"

namespace bms {

namespace {

constexpr std::string_view MSG_ZERO_CURRENT = "the synaptic current amplitude I0 must not be zero";
constexpr std::string_view MSG_EQUAL_TAUS = "tau_s equals tau_m: the difference-of-exponentials form does not apply";
// The gap is relative to the larger constant. Taus of 0.01 and 0.0100000099 differ by 9.9e-9,
// which is below 1e-8, so they are refused.
constexpr double RELATIVE_TAU_GAP = 1e-06;

// amplitude (e^(-x/tau_s) - e^(-x/tau_m))
template <class A>
typename A::template Result<typename A::Num> psp_curve(A& a, const typename A::Num& x, const typename A::Num& amplitude,
                                                       const typename A::Num& tau_s, const typename A::Num& tau_m) {
  // e1 decays with tau_s and e2 with tau_m, so the sign of diff follows which constant is larger.
  auto e1 = OV_TRY(decay_over(a, x, tau_s));
  auto e2 = OV_TRY(decay_over(a, x, tau_m));
  auto diff = OV_TRY(a.sub(e1, e2));
  return a.mul(amplitude, diff);
}

// Holds the three values given to make_psp_curve_fn. Each call evaluates psp_curve with ValueArith
// on the first argument only; with no argument, x is None.
struct PspCurveFn {
  PyValue amplitude;
  PyValue tau_s;
  PyValue tau_m;

  PyResult operator()(std::span<const PyValue> args) const {
    ValueArith a;
    return psp_curve(a, args.empty() ? PyValue::none() : args[0], amplitude, tau_s, tau_m);
  }
};

struct PostsynapticPotential {
  static constexpr std::array KEYS = {std::string_view("V_t"), std::string_view("t_peak"), std::string_view("V_peak")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& tau_m_arg, const PyValue& tau_s_arg, const PyValue& R_m_arg,
                            const PyValue& I0_arg, const PyValue& t_arg) {
    auto tau_m = OV_TRY(a.num(tau_m_arg));
    auto tau_s = OV_TRY(a.num(tau_s_arg));
    auto R_m = OV_TRY(a.num(R_m_arg));
    auto I0 = OV_TRY(a.num(I0_arg));
    auto t = OV_TRY(a.num(t_arg));
    OV_TRY(a.positive("tau_m, tau_s and R_m", {tau_m, tau_s, R_m}));
    OV_TRY(a.finite("I0", {I0}));
    // Zero current is checked only after I0 is known to be finite.
    OV_TRY(a.require(!a.eq(I0, a.i(0)), MSG_ZERO_CURRENT));
    OV_TRY(a.nonnegative("the time t", {t}));

    auto d = OV_TRY(a.sub(tau_s, tau_m));
    // max(tau_s, tau_m): the first unless it is less than the second.
    const bool second_larger = OV_TRY(a.lt(tau_s, tau_m));
    auto larger = second_larger ? tau_m : tau_s;
    auto tolerance = OV_TRY(a.mul(a.f(RELATIVE_TAU_GAP), larger));
    auto gap = OV_TRY(a.abs(d));
    const bool distinct = OV_TRY(a.lt(tolerance, gap));
    OV_TRY(a.require(distinct, MSG_EQUAL_TAUS));

    // amplitude = R_m I0 tau_s / (tau_s - tau_m). When tau_s < tau_m, both this factor and the
    // exponential difference are negative, so V keeps the sign of I0.
    auto charge = OV_TRY(a.mul(R_m, I0));
    auto scaled = OV_TRY(a.mul(charge, tau_s));
    auto denom = OV_TRY(a.sub(tau_s, tau_m));
    auto amplitude = OV_TRY(a.div(scaled, denom));

    // t_peak = tau_m tau_s ln(tau_s/tau_m) / (tau_s - tau_m), which is positive in both orders.
    // Example: tau_m = 0.02, tau_s = 0.005 give -1.386e-4 / -0.015, about 0.00924 s.
    auto taus_product = OV_TRY(a.mul(tau_m, tau_s));
    auto ratio = OV_TRY(a.div(tau_s, tau_m));
    auto log_ratio = OV_TRY(a.fn(MathFn::Log, ratio));
    auto numer = OV_TRY(a.mul(taus_product, log_ratio));
    auto denom_again = OV_TRY(a.sub(tau_s, tau_m));
    auto t_peak = OV_TRY(a.div(numer, denom_again));

    // V_t and V_peak use the same amplitude and differ only in the time passed in.
    auto v_t = OV_TRY(psp_curve(a, t, amplitude, tau_s, tau_m));
    auto v_peak = OV_TRY(psp_curve(a, t_peak, amplitude, tau_s, tau_m));
    return std::array{v_t, t_peak, v_peak};
  }
};

}  // namespace

// The values are moved into the function, which evaluates the same psp_curve as the procedure.
PyValue make_psp_curve_fn(PyValue amplitude, PyValue tau_s, PyValue tau_m) {
  return PyValue::new_function(PspCurveFn{std::move(amplitude), std::move(tau_s), std::move(tau_m)});
}

PyResult bmed_postsynaptic_potential(const PyValue& tau_m, const PyValue& tau_s, const PyValue& R_m, const PyValue& I0,
                                     const PyValue& t) {
  return compute<PostsynapticPotential>(tau_m, tau_s, R_m, I0, t);
}

}  // namespace bms
