// The work each worked example's solve counts, against the figures recorded before the runtime's
// fast paths: a fast path must count the same steps as the general operation it stands for
// (limits and the figure planner read the count). Also the survival procedures on 200 subjects,
// whose loops are where the fast paths run most.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "bms/lib/native_dispatch.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"
#include "subjects_200.h"

namespace bms {
namespace {

// Recorded from the runtime before its inline number cases, borrowed iteration and typed math
// entries; a change here is a change of the runtime's contract.
const std::map<std::string, uint64_t, std::less<>> EXAMPLE_WORK = {
    {"bmed_bmi", 22},
    {"bmed_bmr", 40},
    {"bmed_nnt_ci", 68},
    {"bmed_sls_creep", 36},
    {"bmed_dx_roc_auc", 74},
    {"bmed_mri_t2_fit", 84},
    {"bmed_ghk_voltage", 50},
    {"bmed_mri_adc_fit", 46},
    {"bmed_cohens_kappa", 36},
    {"bmed_epi_sir_peak", 15258},
    {"bmed_logrank_test", 1220},
    {"bmed_pk_oral_peak", 38},
    {"bmed_smr_exact_ci", 35470},
    {"bmed_epi_seir_peak", 29288},
    {"bmed_odds_ratio_ci", 50},
    {"bmed_snr_averaging", 16},
    {"bmed_pk_nth_dose_iv", 36},
    {"bmed_lif_firing_rate", 30},
    {"bmed_mri_ernst_angle", 22},
    {"bmed_pk_auc_iv_bolus", 22},
    {"bmed_pk_nca_iv_bolus", 208},
    {"bmed_cox_hazard_ratio", 6430},
    {"bmed_dx_youden_cutoff", 398},
    {"bmed_gaussian_psf_mtf", 28},
    {"bmed_hounsfield_units", 22},
    {"bmed_larmor_frequency", 22},
    {"bmed_pk_auc_trapezoid", 90},
    {"bmed_relative_risk_ci", 58},
    {"bmed_pk_short_infusion", 30},
    {"bmed_cable_steady_state", 60},
    {"bmed_epi_sir_final_size", 972},
    {"bmed_epi_sis_prevalence", 38},
    {"bmed_kelvin_voigt_creep", 18},
    {"bmed_km_survival_median", 596},
    {"bmed_pk_steady_state_iv", 34},
    {"bmed_epi_seir_final_size", 1038},
    {"bmed_ghk_current_density", 36},
    {"bmed_nelson_aalen_hazard", 558},
    {"bmed_epi_seir_growth_rate", 30},
    {"bmed_hh_resting_potential", 69396},
    {"bmed_mri_spin_echo_signal", 22},
    {"bmed_pk_steady_state_oral", 80},
    {"bmed_ultrasound_interface", 34},
    {"bmed_pk_oral_concentration", 56},
    {"bmed_sls_stress_relaxation", 26},
    {"bmed_ultrasound_wavelength", 22},
    {"bmed_epi_r_from_growth_rate", 24},
    {"bmed_hh_gating_steady_state", 66},
    {"bmed_km_confidence_interval", 616},
    {"bmed_mri_inversion_recovery", 28},
    {"bmed_pk_loading_maintenance", 14},
    {"bmed_poiseuille_vessel_flow", 54},
    {"bmed_postsynaptic_potential", 56},
    {"bmed_incidence_rate_ratio_ci", 42},
    {"bmed_xray_attenuation_layers", 42},
    {"bmed_elbow_lever_muscle_force", 48},
    {"bmed_exponential_hazard_ratio", 252},
    {"bmed_exponential_survival_fit", 184},
    {"bmed_lif_subthreshold_voltage", 20},
    {"bmed_pk_michaelis_menten_time", 26},
    {"bmed_pk_two_compartment_bolus", 78},
    {"bmed_epi_reed_frost_final_size", 515},
    {"bmed_mri_spoiled_gradient_echo", 38},
    {"bmed_pk_infusion_concentration", 20},
    {"bmed_pk_iv_bolus_concentration", 18},
    {"bmed_pk_terminal_half_life_fit", 98},
    {"bmed_respiratory_mechanics_fit", 272},
    {"bmed_ultrasound_matching_layer", 52},
    {"bmed_mantel_haenszel_odds_ratio", 136},
    {"bmed_windkessel_diastolic_decay", 24},
    {"bmed_windkessel_input_impedance", 34},
    {"bmed_fitzhugh_nagumo_fixed_point", 1317},
    {"bmed_pk_effect_site_concentration", 52},
    {"bmed_dx_sensitivity_specificity_ci", 132},
    {"bmed_restricted_mean_survival_time", 604},
    {"bmed_hh_potassium_conductance_clamp", 128},
    {"bmed_pk_bioavailability_from_profiles", 146},
    {"bmed_pk_michaelis_menten_steady_state", 16},
    {"bmed_pk_time_to_steady_state_fraction", 14},
    {"bmed_indicator_dilution_cardiac_output", 112},
    {"bmed_pk_hepatic_clearance_well_stirred", 24},
    {"bmed_pk_michaelis_menten_concentration", 1512},
    {"bmed_pk_hepatic_clearance_parallel_tube", 18},
    {"bmed_pk_two_compartment_micro_constants", 60},
    {"bmed_dx_threshold_sensitivity_specificity", 62},
    {"bmed_pk_intermittent_infusion_steady_state", 34},
};

// Writes {"key": ..., "inputs": {...}} in that member order. The inputs object is taken by value
// and moved into the request.
std::string request_text(std::string_view key, ov::json::Value::Object inputs) {
  ov::json::Value::Object request;
  request.emplace_back("key", ov::json::Value::from_string(std::string(key)));
  request.emplace_back("inputs", ov::json::Value::from_object(std::move(inputs)));
  return ov::json::write(ov::json::Value::from_object(std::move(request)));
}

// The work of a SOLVED request, or nothing with a test failure.
std::optional<uint64_t> solved_work(const std::string& request) {
  // The answer text is used only in the failure message. The count comes from last_solved, which
  // the engine sets during the solve.
  const std::string answer = ov::engine::compute_json(bundled_model(), request);
  const std::optional<ov::engine::LastSolved>& last = ov::engine::last_solved();
  // An empty last_solved is treated as a request that did not solve, and the failure shows the
  // request and its answer.
  if (!last) {
    ADD_FAILURE() << "not solved: " << request << "\n" << answer;
    return std::nullopt;
  }
  return last->work;
}

// Only entries that have a compute are checked. Each request is built from the index's worked
// example, with every input given as value text followed by its unit.
TEST(WorkCounts, EveryWorkedExampleCountsTheRecordedSteps) {
  auto index = ov::json::read(index_document());
  ASSERT_TRUE(index);
  const ov::json::Value* caps = index->find("caps");
  ASSERT_NE(caps, nullptr);
  // Collects the counts measured now, written in the same syntax as EXAMPLE_WORK. On failure they
  // are printed, so a table that is out of date can be seen whole.
  std::string table;
  for (const ProcedureEntry& e : procedure_entries()) {
    if (e.compute == nullptr) continue;
    SCOPED_TRACE(std::string(e.key));
    ov::json::Value::Object inputs;
    for (const auto& [symbol, pair] : caps->find(e.key)->find("example")->as_object()) {
      const std::string& value = pair.as_array().at(0).as_string();
      const std::string& unit = pair.as_array().at(1).as_string();
      // For example, value "70" and unit "kg" become "70 kg". An empty unit leaves the value
      // alone.
      inputs.emplace_back(symbol, ov::json::Value::from_string(unit.empty() ? value : value + " " + unit));
    }
    const std::optional<uint64_t> work = solved_work(request_text(e.key, std::move(inputs)));
    // solved_work has already reported the failure, so there is no count to compare.
    if (!work) continue;
    table += "    {\"" + std::string(e.key) + "\", " + std::to_string(*work) + "},\n";
    auto recorded = EXAMPLE_WORK.find(e.key);
    // A procedure with a compute but no row in EXAMPLE_WORK is a failure, not a silent pass.
    if (recorded == EXAMPLE_WORK.end())
      ADD_FAILURE() << "no recorded work";
    else
      EXPECT_EQ(*work, recorded->second);
  }
  // HasFailure covers every failure so far in this test, so the full table is printed once, after
  // the loop.
  if (HasFailure()) std::cout << "the work counted now:\n" << table;
}

using bms::testing::Subjects;
using bms::testing::subjects_200;

// Builds a JSON object of string members in the order given.
ov::json::Value::Object texts(std::initializer_list<std::pair<const char*, std::string>> members) {
  ov::json::Value::Object out;
  for (const auto& [name, text] : members) out.emplace_back(name, ov::json::Value::from_string(text));
  return out;
}

// Each of the three survival procedures runs on the same 200-subject data set. The test pins the
// runtime's work count and the written values of the answer.
TEST(WorkCounts, SurvivalOnTwoHundredSubjectsCountsTheRecordedStepsAndAnswersTheSame) {
  const Subjects s = subjects_200();
  struct Case {
    std::string key;
    ov::json::Value::Object inputs;
    uint64_t work;
    std::string outputs;
  };
  // Each case gives the key, its inputs as text, the work count expected and the expected "values"
  // array as JSON text.
  const std::vector<Case> cases = {
      {"bmed_km_survival_median", texts({{"times", s.times}, {"events", s.events}, {"t", "30"}}), 34246,
       R"([["S_t",0.603126728525,""],["median",35.0,""]])"},
      {"bmed_logrank_test",
       texts({{"times1", s.times_a}, {"events1", s.events_a}, {"times2", s.times_b}, {"events2", s.events_b}}), 35624,
       R"([["chi_square",0.748733269722,""],["p_value",0.386877581642,""]])"},
      {"bmed_cox_hazard_ratio", texts({{"times", s.times}, {"events", s.events}, {"x", s.x}, {"level", "0.95"}}),
       309104,
       R"([["beta",0.149516324528,""],["HR",1.16127242788,""],["se",0.167570262284,""],)"
       R"(["HR_lower",0.836176675054,""],["HR_upper",1.61276162322,""]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string answer = ov::engine::compute_json(bundled_model(), request_text(c.key, c.inputs));
    const std::optional<ov::engine::LastSolved>& last = ov::engine::last_solved();
    // ASSERT ends the whole test at the first case that does not solve, because the later checks
    // need last_solved.
    ASSERT_TRUE(last) << answer;
    EXPECT_EQ(last->work, c.work);
    auto read = ov::json::read(answer);
    ASSERT_TRUE(read);
    // The values are parsed and written again, so the comparison is with the writer's output for
    // that array. Each row is [name, value, ""].
    EXPECT_EQ(ov::json::write(*read->find("values")), c.outputs);
  }
}

}  // namespace
}  // namespace bms
