// The leaky integrate-and-fire firing rate: values, the firing and reset conditions and the
// order of the refusals.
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

// The fields are in the same order as the arguments of bmed_lif_firing_rate, so run passes them
// straight through.
struct Inputs {
  double tau, r, i, rest, th, reset, ref;
};

PyResult run(const Inputs& x) {
  return bmed_lif_firing_rate(F(x.tau), F(x.r), F(x.i), F(x.rest), F(x.th), F(x.reset), F(x.ref));
}

TEST(NeuronLifFiringRate, Values) {
  struct Case {
    const char* name;
    Inputs in;
    double rate, isi;
  };
  const Case cases[] = {
      {"index worked example", {0.02, 1e8, 3e-10, -0.07, -0.05, -0.07, 0.002}, 41.7149068741, 0.0239722457734},
      {"second template", {0.01, 5e7, 5e-10, -0.065, -0.05, -0.068, 0.001}, 88.5253904802, 0.0112961941718},
      {"no refractory period", {0.02, 1e8, 3e-10, -0.07, -0.05, -0.07, 0.0}, 45.5119613313, 0.0219722457734},
      {"I = 0 with rest above threshold", {0.02, 1e8, 0.0, -0.04, -0.05, -0.07, 0.002}, 41.7149068741, 0.0239722457734},
      {"a negative current that still reaches threshold",
       {0.02, 1e8, -1e-10, -0.03, -0.05, -0.07, 0.002},
       41.7149068741,
       0.0239722457734},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs must come in the order rate, then ISI.
    EXPECT_EQ(float_items(run(c.in)), (Outputs{{"rate", c.rate}, {"ISI", c.isi}}));
  }
}

TEST(NeuronLifFiringRate, RefusalsInOrder) {
  const std::string positive = "tau_m and R_m must be a positive number";
  const std::string refractory = "the refractory period t_ref must be zero or positive";
  const std::string finite = "I, V_rest, V_th and V_reset must be a finite number";
  const std::string reset = "the reset potential must lie below the threshold";
  const std::string no_fire = "the input does not bring the membrane to threshold: the neuron does not fire";
  struct Case {
    Inputs in;
    std::string message;
  };
  const Case cases[] = {
      {{0.0, 1e8, NaN, -0.07, -0.05, -0.07, -1.0}, positive},
      {{0.02, INF, 3e-10, -0.07, -0.05, -0.07, 0.002}, positive},
      {{0.02, 1e8, NaN, -0.07, -0.05, -0.07, -0.001}, refractory},
      {{0.02, 1e8, 3e-10, -0.07, -0.05, -0.07, NaN}, refractory},
      {{0.02, 1e8, INF, -0.07, -0.05, -0.07, 0.002}, finite},
      {{0.02, 1e8, 3e-10, -0.07, -0.05, NaN, 0.002}, finite},
      {{0.02, 1e8, 3e-10, -0.07, -0.05, -0.05, 0.002}, reset},
      {{0.02, 1e8, 1e-10, -0.07, -0.05, -0.04, 0.002}, reset},
      {{0.02, 1e8, 1e-10, -0.07, -0.05, -0.07, 0.002}, no_fire},
      {{0.02, 1e8, 2e-10, -0.07, -0.05, -0.07, 0.002}, no_fire},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(refusal_text(run(cases[i].in)), cases[i].message) << i;
}

// With the ratio at 1 its logarithm is 0, and with t_ref = 0 the interval is zero, so the rate's
// division fails as an error rather than a refusal.
TEST(NeuronLifFiringRate, ZeroIntervalFailsWithoutRefusing) {
  // V_inf so far above both potentials that q rounds to 1, with no refractory period.
  PyResult r = run({0.02, 1.0, 1e300, -0.07, -0.05, -0.07, 0.0});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision);
}

}  // namespace
}  // namespace bms
