// The worked example of each biomechanics formula answered on doubles, against the same body on
// runtime values: the same bits and work, and at every budget the same step and refusal. The
// operations themselves are held against the runtime's in arith_ops_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/biomechanics/bmi.h"
#include "bms/procedures/biomechanics/bmr.h"
#include "bms/procedures/biomechanics/elbow_lever.h"
#include "bms/procedures/biomechanics/indicator_dilution.h"
#include "bms/procedures/biomechanics/poiseuille.h"
#include "bms/procedures/biomechanics/respiratory_mechanics.h"
#include "bms/procedures/biomechanics/viscoelastic.h"
#include "bms/procedures/biomechanics/windkessel.h"
#include "doubles_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Each row must answer on doubles, moving the thread's count of double answers by exactly one. It
// must then match its run with the double arithmetic turned off on float bits or description, step
// count and limit flag, both with no limit and at every budget.
TEST(BiomechanicsOnDoubles, WorkedExamplesAnswerOnDoubles) {
  // These are shared by the diastolic decay and input impedance rows, so both computes are fed
  // identical bits for R and C.
  const double P0 = 15998.6864898, Pv = 666.611937075, R = 133322387.41500002, C = 1.1250923637684845e-08;
  // Arguments go in call order. No row sets long_run, so each is tried at every budget from 0 to
  // one past the steps its runtime-value run takes.
  const std::vector<WorkedExample> examples = {
      {"bmi", compute_of<&bmed_bmi>, {F(70), F(1.75)}},
      {"bmr", compute_of<&bmed_bmr>, {F(70), F(1.75), F(30), S("male"), S("mifflin_st_jeor")}},
      {"elbow lever",
       compute_of<&bmed_elbow_lever_muscle_force>,
       {F(50), F(0.35000000000000003), F(15), F(0.15), F(0.04), F(1.3962634015954636)}},
      {"indicator dilution",
       compute_of<&bmed_indicator_dilution_cardiac_output>,
       {F(4.9999999999999996e-06), FLOATS({0, 2, 4, 6, 8, 10, 12, 14, 16}),
        FLOATS({0, 0.5, 2.8, 4.1, 3.5, 2.2, 1.1, 0.5, 0.2})}},
      {"respiratory mechanics",
       compute_of<&bmed_respiratory_mechanics_fit>,
       {FLOATS({5.2, 9.8, 13.1, 15.9, 18.6, 20.2}), FLOATS({0.5, 0.5, 0.45, 0.4, 0.35, 0.3}),
        FLOATS({0, 0.1, 0.19, 0.27, 0.34, 0.4})}},
      {"poiseuille", compute_of<&bmed_poiseuille_vessel_flow>, {F(533.28954966), F(0.002), F(0.1), F(0.0035)}},
      {"stress relaxation", compute_of<&bmed_sls_stress_relaxation>, {F(0.05), F(5e4), F(1e5), F(2e5), F(1.0)}},
      {"standard solid creep", compute_of<&bmed_sls_creep>, {F(1e4), F(5e4), F(1e5), F(2e5), F(2.0)}},
      {"Kelvin-Voigt creep", compute_of<&bmed_kelvin_voigt_creep>, {F(1e4), F(1e5), F(5e5), F(3.0)}},
      {"diastolic decay", compute_of<&bmed_windkessel_diastolic_decay>, {F(P0), F(Pv), F(R), F(C), F(0.5)}},
      {"input impedance", compute_of<&bmed_windkessel_input_impedance>, {S("two_element"), F(R), F(C), F(1.2), NONE()}},
  };
  // A failure message names the row, and for a budgeted mismatch also the room. This lets the
  // disagreeing row and budget be found from the output alone.
  expect_worked_examples(examples);
}

}  // namespace
}  // namespace bms
