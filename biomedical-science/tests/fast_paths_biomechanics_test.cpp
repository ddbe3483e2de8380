// The binary64 fast paths of the biomechanics formulas against their general paths: for each
// case both give the same bits, count the same work and, at every budget, stop at the same step
// with the same refusal or error. Each table holds the worked example, both sides of every range
// edge, each check failing, the divisions and powers that fail, and inputs that are not floats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bms/procedures/biomechanics/bmr.h"
#include "bms/procedures/biomechanics/elbow_lever.h"
#include "bms/procedures/biomechanics/indicator_dilution.h"
#include "bms/procedures/biomechanics/poiseuille.h"
#include "bms/procedures/biomechanics/viscoelastic.h"
#include "bms/procedures/biomechanics/windkessel.h"
#include "fast_path_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// A labelled argument list for one procedure call. The label travels with the check, so a failing
// case can be told apart among dozens in the same table.
struct Case {
  std::string what;
  std::vector<PyValue> args;
};

// Runs every case through the same procedure. The closure captures the case by reference and
// re-invokes compute on its arguments, so it is only valid inside this iteration of the loop.
void expect_cases(ComputeFn compute, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    expect_same_paths([&] { return compute(c.args); }, c.what);
}

// The neighbouring doubles on either side of x, used to step one bit past a range edge. For
// example, below(0.5) is 0.49999999999999994, that is 0.5 minus 2^-54.
double below(double x) { return std::nextafter(x, -INF); }
double above(double x) { return std::nextafter(x, INF); }

// Written out as a literal so that PI / 2 and below(PI) are exact binary64 values, independent of
// any platform constant.
constexpr double PI = 3.141592653589793;
// The smallest subnormal double, about 4.9e-324. Multiplying it by any ordinary lever arm rounds
// to zero.
constexpr double TINY = std::numeric_limits<double>::denorm_min();

TEST(BiomechanicsFastPaths, Bmr) {
  // Defaults to a male subject and the Mifflin–St Jeor equation, so most rows name only the three
  // numbers. The text arguments are wrapped with S, and mass, height and age are left to the
  // caller so that ints can be passed.
  const auto bmr = [](PyValue m, PyValue h, PyValue age, std::string_view sex = "male",
                      std::string_view eq = "mifflin_st_jeor") {
    return std::vector<PyValue>{m, h, age, S(sex), S(eq)};
  };
  // The height rows probe 0.5 and 2.8 m, the mass rows 10 and 400, and the age rows 18 and 120.
  // Each is tried at the bound itself and one double beyond it. The rows near the end pass a
  // non-text sex and a None equation directly, bypassing the helper's S wrapping.
  std::vector<Case> cases = {
      {"worked example", bmr(F(70), F(1.75), F(30))},
      {"female", bmr(F(62.5), F(1.6), F(45), "female")},
      {"revised, male", bmr(F(70), F(1.75), F(30), "male", "harris_benedict_revised")},
      {"revised, female", bmr(F(55), F(1.62), F(71.5), "female", "harris_benedict_revised")},
      {"height at its ends", bmr(F(70), F(0.5), F(30))},
      {"height at its top", bmr(F(70), F(2.8), F(30))},
      {"height below", bmr(F(70), F(below(0.5)), F(30))},
      {"height above", bmr(F(70), F(above(2.8)), F(30))},
      {"mass at its ends", bmr(F(10), F(1.2), F(18))},
      {"mass at its top", bmr(F(400), F(2.1), F(120))},
      {"mass below", bmr(F(below(10)), F(1.2), F(30))},
      {"mass above", bmr(F(above(400)), F(1.2), F(30))},
      {"age below", bmr(F(70), F(1.75), F(below(18)))},
      {"age above", bmr(F(70), F(1.75), F(above(120)))},
      {"age NaN", bmr(F(70), F(1.75), F(NaN))},
      {"age inf", bmr(F(70), F(1.75), F(INF))},
      {"age an int", bmr(F(70), F(1.75), I(30))},
      {"mass an int", bmr(I(70), F(1.75), F(30))},
      {"sex unknown", bmr(F(70), F(1.75), F(30), "other")},
      {"equation unknown", bmr(F(70), F(1.75), F(30), "male", "katch")},
      {"sex not a text", {F(70), F(1.75), F(30), I(1), S("mifflin_st_jeor")}},
      {"equation None", {F(70), F(1.75), F(30), S("female"), NONE()}},
  };
  // Every positive-only input gets zero, a negative value, NaN and both infinities. std::to_string
  // prints six decimals, so the labels read like "mass 0.000000" or "height -1.000000".
  for (double bad : {0.0, -1.0, NaN, INF, -INF}) {
    cases.push_back({"mass " + std::to_string(bad), bmr(F(bad), F(1.75), F(30))});
    cases.push_back({"height " + std::to_string(bad), bmr(F(70), F(bad), F(30))});
  }
  // compute_of is instantiated on the procedure's address, which yields the ComputeFn that
  // expect_cases calls with each argument vector.
  expect_cases(compute_of<&bmed_bmr>, cases);
}

TEST(BiomechanicsFastPaths, ElbowLever) {
  // All six inputs pass through F, so this helper can only build float arguments. The int case
  // below is therefore made by copying a row and replacing one entry.
  const auto lever = [](double W, double d_load, double W_arm, double d_arm, double d_muscle, double theta) {
    return std::vector<PyValue>{F(W), F(d_load), F(W_arm), F(d_arm), F(d_muscle), F(theta)};
  };
  // The angle rows cover 0, PI and the double just below PI, plus NaN and inf. The overflow rows
  // push either the moment products or the weight sum past the largest double.
  std::vector<Case> cases = {
      {"worked example", lever(50, 0.35000000000000003, 15, 0.15, 0.04, 1.3962634015954636)},
      // cos(pi/2) leaves a reaction component of noise, which is taken as zero.
      {"right angle", lever(50, 0.35, 15, 0.15, 0.04, PI / 2)},
      {"obtuse", lever(50, 0.35, 15, 0.15, 0.04, 2.5)},
      {"no load", lever(0, 0.35, 0, 0.15, 0.04, 1.0)},
      {"arm only", lever(-0.0, 0.35, 15, 0.15, 0.04, 1.0)},
      {"angle zero", lever(50, 0.35, 15, 0.15, 0.04, 0.0)},
      {"angle pi", lever(50, 0.35, 15, 0.15, 0.04, PI)},
      {"angle just below pi", lever(50, 0.35, 15, 0.15, 0.04, below(PI))},
      {"angle NaN", lever(50, 0.35, 15, 0.15, 0.04, NaN)},
      {"angle inf", lever(50, 0.35, 15, 0.15, 0.04, INF)},
      // sin of the least angle times the muscle's arm is zero: ZeroDivision.
      {"least angle", lever(50, 0.35, 15, 0.15, 0.04, TINY)},
      {"moments overflow", lever(1e308, 1e10, 1e308, 1e10, 0.04, 1.0)},
      {"weights overflow", lever(1.7e308, 1.0, 1.7e308, 1.0, 0.04, 1.0)},
  };
  // Only the two weights and the load and muscle arms are swept with bad values. d_arm and theta
  // keep their ordinary values, 0.15 and 1.0.
  for (double bad : {0.0, -1.0, NaN, INF, -INF}) {
    cases.push_back({"W " + std::to_string(bad), lever(bad, 0.35, 15, 0.15, 0.04, 1.0)});
    cases.push_back({"W_arm " + std::to_string(bad), lever(50, 0.35, bad, 0.15, 0.04, 1.0)});
    cases.push_back({"d_load " + std::to_string(bad), lever(50, bad, 15, 0.15, 0.04, 1.0)});
    cases.push_back({"d_muscle " + std::to_string(bad), lever(50, 0.35, 15, 0.15, bad, 1.0)});
  }
  // Starts from a valid float row, so the int weight is the only thing that can divert the call
  // from the fast path.
  std::vector<PyValue> int_weight = lever(50, 0.35, 15, 0.15, 0.04, 1.0);
  int_weight[0] = I(50);
  cases.push_back({"W an int", int_weight});
  expect_cases(compute_of<&bmed_elbow_lever_muscle_force>, cases);
}

TEST(BiomechanicsFastPaths, IndicatorDilution) {
  // The worked curve has nine samples spaced 2 units apart from 0 to 16. It rises to 4.1 at t = 6
  // and tails off to 0.2.
  const PyValue worked_t = FLOATS({0, 2, 4, 6, 8, 10, 12, 14, 16});
  const PyValue worked_c = FLOATS({0, 0.5, 2.8, 4.1, 3.5, 2.2, 1.1, 0.5, 0.2});
  std::vector<double> long_t, long_c;  // more samples than the fast path keeps on its stack
  // Builds times 0, 0.25, …, 24.75. The concentrations follow i(100 - i)/1000, which is zero at i
  // = 0 and peaks at 2.5 at i = 50. The result is a smooth, non-negative curve long enough to
  // exceed the fast path's stack storage.
  for (int i = 0; i < 100; ++i) {
    long_t.push_back(0.25 * i);
    long_c.push_back(i * (100 - i) * 1e-3);
  }
  // One indicator mass is shared by every row except the "mass" rows at the end of the table.
  const PyValue m = F(4.9999999999999996e-06);
  // The rows cover list shape (length, equal lengths, strictly rising times), element type and
  // finiteness, and the area arithmetic (NaN, infinity, overflow, underflow), each in isolation.
  const std::vector<Case> cases = {
      {"worked example", {m, worked_t, worked_c}},
      {"the same list twice", {m, worked_t, worked_t}},
      {"two samples", {m, FLOATS({1, 3}), FLOATS({2, 0})}},
      {"a hundred samples", {m, PyValue::new_float_list(long_t), PyValue::new_float_list(long_c)}},
      {"one sample", {m, FLOATS({1}), FLOATS({2})}},
      {"empty", {m, FLOATS({}), FLOATS({})}},
      {"lengths differ", {m, FLOATS({0, 1, 2}), FLOATS({0, 1})}},
      {"times repeat", {m, FLOATS({0, 1, 1, 2}), FLOATS({0, 1, 2, 0})}},
      {"times fall", {m, FLOATS({0, 2, 1, 3}), FLOATS({0, 1, 2, 0})}},
      {"negative concentration", {m, FLOATS({0, 1, 2}), FLOATS({0, -1e-300, 1})}},
      {"negative zero concentration", {m, FLOATS({0, 1, 2}), FLOATS({-0.0, 1, 0})}},
      {"no area", {m, FLOATS({0, 1, 2}), FLOATS({0, 0, 0})}},
      // An infinite step times a zero sum is NaN: no area.
      {"NaN area", {m, FLOATS({-1e308, 1e308, 1e308 + 1e292}), FLOATS({0, 0, 1})}},
      {"infinite area", {m, FLOATS({-1e308, 1e308}), FLOATS({1, 1})}},
      // dt * (c0 + c1) overflows before the halving.
      {"trapezoid overflows", {m, FLOATS({0, 1e308}), FLOATS({1, 1})}},
      // An area above zero whose conversion is zero: ZeroDivision.
      {"area vanishes in the conversion", {m, FLOATS({0, 2e-323}), FLOATS({0, 1})}},
      {"an int time", {m, LIST({I(0), F(1), F(2)}), FLOATS({0, 1, 0})}},
      {"an int concentration", {m, FLOATS({0, 1, 2}), LIST({F(0), I(1), F(0)})}},
      {"a text concentration", {m, FLOATS({0, 1, 2}), LIST({F(0), S("1"), F(0)})}},
      {"an infinite time", {m, FLOATS({0, 1, INF}), FLOATS({0, 1, 0})}},
      {"a NaN concentration", {m, FLOATS({0, 1, 2}), FLOATS({0, NaN, 0})}},
      {"times a tuple", {m, TUPLE({F(0), F(1), F(2)}), FLOATS({0, 1, 0})}},
      {"mass zero", {F(0), worked_t, worked_c}},
      {"mass NaN", {F(NaN), worked_t, worked_c}},
      {"mass inf", {F(INF), worked_t, worked_c}},
      {"mass an int", {I(5), worked_t, worked_c}},
      {"mass huge", {F(1e308), FLOATS({0, 1e-300}), FLOATS({1, 1})}},
  };
  // The int, text and tuple rows check that a non-float element or container gives the same answer
  // on both paths.
  expect_cases(compute_of<&bmed_indicator_dilution_cardiac_output>, cases);
}

TEST(BiomechanicsFastPaths, Poiseuille) {
  // Takes pressure drop, radius, length and viscosity in that order, all as floats.
  const auto flow = [](double dP, double r, double L, double mu) { return std::vector<PyValue>{F(dP), F(r), F(L), F(mu)}; };
  // A radius of 1e77 keeps r ** 4 finite at about 1e308, while 1e80 takes it past the largest
  // double. That pair brackets the Overflow edge.
  std::vector<Case> cases = {
      {"worked example", flow(533.28954966, 0.002, 0.1, 0.0035)},
      // The mean velocity lies next to a twelve-digit rounding edge, where its last bit shows.
      {"velocity at a rounding edge", flow(533.28954966, 0.0018845883835694696, 0.1, 0.0035)},
      {"wide vessel", flow(1e4, 1e77, 1.0, 1.0)},
      // r ** 4 overflows: Overflow, not a refusal.
      {"radius overflows", flow(1e4, 1e80, 1.0, 1.0)},
      // r ** 4 underflows to zero, so the resistance divides by zero.
      {"radius underflows", flow(1e4, 1e-90, 1.0, 1.0)},
      {"viscous term underflows", flow(1e4, 0.002, 1e-300, 1e-300)},
  };
  // Length is not swept here; its only off-type row is the int added after the loop.
  for (double bad : {0.0, -1.0, NaN, INF, -INF}) {
    cases.push_back({"dP " + std::to_string(bad), flow(bad, 0.002, 0.1, 0.0035)});
    cases.push_back({"r " + std::to_string(bad), flow(533.0, bad, 0.1, 0.0035)});
    cases.push_back({"mu " + std::to_string(bad), flow(533.0, 0.002, 0.1, bad)});
  }
  // An int length in an otherwise float row, checking that the type alone is handled the same on
  // both paths.
  cases.push_back({"L an int", {F(533.0), F(0.002), I(1), F(0.0035)}});
  expect_cases(compute_of<&bmed_poiseuille_vessel_flow>, cases);
}

TEST(BiomechanicsFastPaths, StandardLinearSolidAndKelvinVoigt) {
  // A single five-float helper serves both standard-linear-solid tables, though they read the
  // slots differently. The loop labels show relaxation as strain, E_inf, E1, eta, t and creep as
  // stress, E_inf, E1, eta, t.
  const auto five = [](double a, double b, double c, double d, double t) {
    return std::vector<PyValue>{F(a), F(b), F(c), F(d), F(t)};
  };
  // The rows include t = -0.0 next to t = 0.0. Both paths must treat the signed zero identically
  // at the step.
  std::vector<Case> relaxation = {
      {"worked example", five(0.05, 5e4, 1e5, 2e5, 1.0)},
      {"at the step", five(0.05, 5e4, 1e5, 2e5, 0.0)},
      {"at negative zero", five(0.05, 5e4, 1e5, 2e5, -0.0)},
      {"exponent overflows to -inf", five(0.05, 5e4, 1e300, 2e5, 1e300)},
      {"stress overflows", five(1e300, 1e300, 1e5, 2e5, 1.0)},
  };
  std::vector<Case> creep = {
      {"worked example", five(1e4, 5e4, 1e5, 2e5, 2.0)},
      {"at the step", five(1e4, 5e4, 1e5, 2e5, 0.0)},
      {"long after", five(1e4, 5e4, 1e5, 2e5, 1e300)},
      // E_inf * E1 underflows to zero: ZeroDivision.
      {"moduli underflow", five(1e4, 1e-200, 1e-200, 2e5, 2.0)},
      // tau_c underflows to zero, also at t = 0.
      {"time constant underflows", five(1e4, 1e10, 1e10, 1e-320, 2.0)},
      {"time constant underflows at the step", five(1e4, 1e10, 1e10, 1e-320, 0.0)},
  };
  // Kelvin–Voigt takes four arguments, so its rows are written out rather than built with five.
  std::vector<Case> kelvin = {
      {"worked example", {F(1e4), F(1e5), F(5e5), F(3.0)}},
      {"at the step", {F(1e4), F(1e5), F(5e5), F(0.0)}},
      {"small time", {F(1e4), F(1e5), F(5e5), F(1e-20)}},
      {"exponent overflows to -inf", {F(1e4), F(1e300), F(1e-300), F(1e300)}},
      {"t an int", {F(1e4), F(1e5), F(5e5), I(3)}},
  };
  // Each table sweeps three of its inputs with bad values; the remaining inputs keep their worked
  // values.
  for (double bad : {0.0, -1.0, NaN, INF, -INF}) {
    const std::string v = std::to_string(bad);
    relaxation.push_back({"eps0 " + v, five(bad, 5e4, 1e5, 2e5, 1.0)});
    relaxation.push_back({"eta " + v, five(0.05, 5e4, 1e5, bad, 1.0)});
    relaxation.push_back({"t " + v, five(0.05, 5e4, 1e5, 2e5, bad)});
    creep.push_back({"E_inf " + v, five(1e4, bad, 1e5, 2e5, 2.0)});
    creep.push_back({"E1 " + v, five(1e4, 5e4, bad, 2e5, 2.0)});
    creep.push_back({"t " + v, five(1e4, 5e4, 1e5, 2e5, bad)});
    kelvin.push_back({"sigma " + v, {F(bad), F(1e5), F(5e5), F(3.0)}});
    kelvin.push_back({"E " + v, {F(1e4), F(bad), F(5e5), F(3.0)}});
    kelvin.push_back({"t " + v, {F(1e4), F(1e5), F(5e5), F(bad)}});
  }
  expect_cases(compute_of<&bmed_sls_stress_relaxation>, relaxation);
  expect_cases(compute_of<&bmed_sls_creep>, creep);
  expect_cases(compute_of<&bmed_kelvin_voigt_creep>, kelvin);
}

TEST(BiomechanicsFastPaths, Windkessel) {
  const auto decay = [](double P0, double Pv, double R, double C, double t) {
    return std::vector<PyValue>{F(P0), F(Pv), F(R), F(C), F(t)};
  };
  // These values are the worked example's inputs. They are shared by both the decay table and the
  // impedance table.
  const double P0 = 15998.6864898, Pv = 666.611937075, R = 133322387.41500002, C = 1.1250923637684845e-08;
  // Pv is placed at P0 and one double on each side of it, so the comparison of venous against
  // starting pressure is tested exactly at its edge.
  std::vector<Case> decays = {
      {"worked example", decay(P0, Pv, R, C, 0.5)},
      {"venous pressure zero", decay(P0, 0.0, R, C, 0.5)},
      {"at the start", decay(P0, Pv, R, C, 0.0)},
      {"venous pressure just below", decay(P0, below(P0), R, C, 0.5)},
      {"venous pressure at the start", decay(P0, P0, R, C, 0.5)},
      {"venous pressure above", decay(P0, above(P0), R, C, 0.5)},
      // R * C underflows to zero: ZeroDivision.
      {"time constant underflows", decay(P0, Pv, 1e-200, 1e-200, 0.5)},
      {"Pv an int", {F(P0), I(666), F(R), F(C), F(0.5)}},
  };
  for (double bad : {0.0, -1.0, NaN, INF, -INF}) {
    const std::string v = std::to_string(bad);
    // A bad P0 is paired with a Pv of 0.0 rather than the worked Pv.
    decays.push_back({"P0 " + v, decay(bad, 0.0, R, C, 0.5)});
    decays.push_back({"C " + v, decay(P0, Pv, R, bad, 0.5)});
    decays.push_back({"Pv " + v, decay(P0, bad, R, C, 0.5)});
    decays.push_back({"t " + v, decay(P0, Pv, R, C, bad)});
  }
  expect_cases(compute_of<&bmed_windkessel_diastolic_decay>, decays);

  // Zc is taken as a PyValue so rows can pass None, an int or a float for it. The other three
  // numbers are always floats.
  const auto impedance = [](std::string_view model, double R, double C, double f, PyValue Zc) {
    return std::vector<PyValue>{S(model), F(R), F(C), F(f), Zc};
  };
  // Zc is tried with and without each model. An unknown model name and a non-text model probe the
  // refusals.
  std::vector<Case> impedances = {
      {"worked example", impedance("two_element", R, C, 1.2, NONE())},
      {"three elements", impedance("three_element", R, C, 1.2, F(6.7e6))},
      {"three elements without Zc", impedance("three_element", R, C, 1.2, NONE())},
      {"two elements with Zc", impedance("two_element", R, C, 1.2, F(6.7e6))},
      {"Zc an int", impedance("three_element", R, C, 1.2, I(6700000))},
      {"unknown model", impedance("four_element", R, C, 1.2, NONE())},
      {"model not a text", {I(2), F(R), F(C), F(1.2), NONE()}},
      // x ** 2 overflows: Overflow, not a refusal.
      {"square overflows", impedance("two_element", 1e154, 1.0, 1.0, NONE())},
      // x itself is infinite: its square is infinite, and the imaginary part NaN.
      {"product overflows", impedance("two_element", 1e200, 1e200, 1.0, NONE())},
  };
  // Bad Zc values go only to the three-element model, while bad R and f use the two-element model
  // with no Zc.
  for (double bad : {0.0, -1.0, NaN, INF, -INF}) {
    const std::string v = std::to_string(bad);
    impedances.push_back({"R " + v, impedance("two_element", bad, C, 1.2, NONE())});
    impedances.push_back({"f " + v, impedance("two_element", R, C, bad, NONE())});
    impedances.push_back({"Zc " + v, impedance("three_element", R, C, 1.2, F(bad))});
  }
  expect_cases(compute_of<&bmed_windkessel_input_impedance>, impedances);
}

}  // namespace
}  // namespace bms
