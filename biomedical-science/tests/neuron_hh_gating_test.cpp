// Hodgkin-Huxley steady-state gating at a clamped potential: values, the inclusive range and
// the order of the refusals.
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

// V is in volts and both range ends are included. At -55 and -40 mV a rate formula has the form
// 0/0, and these cases need finite gates there. At 0 V, n_inf matches the long-time n of the clamp
// test.
TEST(NeuronHhGating, Values) {
  struct Case {
    const char* name;
    double V;
    double m, h, n;
  };
  const Case cases[] = {
      {"index worked example, -65 mV", -0.065, 0.0529324852572, 0.596120753508, 0.317676914061},
      {"second template, -20 mV", -0.02, 0.875693546092, 0.00894348028244, 0.83517846271},
      {"lower bound -150 mV included", -0.15, 4.08569003673e-07, 0.999997935768, 0.000196573629692},
      {"upper bound +100 mV included", 0.1, 0.999970154017, 1.8287789634e-05, 0.989851174898},
      {"-55 mV, alpha_n's singular point", -0.055, 0.158052389006, 0.262632242162, 0.47548378768},
      {"-40 mV, alpha_m's singular point", -0.04, 0.500648631578, 0.0504414922416, 0.678590974145},
      {"0 V", 0.0, 0.974158607323, 0.00278835943338, 0.908727827967},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_hh_gating_steady_state(F(c.V))),
              (Outputs{{"m_inf", c.m}, {"h_inf", c.h}, {"n_inf", c.n}}));
  }
}

// A bool or a string fails the finiteness check, not a type check. The range test is on volts with
// inclusive ends: one ulp outside -0.15 or 0.1 is refused, as are 1.0 and -65.0.
TEST(NeuronHhGating, Refusals) {
  const std::string finite = "V must be a finite number";
  const std::string range = "V must lie between -150 mV and +100 mV";
  const std::pair<PyValue, std::string> cases[] = {
      {F(NaN), finite},
      {F(INF), finite},
      {F(-INF), finite},
      {B(false), finite},
      {S("-0.065"), finite},
      {F(-0.15000000000000002), range},
      {F(0.10000000000000002), range},
      {F(1.0), range},
      {F(-65.0), range},
  };
  // describe(v) labels which input failed.
  for (const auto& [v, message] : cases)
    EXPECT_EQ(refusal_text(bmed_hh_gating_steady_state(v)), message) << describe(v);
}

}  // namespace
}  // namespace bms
