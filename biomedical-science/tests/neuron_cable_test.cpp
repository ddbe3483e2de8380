// The passive cable in steady state: the three far-end conditions, the length rules and the
// order of the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/cable.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// The inputs of one call. L is empty for a cable with no stated length, and run passes that as
// None.
struct Inputs {
  double Rm, Ri, d, x, V0;
  const char* end;
  std::optional<double> L;
};

// end is always passed as text here; the call with no end at all is made directly in
// RefusalsInOrder.
PyResult run(const Inputs& c) {
  return bmed_cable_steady_state(F(c.Rm), F(c.Ri), F(c.d), F(c.x), F(c.V0), S(c.end), c.L ? F(*c.L) : NONE());
}

// The expected values agree with λ = sqrt(Rm·d/(4·Ri)) = 0.001 m and R∞ = λ·4·Ri/(π·d²) = 318 309
// 886. The infinite cable gives V0·exp(−x/λ). A sealed end gives V0·cosh((L − x)/λ)/cosh(L/λ) with
// R∞·coth(L/λ), and a killed end uses sinh instead, with R∞·tanh(L/λ). For x = 0.3 mm and a sealed
// L of 1 mm, cosh(0.7)/cosh(1) = 0.8134, so V_x = 0.0081342.
TEST(NeuronCable, Values) {
  struct Case {
    const char* name;
    Inputs in;
    double V_x, R_in;
  };
  // With L = 10 m, L/λ is 10 000, far beyond where cosh and sinh fit in a double, yet the expected
  // values equal the semi-infinite ones exactly.
  const Case cases[] = {
      {"index worked example", {2.0, 1.0, 2e-6, 0.0003, 0.01, "sealed", 0.001}, 0.0081341763827, 417952112.283},
      {"second template", {1.0, 2.0, 4e-6, 0.0005, -0.005, "infinite", std::nullopt}, -0.00246534345698, 112539539.52},
      {"killed end", {2.0, 1.0, 2e-6, 0.0003, 0.01, "killed", 0.001}, 0.00645492623682, 242422949.101},
      {"x = L at a killed end", {2.0, 1.0, 2e-6, 0.001, 0.01, "killed", 0.001}, 0.0, 242422949.101},
      {"x = L at a sealed end", {2.0, 1.0, 2e-6, 0.001, 0.01, "sealed", 0.001}, 0.00648054273664, 417952112.283},
      {"x = 0, sealed", {2.0, 1.0, 2e-6, 0.0, 0.01, "sealed", 0.001}, 0.01, 417952112.283},
      {"x = 0, killed", {2.0, 1.0, 2e-6, 0.0, 0.01, "killed", 0.001}, 0.01, 242422949.101},
      {"x = 0, infinite", {2.0, 1.0, 2e-6, 0.0, 0.01, "infinite", std::nullopt}, 0.01, 318309886.184},
      {"a long sealed cable is semi-infinite",
       {2.0, 1.0, 2e-6, 0.0003, 0.01, "sealed", 10.0},
       0.00740818220682,
       318309886.184},
      {"a long killed cable is semi-infinite",
       {2.0, 1.0, 2e-6, 0.0003, 0.01, "killed", 10.0},
       0.00740818220682,
       318309886.184},
      {"the semi-infinite cable itself",
       {2.0, 1.0, 2e-6, 0.0003, 0.01, "infinite", std::nullopt},
       0.00740818220682,
       318309886.184},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(run(c.in)), (Outputs{{"V_x", c.V_x}, {"R_in", c.R_in}}));
  }
}

// Each case also breaks the checks listed after its own message, so each one shows that its check
// comes first. For example, the first case also has a negative x, a NaN V0, an unknown end and a
// zero L. The end name must match exactly, lower case included.
TEST(NeuronCable, RefusalsInOrder) {
  const std::string positive = "Rm, Ri and d must be a positive number";
  const std::string position = "the position x must be zero or positive";
  const std::string v0 = "V0 must be a finite number";
  const std::string end = "end is sealed, killed or infinite";
  const std::string has_l = "an infinite cable has no length L";
  const std::string needs_l = "a finite cable needs its length L";
  const std::string l_positive = "the length L must be a positive number";
  const std::string on_cable = "x must lie on the cable (x <= L)";
  struct Case {
    Inputs in;
    std::string message;
  };
  const Case cases[] = {
      {{0.0, 1.0, 2e-6, -1.0, NaN, "open", 0.0}, positive},
      {{2.0, INF, 2e-6, 0.0003, 0.01, "sealed", 0.001}, positive},
      {{2.0, 1.0, NaN, 0.0003, 0.01, "sealed", 0.001}, positive},
      {{2.0, 1.0, 2e-6, -0.0001, NaN, "open", 0.001}, position},
      {{2.0, 1.0, 2e-6, INF, 0.01, "sealed", 0.001}, position},
      {{2.0, 1.0, 2e-6, 0.0003, NaN, "open", 0.001}, v0},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "open", 0.001}, end},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "Sealed", 0.001}, end},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "infinite", 0.0}, has_l},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "infinite", 0.001}, has_l},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "sealed", std::nullopt}, needs_l},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "killed", std::nullopt}, needs_l},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "sealed", 0.0}, l_positive},
      {{2.0, 1.0, 2e-6, 0.0003, 0.01, "killed", INF}, l_positive},
      {{2.0, 1.0, 2e-6, 0.0011, 0.01, "sealed", 0.001}, on_cable},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(refusal_text(run(cases[i].in)), cases[i].message) << i;
  EXPECT_EQ(refusal_text(bmed_cable_steady_state(F(2.0), F(1.0), F(2e-6), F(0.0), F(0.01), NONE(), NONE())), end);
}

// L = 1e-30 with x = 0 passes every check, yet at L/λ = 1e-27 both finite ends fail with
// ZeroDivision instead of giving a refusal.
TEST(NeuronCable, VanishinglyShortCableFailsWithoutRefusing) {
  for (const char* end : {"sealed", "killed"}) {
    PyResult r = run({2.0, 1.0, 2e-6, 0.0, 0.01, end, 1e-30});
    ASSERT_FALSE(r) << end;
    EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision) << end;
  }
}

}  // namespace
}  // namespace bms
