// The Goldman-Hodgkin-Katz voltage equation: values, symmetries and the order of its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/ghk.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Field order matches bmed_ghk_voltage's parameters, so run can forward them one by one.
struct Inputs {
  double T, PK, PNa, PCl, K_o, K_i, Na_o, Na_i, Cl_o, Cl_i;
};

PyResult run(const Inputs& x) {
  return bmed_ghk_voltage(F(x.T), F(x.PK), F(x.PNa), F(x.PCl), F(x.K_o), F(x.K_i), F(x.Na_o), F(x.Na_i), F(x.Cl_o),
                          F(x.Cl_i));
}

// Case 0 of the value table and the base for the symmetry cases.
constexpr Inputs EXAMPLE = {310.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0};

// Exchanging each inside and outside concentration negates V_m. Scaling every permeability by 3
// leaves it unchanged, since only their ratios enter the logarithm. With PNa = PCl = 0, V_m = RT/F
// ln(4/140) = -0.0949766 V. An overflowing numerator (1e300 * 1e300) yields inf rather than a
// refusal.
TEST(NeuronGhkVoltage, Values) {
  struct Case {
    const char* name;
    Inputs in;
    double V_m;
  };
  const Case cases[] = {
      {"index worked example", EXAMPLE, -0.0750662761527},
      {"second template, 6.3 degC", {279.45, 1.0, 0.03, 0.1, 20.0, 400.0, 440.0, 50.0, 560.0, 52.0}, -0.0596663029087},
      {"equal concentrations give 0", {300.0, 1.0, 0.04, 0.45, 10.0, 10.0, 20.0, 20.0, 30.0, 30.0}, 0.0},
      {"PNa = PCl = 0 is the K Nernst potential",
       {310.0, 1.0, 0.0, 0.0, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0},
       -0.0949766192372},
      {"inside and outside exchanged", {310.0, 1.0, 0.04, 0.45, 140.0, 4.0, 12.0, 145.0, 4.0, 116.0}, 0.0750662761527},
      {"permeabilities scaled together",
       {310.0, 3.0, 0.12, 1.35, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0},
       -0.0750662761527},
      {"an overflowing numerator", {310.0, 1e300, 0.0, 0.0, 1e300, 1.0, 1.0, 1.0, 1.0, 1.0}, INF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(run(c.in)), (Outputs{{"V_m", c.V_m}}));
  }
  // Ints work the same way as floats.
  EXPECT_EQ(float_items(bmed_ghk_voltage(I(310), I(1), I(0), I(0), I(4), I(140), I(145), I(12), I(116), I(4))),
            (Outputs{{"V_m", -0.0949766192372}}));
}

// Checks run in the order T and PK > 0, then PNa and PCl >= 0, then every concentration > 0. Case
// 1 breaks all three groups but gets the first message. The case with PNa = PCl = 0 and K_o = 0
// shows that zero permeabilities pass while a zero concentration does not.
TEST(NeuronGhkVoltage, RefusalsInOrder) {
  const std::string positive = "the temperature T and PK must be a positive number";
  const std::string nonnegative = "PNa and PCl must be zero or positive";
  const std::string concentration = "every concentration must be a positive number";
  struct Case {
    Inputs in;
    std::string message;
  };
  const Case cases[] = {
      {{0.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0}, positive},
      {{-310.0, 1.0, -1.0, 0.45, 0.0, 140.0, 145.0, 12.0, 116.0, 4.0}, positive},
      {{INF, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0}, positive},
      {{NaN, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0}, positive},
      {{310.0, 0.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0}, positive},
      {{310.0, 1.0, -0.04, 0.45, 0.0, 140.0, 145.0, 12.0, 116.0, 4.0}, nonnegative},
      {{310.0, 1.0, 0.04, NaN, 4.0, 140.0, 145.0, 12.0, 116.0, 4.0}, nonnegative},
      {{310.0, 1.0, 0.0, 0.0, 0.0, 140.0, 145.0, 12.0, 116.0, 4.0}, concentration},
      {{310.0, 1.0, 0.04, 0.45, 4.0, 140.0, 145.0, 12.0, 116.0, -4.0}, concentration},
      {{310.0, 1.0, 0.04, 0.45, 4.0, 140.0, INF, 12.0, 116.0, 4.0}, concentration},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(refusal_text(run(cases[i].in)), cases[i].message) << "case " << i;

  // A bool is not a number here, even where its value would pass.
  EXPECT_EQ(refusal_text(
                bmed_ghk_voltage(F(310.0), B(true), F(0.0), F(0.0), F(4.0), F(140.0), F(1.0), F(1.0), F(1.0), F(1.0))),
            positive);
}

// With PNa = PCl = 0 the ratio is 1e-300 / 1e300 = 1e-600. That underflows to 0, and the log of 0
// comes back as the refusal text "math domain error".
TEST(NeuronGhkVoltage, UnderflowingRatioEndsInTheLogarithmsDomainError) {
  EXPECT_EQ(refusal_text(run({310.0, 1.0, 0.0, 0.0, 1e-300, 1e300, 1.0, 1.0, 1.0, 1.0})), "math domain error");
}

}  // namespace
}  // namespace bms
