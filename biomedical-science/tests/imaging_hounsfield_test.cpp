// Hounsfield units: the default air coefficient, materials below air and at water, and the
// refusals of the coefficients and of the air interval.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/medical_imaging/hounsfield.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// Each expected HU agrees with 1000·(mu − mu_water)/(mu_water − mu_air), and each mu_rel with
// mu/mu_water. For example, 20, 19 and 0.02 give 1000·1/18.98 = 52.687 and 20/19 = 1.0526. An air
// value of 18.999 leaves a divisor of only 0.001, so a mu of 38 gives 19 000 000.
TEST(BmedHounsfieldUnits, ValuesAgainstPythonFloats) {
  struct Case {
    double mu, mu_water, mu_air, hu, mu_rel;
  };
  const std::vector<Case> cases = {
      {38.0, 19.0, 0.0, 1000.0, 2.0},  // the worked example, without mu_air
      {20.0, 19.0, 0.02, 52.6870389884, 1.05263157895},
      {19.0, 19.0, 0.0, 0.0, 1.0},
      // Less attenuating than the stated air: accepted, below -1000.
      {0.01, 19.0, 0.02, -1000.52687039, 0.000526315789474},
      {38.0, 19.0, 18.999, 19000000.0, 2.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_hounsfield_units(F(c.mu), F(c.mu_water), F(c.mu_air))),
              (Items{{"HU", c.hu}, {"mu_rel", c.mu_rel}}))
        << c.mu << " " << c.mu_water << " " << c.mu_air;
}

// The air interval is half-open: zero is accepted, but a value equal to mu_water is refused.
// Negative, NaN and infinite air values are refused as well.
TEST(BmedHounsfieldUnits, RefusalsInOrder) {
  const std::string positive = "refused: the attenuation coefficients must be a positive number";
  const std::string air = "refused: the air coefficient must lie in [0, mu_water)";
  struct Case {
    PyValue mu, mu_water, mu_air;
    std::string expected;
  };
  // A bad mu paired with a bad mu_air (−1 with −5) still reports the coefficients, so positivity
  // is checked before the air interval.
  const std::vector<Case> cases = {
      {F(-38.0), F(19.0), F(0.0), positive},    {F(0.0), F(19.0), F(0.0), positive},
      {F(38.0), F(0.0), F(0.0), positive},      {F(NAN), F(19.0), F(0.0), positive},
      {F(38.0), F(INFINITY), F(0.0), positive}, {F(-1.0), F(19.0), F(-5.0), positive},
      {F(38.0), F(19.0), F(19.0), air},         {F(38.0), F(19.0), F(-0.001), air},
      {F(38.0), F(19.0), F(25.0), air},         {F(38.0), F(19.0), F(NAN), air},
      {F(38.0), F(19.0), F(INFINITY), air},     {F(38.0), F(19.0), F(-INFINITY), air},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_hounsfield_units(c.mu, c.mu_water, c.mu_air)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
