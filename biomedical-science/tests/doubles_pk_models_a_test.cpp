// The worked example of each pharmacokinetic model answered on doubles, against the same body on
// runtime values: the same bits and work, and at every budget the same step and refusal. The
// operations themselves are held against the runtime's in arith_ops_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_models/effect_site.h"
#include "bms/procedures/pharmacokinetic_models/hepatic.h"
#include "bms/procedures/pharmacokinetic_models/infusions.h"
#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"
#include "bms/procedures/pharmacokinetic_models/michaelis_menten.h"
#include "bms/procedures/pharmacokinetic_models/oral.h"
#include "bms/procedures/pharmacokinetic_models/short_infusion.h"
#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"
#include "bms/procedures/pharmacokinetic_models/two_compartment.h"
#include "doubles_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// All twenty pharmacokinetic rows must answer on doubles and agree bit for bit and step for step
// with their runs on runtime values.
TEST(PkModelsOnDoubles, WorkedExamplesAnswerOnDoubles) {
  // ka and k feed the three oral rows, so the peak, the concentration at a time and the steady
  // state are all computed from the same rate bits.
  const double ka = 0.0003333333333333333, k = 4.1666666666666665e-05;
  const std::vector<WorkedExample> examples = {
      {"oral peak", compute_of<&bmed_pk_oral_peak>, {F(0.8), F(0.00025), F(0.035), F(ka), F(k)}},
      {"oral concentration",
       compute_of<&bmed_pk_oral_concentration>,
       {F(0.8), F(0.00025), F(0.035), F(ka), F(k), F(10800.0)}},
      {"steady-state oral",
       compute_of<&bmed_pk_steady_state_oral>,
       {F(0.8), F(0.00025), F(0.035), F(ka), F(k), F(28800.0)}},
      {"IV bolus",
       compute_of<&bmed_pk_iv_bolus_concentration>,
       {F(0.0005), F(0.04), F(2.777777777777778e-05), F(21600.0)}},
      {"nth dose",
       compute_of<&bmed_pk_nth_dose_iv>,
       {F(0.0005), F(0.04), F(2.777777777777778e-05), F(28800.0), I(3), F(7200.0)}},
      {"AUC IV bolus", compute_of<&bmed_pk_auc_iv_bolus>, {F(0.0005), F(1.3888888888888887e-06), F(0.04), F(28800.0)}},
      {"micro-constants",
       compute_of<&bmed_pk_two_compartment_micro_constants>,
       {F(9.999999999999999e-05), F(0.006), F(0.00041666666666666664), F(0.002), F(4.1666666666666665e-05)}},
      {"two-compartment bolus",
       compute_of<&bmed_pk_two_compartment_bolus>,
       {F(9.999999999999999e-05), F(0.01), F(5.555555555555556e-05), F(0.0001388888888888889), F(8.333333333333333e-05),
        F(14400.0)}},
      {"effect site",
       compute_of<&bmed_pk_effect_site_concentration>,
       {F(9.999999999999999e-06), F(0.02), F(8.333333333333333e-05), F(0.0005555555555555556), F(1800.0)}},
      {"well stirred",
       compute_of<&bmed_pk_hepatic_clearance_well_stirred>,
       {F(2.4999999999999998e-05), F(0.1), F(0.0001388888888888889)}},
      {"parallel tube",
       compute_of<&bmed_pk_hepatic_clearance_parallel_tube>,
       {F(2.4999999999999998e-05), F(0.1), F(0.0001388888888888889)}},
      {"infusion",
       compute_of<&bmed_pk_infusion_concentration>,
       {F(1.3888888888888889e-08), F(1.3888888888888887e-06), F(0.04), F(21600.0)}},
      {"intermittent infusion",
       compute_of<&bmed_pk_intermittent_infusion_steady_state>,
       {F(2.7777777777777776e-07), F(3600.0), F(28800.0), F(1.6666666666666667e-06), F(0.03)}},
      {"loading and maintenance",
       compute_of<&bmed_pk_loading_maintenance>,
       {F(0.015), F(0.05), F(1.111111111111111e-06)}},
      {"Michaelis-Menten time",
       compute_of<&bmed_pk_michaelis_menten_time>,
       {F(0.02), F(0.01), F(5.787037037037037e-09), F(0.004), F(0.05)}},
      {"Michaelis-Menten steady state",
       compute_of<&bmed_pk_michaelis_menten_steady_state>,
       {F(2.3148148148148148e-06), F(5.787037037037037e-06), F(0.004)}},
      {"Michaelis-Menten concentration",
       compute_of<&bmed_pk_michaelis_menten_concentration>,
       {F(0.02), F(5.78704e-09), F(0.004), F(0.05), F(172800.0)}},
      {"short infusion",
       compute_of<&bmed_pk_short_infusion>,
       {F(5.5555555555555555e-08), F(3600.0), F(1.6666666666666667e-06), F(0.03), F(14400.0)}},
      {"time to steady state",
       compute_of<&bmed_pk_time_to_steady_state_fraction>,
       {F(1.3888888888888887e-06), F(0.04), F(0.9)}},
      {"steady-state IV",
       compute_of<&bmed_pk_steady_state_iv>,
       {F(0.0005), F(0.04), F(2.777777777777778e-05), F(28800.0)}},
  };
  // For each room, run sets the work limit to the current count plus the room, and afterwards it
  // restores UINT64_MAX, so no budget leaks into the next run. If the runtime-value run takes 40
  // steps, rooms 0 through 41 are each run on both paths. The rooms below 40 stop the work
  // part-way, and there the two paths must agree on text, steps and limit flag, just as they must
  // once the budget covers the whole run.
  expect_worked_examples(examples);
}

}  // namespace
}  // namespace bms
