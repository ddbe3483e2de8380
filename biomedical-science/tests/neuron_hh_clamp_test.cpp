// The potassium conductance after a voltage-clamp step: values, the limits in time and the
// order of the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/hh_gating.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Potentials are in volts, as the range cases on -0.15 and 0.1 show.
PyResult run(double gk, double hold, double step, double t) {
  return bmed_hh_potassium_conductance_clamp(F(gk), F(hold), F(step), F(t));
}

// g_K = gK_max n^4. For example, 360 * 0.733436^4 = 104.17, and at t = 0, 360 * 0.317677^4 =
// 3.666. With t = 1e308 the exponent overflows to -inf, its exponential is 0, and n equals n_inf.
// When V_hold = V_step, n stays at n_inf for any t.
TEST(NeuronHhClamp, Values) {
  struct Case {
    const char* name;
    double gk, hold, step, t;
    double g_K, n;
  };
  const Case cases[] = {
      {"index worked example", 360.0, -0.065, 0.0, 0.002, 104.172166871, 0.733436128726},
      {"second template", 360.0, -0.07, -0.03, 0.005, 77.5423407387, 0.681254056831},
      {"t = 0 keeps the holding steady state", 360.0, -0.065, 0.0, 0.0, 3.66644455607, 0.317676914061},
      {"long t reaches the new steady state", 360.0, -0.065, 0.0, 1e6, 245.492264158, 0.908727827967},
      {"an exponent overflowing to -inf gives n_inf", 360.0, -0.065, 0.0, 1e308, 245.492264158, 0.908727827967},
      {"no step: n stays at n_inf", 360.0, -0.03, -0.03, 0.004, 127.481334395, 0.771411350919},
      {"the range ends are included", 360.0, -0.15, 0.1, 0.001, 135.392738322, 0.783110807872},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(run(c.gk, c.hold, c.step, c.t)), (Outputs{{"g_K", c.g_K}, {"n", c.n}}));
  }
}

// Checks run in the order gK_max, then finiteness of the potentials, then t, then range. Case 0
// breaks every check but gets only the first message. Case {-0.2, t = -1e-9} shows that t is
// checked before range. The bounds are inclusive in volts, so one ulp beyond -0.15 or 0.1 is
// refused, as is -65.0 given in millivolts.
TEST(NeuronHhClamp, RefusalsInOrder) {
  const std::string gk = "gK_max must be a positive number";
  const std::string finite = "V_hold and V_step must be a finite number";
  const std::string time = "the time t must be zero or positive";
  const std::string range = "potentials must lie between -150 mV and +100 mV";
  struct Case {
    double gk, hold, step, t;
    std::string message;
  };
  const Case cases[] = {
      {0.0, NaN, 0.0, -1.0, gk},
      {-360.0, -0.065, 0.0, 0.002, gk},
      {INF, -0.065, 0.0, 0.002, gk},
      {360.0, NaN, 0.0, -1.0, finite},
      {360.0, -0.065, INF, 0.002, finite},
      {360.0, -0.2, 0.0, -1e-9, time},
      {360.0, -0.065, 0.0, INF, time},
      // Tested in volts on the inputs, V_hold before V_step.
      {360.0, -0.15000000000000002, 0.0, 0.002, range},
      {360.0, -0.065, 0.10000000000000002, 0.002, range},
      {360.0, -65.0, 0.0, 0.002, range},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(run(c.gk, c.hold, c.step, c.t)), c.message) << "case " << i;
  }
}

}  // namespace
}  // namespace bms
