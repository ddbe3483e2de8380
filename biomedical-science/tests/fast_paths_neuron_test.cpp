// The binary64 fast paths of the neuron models against their general paths: each case runs with
// the fast paths on and off and must give the same bits, count the same work and, at every
// budget, stop at the same step with the same refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bms/procedures/neuron_models/cable.h"
#include "bms/procedures/neuron_models/ghk.h"
#include "bms/procedures/neuron_models/hh_current.h"
#include "bms/procedures/neuron_models/hh_gating.h"
#include "bms/procedures/neuron_models/lif.h"
#include "bms/procedures/neuron_models/psp.h"
#include "ov/py/compare.h"
#include "fast_path_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// A case pairs the label that failure messages carry with a call that takes no arguments, so the
// same call can be made again for each run and budget without rebuilding its inputs.
struct Case {
  const char* name;
  std::function<PyResult()> f;
};

// Runs the cases in their listed order, each checked on its own; the name goes along as the text
// that tells a failing case apart.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) expect_same_paths(c.f, c.name);
}

// The least positive subnormal double, the smallest value that still passes a check for a positive
// number.
constexpr double TINY = 5e-324;

// The potential is in volts, and the cases sit at the two ends of the accepted range, -0.15 and
// 0.1, and one double past each. The cases also cover both removable singularities of the rates,
// every non-finite value, both zeros, and an int and a text, which are left to the general path.
TEST(NeuronFastPaths, GatingSteadyState) {
  // The inner lambda captures the value by copy, so each thunk keeps its own argument after `at`
  // returns and can be called any number of times.
  const auto at = [](PyValue v) { return [v] { return bmed_hh_gating_steady_state(v); }; };
  expect_cases({
      {"worked example", at(F(-0.065))},
      {"n rate at its removable singularity (-55 mV)", at(F(-0.055))},
      {"m rate at its removable singularity (-40 mV)", at(F(-0.04))},
      {"lowest potential", at(F(-0.15))},
      {"highest potential", at(F(0.1))},
      {"just below the range", at(F(-0.15000000000000002))},
      {"just above the range (100.00000000000001 mV)", at(F(0.10000000000000002))},
      {"zero", at(F(0.0))},
      {"negative zero", at(F(-0.0))},
      {"NaN", at(F(NaN))},
      {"inf", at(F(INF))},
      {"-inf", at(F(-INF))},
      {"an int", at(I(0))},
      {"a text", at(S("-0.065"))},
  });
}

// `at` wraps plain doubles in floats only, so the cases with an int argument are written out as
// their own lambdas at the end of the list.
TEST(NeuronFastPaths, PotassiumConductanceClamp) {
  const auto at = [](double g, double hold, double step, double t) {
    return [=] { return bmed_hh_potassium_conductance_clamp(F(g), F(hold), F(step), F(t)); };
  };
  // Hold and step are each tried at both singularities and one double outside each end of the
  // range. A time of 1e308 drives the decay exponent to -inf, and every other argument is tried
  // zero, negative or non-finite.
  expect_cases({
      {"worked example", at(360.0, -0.065, 0.0, 0.002)},
      {"t = 0", at(360.0, -0.065, 0.0, 0.0)},
      {"an exponent overflowing to -inf", at(360.0, -0.065, 0.0, 1e308)},
      {"n singularity held, m singularity stepped to", at(360.0, -0.055, -0.04, 0.003)},
      {"m singularity held, n singularity stepped to", at(360.0, -0.04, -0.055, 0.003)},
      {"the range ends", at(360.0, -0.15, 0.1, 0.001)},
      {"hold just below the range", at(360.0, -0.15000000000000002, 0.0, 0.001)},
      {"hold just above the range", at(360.0, 0.10000000000000002, 0.0, 0.001)},
      {"step just below the range", at(360.0, -0.065, -0.15000000000000002, 0.001)},
      {"step just above the range", at(360.0, -0.065, 0.10000000000000002, 0.001)},
      {"gK_max zero", at(0.0, -0.065, 0.0, 0.002)},
      {"gK_max the least positive", at(TINY, -0.065, 0.0, 0.002)},
      {"gK_max negative", at(-1.0, -0.065, 0.0, 0.002)},
      {"gK_max NaN", at(NaN, -0.065, 0.0, 0.002)},
      {"gK_max inf", at(INF, -0.065, 0.0, 0.002)},
      {"hold NaN", at(360.0, NaN, 0.0, 0.002)},
      {"step -inf", at(360.0, -0.065, -INF, 0.002)},
      {"t negative", at(360.0, -0.065, 0.0, -1e-9)},
      {"t NaN", at(360.0, -0.065, 0.0, NaN)},
      {"t inf", at(360.0, -0.065, 0.0, INF)},
      {"an int t", [] { return bmed_hh_potassium_conductance_clamp(F(360.0), F(-0.065), F(0.0), I(0)); }},
      {"an int gK_max", [] { return bmed_hh_potassium_conductance_clamp(I(360), F(-0.065), F(0.0), F(0.002)); }},
  });
}

// Only the length is passed as a runtime value, so it can be None or an int as well as a float.
// The cable end is always wrapped as a text, except in the one case written out below.
TEST(NeuronFastPaths, CableSteadyState) {
  const auto at = [](double rm, double ri, double d, double x, double v0, const char* end, PyValue l) {
    return [=] { return bmed_cable_steady_state(F(rm), F(ri), F(d), F(x), F(v0), S(end), l); };
  };
  // The infinite end is tried both without a length and with one, and the finite ends without one.
  // Lengths near 1e-20 make the ratio the case names round to 1, and 1e308 makes twice the length
  // overflow.
  expect_cases({
      {"worked example", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "sealed", F(0.001))},
      {"killed end", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "killed", F(0.001))},
      {"infinite cable", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "infinite", NONE())},
      {"infinite cable with a length", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "infinite", F(0.001))},
      {"finite cable without a length", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "sealed", NONE())},
      {"an unknown end", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "open", F(0.001))},
      {"an end that is not a text",
       [] { return bmed_cable_steady_state(F(2.0), F(1.0), F(2e-06), F(0.0003), F(0.01), I(1), F(0.001)); }},
      {"x at the end of the cable", at(2.0, 1.0, 2e-06, 0.001, 0.01, "sealed", F(0.001))},
      {"x just past the end", at(2.0, 1.0, 2e-06, 0.0010000000000000002, 0.01, "killed", F(0.001))},
      {"x = 0", at(2.0, 1.0, 2e-06, 0.0, 0.01, "killed", F(0.001))},
      {"x negative", at(2.0, 1.0, 2e-06, -1e-9, 0.01, "sealed", F(0.001))},
      {"L zero", at(2.0, 1.0, 2e-06, 0.0, 0.01, "sealed", F(0.0))},
      {"L negative", at(2.0, 1.0, 2e-06, 0.0, 0.01, "sealed", F(-0.001))},
      {"L NaN", at(2.0, 1.0, 2e-06, 0.0, 0.01, "sealed", F(NaN))},
      {"L inf", at(2.0, 1.0, 2e-06, 0.0, 0.01, "killed", F(INF))},
      {"an int L", at(2.0, 1.0, 2e-06, 0.0, 0.01, "sealed", I(1))},
      {"a cable so short that q rounds to 1", at(2.0, 1.0, 2e-06, 0.0, 0.01, "sealed", F(1e-20))},
      {"so short, killed", at(2.0, 1.0, 2e-06, 0.0, 0.01, "killed", F(1e-20))},
      {"2L overflowing", at(2.0, 1.0, 2e-06, 0.0003, 0.01, "sealed", F(1e308))},
      {"d so thin that its area underflows", at(2.0, 1.0, 1e-200, 0.0, 0.01, "infinite", NONE())},
      {"Rm d overflowing", at(1e300, 1.0, 1e10, 0.0, 0.01, "infinite", NONE())},
      {"Rm zero", at(0.0, 1.0, 2e-06, 0.0003, 0.01, "sealed", F(0.001))},
      {"Ri NaN", at(2.0, NaN, 2e-06, 0.0003, 0.01, "sealed", F(0.001))},
      {"d -inf", at(2.0, 1.0, -INF, 0.0003, 0.01, "sealed", F(0.001))},
      {"V0 inf", at(2.0, 1.0, 2e-06, 0.0003, INF, "sealed", F(0.001))},
  });
}

// The ten arguments are given as one vector in call order: T, then the three permeabilities PK,
// PNa and PCl, then the six concentrations.
TEST(NeuronFastPaths, GhkVoltage) {
  using V = std::vector<double>;
  // The vector is captured by copy, so the thunk keeps its own ten values after `at` returns.
  const auto at = [](V a) {
    return [a] {
      return bmed_ghk_voltage(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]), F(a[8]),
                              F(a[9]));
    };
  };
  // In "sums that depend on their order", adding TINY to 1 or to 1e16 leaves that number
  // unchanged, so a sum taken in another order can give other bits. These cases check that the
  // fast path adds in the same order as the general path.
  expect_cases({
      {"worked example", at({310.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0})},
      {"PNa and PCl zero", at({310.0, 1.0, 0.0, 0.0, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0})},
      {"PNa negative", at({310.0, 1.0, -0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0})},
      {"PCl NaN", at({310.0, 1.0, 0.04, NaN, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0})},
      {"T zero", at({0.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0})},
      {"PK inf", at({310.0, INF, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0})},
      {"a concentration zero", at({310.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 0.0, 4.0})},
      {"the last concentration -inf", at({310.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, -INF})},
      {"a denominator underflowing to zero", at({310.0, 1e-200, 0.0, 0.0, 4.0, 1e-200, 145.0, 12.0, 116.0, 4.0})},
      {"a numerator underflowing to zero", at({310.0, 1e-200, 0.0, 0.0, 1e-200, 1.0, 145.0, 12.0, 116.0, 4.0})},
      {"a numerator overflowing", at({310.0, 1e200, 0.0, 0.0, 1e200, 1.0, 145.0, 12.0, 116.0, 4.0})},
      {"sums that depend on their order", at({310.0, 1.0, 1.0, 1.0, 1.0, TINY, 1.0, TINY, 1e16, 1e16})},
      {"both sums overflowing", at({310.0, 1e200, 0.0, 0.0, 1e200, 1e200, 145.0, 12.0, 116.0, 4.0})},
      {"an int T", [] {
         // An int temperature with every other argument a float, so the whole case is left to the
         // general path.
         return bmed_ghk_voltage(I(310), F(1.0), F(0.04), F(0.45), F(4.0), F(140.0), F(145.0), F(12.0), F(116.0),
                                 F(4.0));
       }},
  });
}

// The valence z is passed as a runtime value, so a bool and a float can be tried beside ints,
// including zero and values of both signs.
TEST(NeuronFastPaths, GhkCurrentDensity) {
  const auto at = [](double p, PyValue z, double c_in, double c_out, double v, double t) {
    return [=] { return bmed_ghk_current_density(F(p), z, F(c_in), F(c_out), F(v), F(t)); };
  };
  // At V = 0 and -0.0 the current formula sits at its singularity. Potentials of 20 and -20 make
  // one exponential overflow, 1e307 makes u inf, and a temperature of 1e308 makes R T overflow so
  // that u is NaN.
  expect_cases({
      {"worked example", at(1e-08, I(1), 140.0, 4.0, -0.02, 310.0)},
      {"z = -3", at(1e-08, I(-3), 140.0, 4.0, -0.02, 310.0)},
      {"z = 3", at(1e-08, I(3), 140.0, 4.0, 0.03, 310.0)},
      {"z = 4", at(1e-08, I(4), 140.0, 4.0, -0.02, 310.0)},
      {"z = -4", at(1e-08, I(-4), 140.0, 4.0, -0.02, 310.0)},
      {"z = 0", at(1e-08, I(0), 140.0, 4.0, -0.02, 310.0)},
      {"z a bool", at(1e-08, B(true), 140.0, 4.0, -0.02, 310.0)},
      {"z a float", at(1e-08, F(1.0), 140.0, 4.0, -0.02, 310.0)},
      {"V = 0: g at its singularity", at(1e-08, I(2), 140.0, 4.0, 0.0, 310.0)},
      {"V = -0.0", at(1e-08, I(-1), 140.0, 4.0, -0.0, 310.0)},
      {"an exponential overflowing (V positive)", at(1e-08, I(1), 140.0, 4.0, 20.0, 310.0)},
      {"an exponential overflowing (V negative)", at(1e-08, I(1), 140.0, 4.0, -20.0, 310.0)},
      {"u overflowing to inf", at(1e-08, I(3), 140.0, 4.0, 1e307, 310.0)},
      {"R T overflowing: u NaN", at(1e-08, I(3), 140.0, 4.0, 1e307, 1e308)},
      {"both concentrations zero", at(1e-08, I(1), 0.0, 0.0, -0.02, 310.0)},
      {"C_out negative", at(1e-08, I(1), 140.0, -4.0, -0.02, 310.0)},
      {"P zero", at(0.0, I(1), 140.0, 4.0, -0.02, 310.0)},
      {"T the least positive", at(1e-08, I(1), 140.0, 4.0, -0.02, TINY)},
      {"T NaN", at(1e-08, I(1), 140.0, 4.0, -0.02, NaN)},
      {"V inf", at(1e-08, I(1), 140.0, 4.0, INF, 310.0)},
      {"an int V", [] { return bmed_ghk_current_density(F(1e-08), I(1), F(140.0), F(4.0), I(0), F(310.0)); }},
  });
}

// Every argument but the one in the written-out case is a float built from a plain double.
TEST(NeuronFastPaths, PostsynapticPotential) {
  const auto at = [](double tm, double ts, double rm, double i0, double t) {
    return [=] { return bmed_postsynaptic_potential(F(tm), F(ts), F(rm), F(i0), F(t)); };
  };
  // The two pairs near 1 and 1.000001 sit on either side of the check that treats close time
  // constants as equal, one passing it and one not. Time constants of 1e300 and 1e-300 make their
  // ratio underflow, so the log is taken of zero.
  expect_cases({
      {"worked example", at(0.02, 0.005, 100000000.0, 5e-11, 0.01)},
      {"tau_s above tau_m", at(0.005, 0.02, 100000000.0, 5e-11, 0.01)},
      {"negative current", at(0.02, 0.005, 100000000.0, -5e-11, 0.01)},
      {"t = 0", at(0.02, 0.005, 100000000.0, 5e-11, 0.0)},
      {"equal time constants", at(0.02, 0.02, 100000000.0, 5e-11, 0.01)},
      {"time constants just far enough apart", at(1.0, 1.000001000001, 1.0, 1.0, 0.5)},
      {"time constants just too close", at(1.0, 1.0000010000009998, 1.0, 1.0, 0.5)},
      {"I0 zero", at(0.02, 0.005, 100000000.0, 0.0, 0.01)},
      {"I0 negative zero", at(0.02, 0.005, 100000000.0, -0.0, 0.01)},
      {"I0 NaN", at(0.02, 0.005, 100000000.0, NaN, 0.01)},
      {"t negative", at(0.02, 0.005, 100000000.0, 5e-11, -0.01)},
      {"t inf", at(0.02, 0.005, 100000000.0, 5e-11, INF)},
      {"tau_m zero", at(0.0, 0.005, 100000000.0, 5e-11, 0.01)},
      {"R_m -inf", at(0.02, 0.005, -INF, 5e-11, 0.01)},
      {"a ratio underflowing: log of zero", at(1e300, 1e-300, 1.0, 1.0, 0.01)},
      {"a product overflowing", at(1e200, 3e200, 1.0, 1.0, 0.01)},
      {"an int R_m", [] { return bmed_postsynaptic_potential(F(0.02), F(0.005), I(100000000), F(5e-11), F(0.01)); }},
  });
}

// The argument order is tau_m, R_m, I, V_rest, V0 and t.
TEST(NeuronFastPaths, LifSubthresholdVoltage) {
  const auto at = [](double tm, double rm, double i, double v_rest, double v0, double t) {
    return [=] { return bmed_lif_subthreshold_voltage(F(tm), F(rm), F(i), F(v_rest), F(v0), F(t)); };
  };
  expect_cases({
      {"worked example", at(0.02, 100000000.0, 1.5e-10, -0.07, -0.07, 0.01)},
      {"t = 0", at(0.02, 100000000.0, 1.5e-10, -0.07, -0.06, 0.0)},
      {"t long: exp underflows", at(0.02, 100000000.0, 1.5e-10, -0.07, -0.06, 1e300)},
      {"t negative", at(0.02, 100000000.0, 1.5e-10, -0.07, -0.07, -0.01)},
      {"tau_m zero", at(0.0, 100000000.0, 1.5e-10, -0.07, -0.07, 0.01)},
      {"tau_m the least positive", at(TINY, 100000000.0, 1.5e-10, -0.07, -0.07, 0.01)},
      {"R_m negative", at(0.02, -1.0, 1.5e-10, -0.07, -0.07, 0.01)},
      {"I NaN", at(0.02, 100000000.0, NaN, -0.07, -0.07, 0.01)},
      {"V0 inf", at(0.02, 100000000.0, 1.5e-10, -0.07, INF, 0.01)},
      {"R_m I overflowing", at(0.02, 1e200, 1e200, -0.07, -0.07, 0.01)},
      {"an int I", [] { return bmed_lif_subthreshold_voltage(F(0.02), F(1e8), I(0), F(-0.07), F(-0.07), F(0.01)); }},
  });
}

// The argument order is tau_m, R_m, I, V_rest, V_th, V_reset and t_ref.
TEST(NeuronFastPaths, LifFiringRate) {
  const auto at = [](double tm, double rm, double i, double v_rest, double v_th, double v_reset, double t_ref) {
    return [=] { return bmed_lif_firing_rate(F(tm), F(rm), F(i), F(v_rest), F(v_th), F(v_reset), F(t_ref)); };
  };
  // The input current is chosen so that the asymptote R_m I + V_rest lies above, at or below the
  // threshold. The reset is tried at and above the threshold. In "a zero interval", the reset just
  // below the threshold, with a huge drive, makes the interval round to zero.
  expect_cases({
      {"worked example", at(0.02, 100000000.0, 3e-10, -0.07, -0.05, -0.07, 0.002)},
      {"no refractory period", at(0.02, 100000000.0, 3e-10, -0.07, -0.05, -0.07, 0.0)},
      {"reset at the threshold", at(0.02, 100000000.0, 3e-10, -0.07, -0.05, -0.05, 0.002)},
      {"reset above the threshold", at(0.02, 100000000.0, 3e-10, -0.07, -0.05, -0.04, 0.002)},
      {"asymptote at the threshold", at(0.02, 100000000.0, 2e-10, -0.07, -0.05, -0.07, 0.002)},
      {"asymptote below the threshold", at(0.02, 100000000.0, 1e-10, -0.07, -0.05, -0.07, 0.002)},
      {"a zero interval", at(0.02, 1.0, 1e10, 0.0, -0.05, -0.05000000000000001, 0.0)},
      {"an asymptote overflowing", at(0.02, 1e200, 1e200, -0.07, -0.05, -0.07, 0.002)},
      {"t_ref negative", at(0.02, 100000000.0, 3e-10, -0.07, -0.05, -0.07, -0.002)},
      {"tau_m zero", at(0.0, 100000000.0, 3e-10, -0.07, -0.05, -0.07, 0.002)},
      {"V_th NaN", at(0.02, 100000000.0, 3e-10, -0.07, NaN, -0.07, 0.002)},
      {"V_reset -inf", at(0.02, 100000000.0, 3e-10, -0.07, -0.05, -INF, 0.002)},
      {"an int t_ref",
       [] { return bmed_lif_firing_rate(F(0.02), F(1e8), F(3e-10), F(-0.07), F(-0.05), F(-0.07), I(0)); }},
  });
}

// The conductances, reversal potentials and the value 50 are fixed, so only the potential and mpow
// vary. The potentials here are plain numbers such as -65, -55 and -40, which put the rate
// singularities where the case names say, unlike the volts of the gating test.
TEST(NeuronFastPaths, HodgkinHuxleyCurrent) {
  const auto at = [](double v, PyValue mpow) {
    return [=] { return _hh_iv(F(v), F(120.0), F(36.0), F(3.0), F(50.0), F(-77.0), F(-54.0), mpow); };
  };
  // Potentials far negative or far positive make one or every exponential in the rates overflow.
  // An mpow that is negative, zero or a float tests how the exponent of m is checked.
  expect_cases({
      {"rest", at(-65.0, I(3))},
      {"n singularity", at(-55.0, I(3))},
      {"m singularity", at(-40.0, I(3))},
      {"beta_h's exponential overflowing", at(-7200.0, I(3))},
      {"every exponential overflowing", at(-20000.0, I(3))},
      {"far positive", at(8000.0, I(3))},
      {"a huge potential", at(1e300, I(3))},
      {"mpow negative", at(-65.0, I(-3))},
      {"mpow zero", at(-65.0, I(0))},
      {"mpow a float", at(-65.0, F(3.0))},
      {"v NaN", at(NaN, I(3))},
  });
}

// With the comparison guard closed (a compute called from deep inside a comparison), value_eq
// no longer reads numbers as ==: the fast paths that depend on it must leave the case to the
// general path.
struct ClosedCompareGuard {
  // The default member initializers run before the constructor body, so these hold the depth and
  // flag as they were before the guard raised the depth.
  int depth = ov::py::detail::t_compare_depth;
  bool tripped = ov::py::detail::t_compare_tripped;
  // Setting the depth to its limit makes the next nested comparison find the guard closed.
  ClosedCompareGuard() { ov::py::detail::t_compare_depth = ov::py::detail::MAX_COMPARE_DEPTH; }
  // Both values are put back, the flag too, so a trip set while the guard was closed does not
  // carry into later tests.
  ~ClosedCompareGuard() {
    ov::py::detail::t_compare_depth = depth;
    ov::py::detail::t_compare_tripped = tripped;
  }
};

TEST(NeuronFastPaths, ClosedCompareGuard) {
  // The guard lives for the whole test, so both runs of every case below, fast paths on and off,
  // happen with the comparison guard closed. Each case calls one of the procedures above at an
  // input where the shown cases put a singularity, a zero or a worked example.
  ClosedCompareGuard closed;
  expect_cases({
      {"gating", [] { return bmed_hh_gating_steady_state(F(-0.055)); }},
      {"clamp", [] { return bmed_hh_potassium_conductance_clamp(F(360.0), F(-0.065), F(0.0), F(0.002)); }},
      {"cable",
       [] { return bmed_cable_steady_state(F(2.0), F(1.0), F(2e-06), F(0.0003), F(0.01), S("sealed"), F(0.001)); }},
      {"ghk current at V = 0",
       [] { return bmed_ghk_current_density(F(1e-08), I(1), F(140.0), F(4.0), F(0.0), F(310.0)); }},
      {"psp with I0 zero", [] { return bmed_postsynaptic_potential(F(0.02), F(0.005), F(1e8), F(0.0), F(0.01)); }},
      {"hh current at -55 mV",
       [] { return _hh_iv(F(-55.0), F(120.0), F(36.0), F(3.0), F(50.0), F(-77.0), F(-54.0), I(3)); }},
  });
}

}  // namespace
}  // namespace bms
