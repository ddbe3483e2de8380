// X-ray attenuation through layers: transmitted fraction and intensity against Python's
// arithmetic, underflow to zero, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/medical_imaging/xray.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedXrayAttenuation, TransmissionThroughLayers) {
  struct Case {
    double I0;
    PyValue mu_rho, rho, x;
    double T, I;
  };
  const std::vector<Case> cases = {
      {1000, FLOATS({0.2, 0.5, 0.2}), FLOATS({1, 1.85, 1}), FLOATS({2, 1, 3}), 0.145875756856, 145.875756856},
      // The exponent is an exact sum, so the order of the layers does not matter.
      {1000, FLOATS({0.5, 0.2, 0.2}), FLOATS({1.85, 1, 1}), FLOATS({1, 3, 2}), 0.145875756856, 145.875756856},
      {50, FLOATS({0.18}), FLOATS({1.06}), FLOATS({10}), 0.148376843727, 7.41884218635},
      {50, FLOATS({0.18, 1.0}), FLOATS({1.06, 1.0}), FLOATS({0, 0}), 1.0, 50.0},
      // Beyond an exponent of about 745 exp underflows: a normal answer of zero.
      {50, FLOATS({100}), FLOATS({10}), FLOATS({1}), 0.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_xray_attenuation_layers(F(c.I0), c.mu_rho, c.rho, c.x)), (Items{{"T", c.T}, {"I", c.I}}))
        << describe(c.mu_rho) << " " << describe(c.x);
}

TEST(BmedXrayAttenuation, RefusalsInOrder) {
  const std::string intensity = "refused: I0 must be a positive number";
  const std::string layers = "refused: give one mass attenuation coefficient, density and thickness per layer";
  const std::string coefficients = "refused: attenuation coefficients and densities must be positive";
  const std::string thickness = "refused: thicknesses cannot be negative";
  const PyValue three = FLOATS({0.2, 0.5, 0.2}), rho = FLOATS({1, 1.85, 1}), x = FLOATS({2, 1, 3});
  struct Case {
    PyValue I0, mu_rho, rho, x;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(0), FLOATS({}), FLOATS({1}), FLOATS({-1}), intensity},
      {F(-5), three, rho, x, intensity},
      {F(INFINITY), three, rho, x, intensity},
      {B(true), three, rho, x, intensity},
      {F(1000), FLOATS({}), FLOATS({}), FLOATS({}), layers},
      {F(1000), three, FLOATS({1, 1.85}), FLOATS({-1, -1}), layers},
      {F(1000), three, rho, FLOATS({2, 1}), layers},
      {F(1000), FLOATS({0.2, 0.0, 0.2}), rho, x, coefficients},
      {F(1000), three, FLOATS({1, 1.85, -1}), x, coefficients},
      {F(1000), three, FLOATS({1, NAN, 1}), x, coefficients},
      // A coefficient fault is reported before a thickness fault.
      {F(1000), three, FLOATS({1, 0, 1}), FLOATS({-2, 1, 3}), coefficients},
      {F(1000), three, rho, FLOATS({2, -1e-9, 3}), thickness},
      {F(1000), three, rho, FLOATS({2, 1, NAN}), thickness},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_xray_attenuation_layers(c.I0, c.mu_rho, c.rho, c.x)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
