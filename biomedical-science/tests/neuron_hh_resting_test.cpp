// The Hodgkin-Huxley resting potential: the worked example and template, the refusals of bad
// inputs, of a non-unique zero and of an unstable state.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/hh_resting.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Shared with the search test, which must return the same refusal text.
const std::string NOT_UNIQUE = "the zero-current steady state is not unique between -120 and +60 mV";
const std::string UNSTABLE =
    "the zero-current state is unstable (the model fires repetitively): there is no resting potential";

PyResult run(double gna, double gk, double gl, double ena, double ek, double el) {
  return bmed_hh_resting_potential(F(gna), F(gk), F(gl), F(ena), F(ek), F(el));
}

// Potentials and results are in volts. A leak 100 times stronger moves V_rest to -0.05526, close
// to EL = -0.054387. A weak K conductance lets it rise to about -0.0217.
TEST(NeuronHhResting, Values) {
  struct Case {
    const char* name;
    double gna, gk, gl, ena, ek, el;
    double V_rest;
  };
  const Case cases[] = {
      {"index worked example", 1200.0, 360.0, 3.0, 0.05, -0.077, -0.054387, -0.0649963793312},
      {"second template", 1000.0, 400.0, 2.0, 0.055, -0.08, -0.06, -0.0687944556326},
      {"a depolarised leak", 1200.0, 360.0, 3.0, 0.05, -0.077, -0.03, -0.0606432488796},
      {"a strong leak pulls towards EL", 1200.0, 360.0, 300.0, 0.05, -0.077, -0.054387, -0.0552606013319},
      {"a weak K conductance rests depolarised", 1200.0, 20.0, 1.0, 0.05, -0.077, -0.054387, -0.0217240575723},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(run(c.gna, c.gk, c.gl, c.ena, c.ek, c.el)), (Outputs{{"V_rest", c.V_rest}}));
  }
}

// Checks run in the order conductances > 0, then finite reversals, then strict EK < EL < ENa, then
// exactly one zero of the current on -120..+60 mV, then stability. Case 0 breaks conductances and
// ordering but gets only the conductance message. Both no zero (every current negative) and three
// zeros give NOT_UNIQUE.
TEST(NeuronHhResting, RefusalsInOrder) {
  const std::string conductances = "the conductances must be a positive number";
  const std::string reversals = "the reversal potentials must be a finite number";
  const std::string order = "the reversal potentials must satisfy EK < EL < ENa";
  struct Case {
    const char* name;
    double gna, gk, gl, ena, ek, el;
    std::string message;
  };
  const Case cases[] = {
      {"gL = 0, before the bad ordering", 1200.0, 360.0, 0.0, -0.05, 0.0, 0.0, conductances},
      {"infinite gNa", INF, 360.0, 3.0, 0.05, -0.077, -0.054387, conductances},
      {"NaN EK", 1200.0, 360.0, 3.0, 0.05, NaN, -0.054387, reversals},
      {"EL = EK", 1200.0, 360.0, 3.0, 0.05, -0.077, -0.077, order},
      {"EL = ENa", 1200.0, 360.0, 3.0, 0.05, -0.077, 0.05, order},
      {"ENa below EK", 1200.0, 360.0, 3.0, -0.1, -0.077, -0.054387, order},
      {"every current negative on the grid", 1200.0, 360.0, 3.0, 0.1, 0.07, 0.08, NOT_UNIQUE},
      {"three zeros between -120 and +60 mV", 1200.0, 100.0, 0.3, 0.05, -0.077, -0.07, NOT_UNIQUE},
      {"a unique zero that is unstable", 1200.0, 360.0, 3.0, 0.05, -0.077, -0.02, UNSTABLE},
      {"a K conductance too weak to hold the state", 1200.0, 50.0, 1.0, 0.05, -0.077, -0.054387, UNSTABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal_text(run(c.gna, c.gk, c.gl, c.ena, c.ek, c.el)), c.message);
  }
  // B(true) for gK is refused even though its value would pass.
  EXPECT_EQ(refusal_text(bmed_hh_resting_potential(F(1200.0), B(true), F(3.0), F(0.05), F(-0.077), F(-0.054387))),
            conductances);
}

TEST(NeuronHhResting, SearchAnswersVoltsAndTakesTheSodiumExponent) {
  PyResult v = _hh_rest_search(F(1200.0), F(360.0), F(3.0), F(0.05), F(-0.077), F(-0.02), I(3));
  EXPECT_NEAR(float_of(v), -0.05945466066448432, 1e-17);
  EXPECT_EQ(refusal_text(_hh_rest_search(F(1200.0), F(100.0), F(0.3), F(0.05), F(-0.077), F(-0.07), I(3))), NOT_UNIQUE);
}

}  // namespace
}  // namespace bms
