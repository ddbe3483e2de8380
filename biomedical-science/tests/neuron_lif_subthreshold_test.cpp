// The passive membrane's voltage under a constant current: values and the order of refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/lif.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Arguments follow bmed_lif_subthreshold_voltage's order: tau, R, I, rest, V0, t.
PyResult run(double tau, double r, double i, double rest, double v0, double t) {
  return bmed_lif_subthreshold_voltage(F(tau), F(r), F(i), F(rest), F(v0), F(t));
}

// The worked example traces as V = V_inf + (V0 - V_inf) e^(-t/tau) with V_inf = -0.07 + 1e8 ·
// 1.5e-10 = -0.055: -0.055 - 0.015 · e^(-0.5) = -0.0640979…. At t = 100 the exponent is -5000, exp
// underflows to 0 and exactly -0.055 remains.
TEST(NeuronLifSubthreshold, Values) {
  struct Case {
    const char* name;
    double tau, r, i, rest, v0, t;
    double V;
  };
  const Case cases[] = {
      {"index worked example", 0.02, 1e8, 1.5e-10, -0.07, -0.07, 0.01, -0.0640979598957},
      {"second template, a negative current", 0.01, 2e8, -5e-11, -0.065, -0.06, 0.025, -0.0737687250206},
      {"t = 0 gives V0", 0.02, 1e8, 1.5e-10, -0.07, -0.06, 0.0, -0.06},
      {"I = 0 relaxes to rest", 0.02, 1e8, 0.0, -0.07, -0.06, 0.02, -0.0663212055883},
      {"V0 at the asymptote stays there", 0.02, 1e8, 1.5e-10, -0.07, -0.055, 0.3, -0.055},
      {"an underflowing exponential gives the asymptote", 0.02, 1e8, 1.5e-10, -0.07, -0.06, 100.0, -0.055},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A single output named V is expected.
    EXPECT_EQ(float_items(run(c.tau, c.r, c.i, c.rest, c.v0, c.t)), (Outputs{{"V", c.V}}));
  }
}

// Checks run in the order positivity of tau and R, finiteness of I, rest and V0, then the time; a
// NaN or infinite tau or R fails positivity, and an infinite t is refused as a time, not accepted.
TEST(NeuronLifSubthreshold, RefusalsInOrder) {
  const std::string positive = "tau_m and R_m must be a positive number";
  const std::string finite = "I, V_rest and V0 must be a finite number";
  const std::string time = "the time t must be zero or positive";
  struct Case {
    double tau, r, i, rest, v0, t;
    std::string message;
  };
  const Case cases[] = {
      {0.0, 1e8, NaN, -0.07, -0.07, -1.0, positive},     {0.02, -1e8, 1.5e-10, -0.07, -0.07, 0.01, positive},
      {INF, 1e8, 1.5e-10, -0.07, -0.07, 0.01, positive}, {0.02, NaN, 1.5e-10, -0.07, -0.07, 0.01, positive},
      {0.02, 1e8, INF, -0.07, -0.07, -1.0, finite},      {0.02, 1e8, 1.5e-10, NaN, -0.07, 0.01, finite},
      {0.02, 1e8, 1.5e-10, -0.07, -INF, 0.01, finite},   {0.02, 1e8, 1.5e-10, -0.07, -0.07, -0.001, time},
      {0.02, 1e8, 1.5e-10, -0.07, -0.07, INF, time},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(run(c.tau, c.r, c.i, c.rest, c.v0, c.t)), c.message) << "case " << i;
  }
}

}  // namespace
}  // namespace bms
