// The worked example of each neuron model answered on doubles, against the same body on runtime
// values: the same bits and work, and at every budget the same step and refusal. The operations
// themselves are held against the runtime's in arith_ops_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/cable.h"
#include "bms/procedures/neuron_models/fitzhugh_nagumo.h"
#include "bms/procedures/neuron_models/ghk.h"
#include "bms/procedures/neuron_models/hh_current.h"
#include "bms/procedures/neuron_models/hh_gating.h"
#include "bms/procedures/neuron_models/lif.h"
#include "bms/procedures/neuron_models/psp.h"
#include "doubles_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(NeuronOnDoubles, WorkedExamplesAnswerOnDoubles) {
  const std::vector<WorkedExample> examples = {
      {"gating steady state", compute_of<&bmed_hh_gating_steady_state>, {F(-0.065)}},
      {"potassium clamp", compute_of<&bmed_hh_potassium_conductance_clamp>, {F(360.0), F(-0.065), F(0.0), F(0.002)}},
      {"cable",
       compute_of<&bmed_cable_steady_state>,
       {F(2.0), F(1.0), F(2e-06), F(0.0003), F(0.01), S("sealed"), F(0.001)}},
      {"GHK voltage",
       compute_of<&bmed_ghk_voltage>,
       {F(310.0), F(1.0), F(0.04), F(0.45), F(4.0), F(140.0), F(145.0), F(12.0), F(116.0), F(4.0)}},
      {"GHK current", compute_of<&bmed_ghk_current_density>, {F(1e-08), I(1), F(140.0), F(4.0), F(-0.02), F(310.0)}},
      {"postsynaptic potential",
       compute_of<&bmed_postsynaptic_potential>,
       {F(0.02), F(0.005), F(100000000.0), F(5e-11), F(0.01)}},
      {"LIF subthreshold",
       compute_of<&bmed_lif_subthreshold_voltage>,
       {F(0.02), F(100000000.0), F(1.5e-10), F(-0.07), F(-0.07), F(0.01)}},
      {"LIF firing rate",
       compute_of<&bmed_lif_firing_rate>,
       {F(0.02), F(100000000.0), F(3e-10), F(-0.07), F(-0.05), F(-0.07), F(0.002)}},
      // The worked example's I is the int 0, which the doubles leave to the runtime.
      {"FitzHugh-Nagumo with I a float",
       compute_of<&bmed_fitzhugh_nagumo_fixed_point>,
       {F(0.7), F(0.8), F(0.08), F(0.0)}},
  };
  expect_worked_examples(examples);
}

// The current the resting-potential search evaluates once a potential.
TEST(NeuronOnDoubles, HodgkinHuxleyCurrentAnswersOnDoubles) {
  const auto at_rest = [] { return _hh_iv(F(-65.0), F(120.0), F(36.0), F(3.0), F(50.0), F(-77.0), F(-54.0), I(3)); };
  expect_answered_on_doubles(at_rest, "the current at rest");
}

}  // namespace
}  // namespace bms
