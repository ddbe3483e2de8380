// Every capability end to end through the JSON compute entry and the bundled model: its
// worked example from the model index with the expected outputs, and the inputs of each of its
// documented SOLVED question forms. A new capability adds its example's
// values to EXAMPLE_VALUES.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "bms/lib/native_dispatch.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"

namespace bms {
namespace {

using Values = std::vector<std::pair<std::string, double>>;

// The outputs of each capability's worked example, as the procedure computes them.
const std::map<std::string, Values, std::less<>> EXAMPLE_VALUES = {
    {"bmed_bmi", {{"BMI", 22.8571428571}, {"BMI_prime", 0.914285714286}}},
    {"bmed_bmr", {{"BMR_kcal_day", 1648.75}, {"BMR_W", 79.8422453704}, {"BMR_MJ_day", 6.89837}}},
    {"bmed_elbow_lever_muscle_force",
     {{"F_muscle", 501.366889619}, {"R_x", 87.0614467248}, {"R_y", -428.75}, {"R", 437.50000915}}},
    {"bmed_poiseuille_vessel_flow",
     {{"Q", 9.57359160827e-06}, {"v_mean", 0.7618422138}, {"tau_wall", 5.3328954966}, {"R_hyd", 55704230.0822}}},
    {"bmed_windkessel_diastolic_decay", {{"P", 11652.5234102}}},
    {"bmed_windkessel_input_impedance", {{"Z_mod", 11742475.2849}, {"phase_deg", -84.9470813708}}},
    {"bmed_kelvin_voigt_creep", {{"strain", 0.0451188363906}}},
    {"bmed_sls_creep", {{"strain", 0.104462491923}, {"strain_inf", 0.2}}},
    {"bmed_sls_stress_relaxation", {{"stress", 5532.65329856}, {"stress_inf", 2500.0}}},
    {"bmed_respiratory_mechanics_fit", {{"R", 16.7140600316}, {"C", 0.0216558330482}, {"P0", -3.1691943128}}},
    {"bmed_indicator_dilution_cardiac_output", {{"AUC", 29.6}, {"CO", 0.000168918918919}}},
    {"bmed_dx_threshold_sensitivity_specificity",
     {{"sensitivity", 0.8}, {"specificity", 0.833333333333}, {"TP", 4}, {"FN", 1}, {"TN", 5}, {"FP", 1}}},
    {"bmed_dx_roc_auc", {{"AUC", 0.883333333333}, {"U", 26.5}}},
    {"bmed_dx_youden_cutoff",
     {{"threshold", 0.55}, {"sensitivity", 0.8}, {"specificity", 0.833333333333}, {"J", 0.633333333333}}},
    {"bmed_dx_sensitivity_specificity_ci",
     {{"sensitivity", 0.9},
      {"sens_lower", 0.786397685625},
      {"sens_upper", 0.956524235068},
      {"specificity", 0.9},
      {"spec_lower", 0.825634338495},
      {"spec_upper", 0.944770862939}}},
    {"bmed_cohens_kappa", {{"kappa", 0.7}, {"p_observed", 0.85}}},
    {"bmed_ghk_voltage", {{"V_m", -0.0750662761527}}},
    {"bmed_ghk_current_density", {{"I", 0.085282548488}}},
    {"bmed_hh_gating_steady_state", {{"m_inf", 0.0529324852572}, {"h_inf", 0.596120753508}, {"n_inf", 0.317676914061}}},
    {"bmed_hh_potassium_conductance_clamp", {{"g_K", 104.172166871}, {"n", 0.733436128726}}},
    {"bmed_hh_resting_potential", {{"V_rest", -0.0649963793312}}},
    {"bmed_lif_subthreshold_voltage", {{"V", -0.0640979598957}}},
    {"bmed_lif_firing_rate", {{"rate", 41.7149068741}, {"ISI", 0.0239722457734}}},
    {"bmed_postsynaptic_potential",
     {{"V_t", 0.00078532562746}, {"t_peak", 0.00924196240747}, {"V_peak", 0.000787450656184}}},
    {"bmed_cable_steady_state", {{"V_x", 0.0081341763827}, {"R_in", 417952112.283}}},
    {"bmed_fitzhugh_nagumo_fixed_point",
     {{"v_star", -1.19940803524},
      {"w_star", -0.624260044055},
      {"trace", -0.502579635008},
      {"determinant", 0.108069096641},
      {"stable", 1}}},
    {"bmed_relative_risk_ci", {{"RR", 2.0}, {"lower", 0.986563206732}, {"upper", 4.0544791988}}},
    {"bmed_odds_ratio_ci", {{"OR", 2.25}, {"lower", 0.994294892282}, {"upper", 5.09154782882}}},
    {"bmed_smr_exact_ci", {{"SMR", 1.35869565217}, {"lower", 0.879276187382}, {"upper", 2.00570280965}}},
    {"bmed_nnt_ci",
     {{"ARR", 0.15},
      {"ARR_lower", 0.0361363819307},
      {"ARR_upper", 0.263863618069},
      {"NNT", 6.66666666667},
      {"NNT_lower", 3.78983661073},
      {"NNT_upper", 27.6729419652}}},
    {"bmed_mantel_haenszel_odds_ratio", {{"OR_MH", 2.60775862069}, {"lower", 1.08405343824}, {"upper", 6.27312712078}}},
    {"bmed_incidence_rate_ratio_ci", {{"IRR", 2.4}, {"lower", 1.29133130431}, {"upper", 4.46051294567}}},
    {"bmed_km_survival_median", {{"S_t", 0.752941176471}, {"median", 23.0}}},
    {"bmed_km_confidence_interval", {{"S_t", 0.752941176471}, {"lower", 0.5031995108}, {"upper", 0.889361835169}}},
    {"bmed_logrank_test", {{"chi_square", 13.8499816234}, {"p_value", 0.000197998673203}}},
    {"bmed_nelson_aalen_hazard", {{"H_t", 0.268347338936}}},
    {"bmed_restricted_mean_survival_time", {{"RMST", 16.1165266106}}},
    {"bmed_exponential_survival_fit", {{"hazard", 0.025069637883}, {"mean", 39.8888888889}, {"median", 27.648870869}}},
    {"bmed_exponential_hazard_ratio", {{"HR", 5.16055045872}, {"lower", 1.58923294897}, {"upper", 16.7573174557}}},
    {"bmed_cox_hazard_ratio",
     {{"beta", 0.047322792962},
      {"HR", 1.0484603901},
      {"se", 0.67387638333},
      {"HR_lower", 0.279864240599},
      {"HR_upper", 3.92786583685}}},
    {"bmed_epi_sis_prevalence", {{"i", 0.160111247542}, {"i_star", 0.75}}},
    {"bmed_epi_sir_peak", {{"i_max", 0.300796070555}, {"t_peak", 3313898.58286}}},
    {"bmed_epi_sir_final_size", {{"s_inf", 0.105894194336}, {"attack", 0.884105805664}}},
    {"bmed_epi_seir_final_size", {{"s_inf", 0.0580779744696}, {"attack", 0.92192202553}}},
    {"bmed_epi_seir_peak",
     {{"t_peak", 3177221.4983},
      {"i_max", 0.306250281976},
      {"s_at_peak", 0.122175820982},
      {"e_at_peak", 0.153125140988}}},
    {"bmed_epi_reed_frost_final_size",
     {{"mean_final", 1.2701372416},
      {"P_no_spread", 0.4096},
      {"distribution[0]", 0.4096},
      {"distribution[1]", 0.2097152},
      {"distribution[2]", 0.163577856},
      {"distribution[3]", 0.1351614464},
      {"distribution[4]", 0.0819454976}}},
    {"bmed_epi_seir_growth_rate", {{"r", 9.15842416062e-07}}},
    {"bmed_epi_r_from_growth_rate", {{"R", 1.61770181142}}},
    {"bmed_xray_attenuation_layers", {{"T", 0.145875756856}, {"I", 145.875756856}}},
    {"bmed_ultrasound_wavelength",
     {{"wavelength", 0.000308}, {"wavelength_mm", 0.308}, {"period", 2e-07}, {"k", 20399.952296}}},
    {"bmed_ultrasound_interface",
     {{"R", 0.428101690303}, {"T", 0.571898309697}, {"r_p", 0.654294803818}, {"t_p", 1.65429480382}}},
    {"bmed_ultrasound_matching_layer", {{"T", 0.999983361178}, {"kd", 1.57079632679}}},
    {"bmed_snr_averaging", {{"SNR", 40.0}, {"gain", 4.0}, {"N", 16.0}}},
    {"bmed_mri_t2_fit", {{"T2", 99.4459180042}, {"S0", 999.810389132}}},
    {"bmed_mri_adc_fit", {{"ADC", 0.0010498221245}, {"S0", 1200.0}}},
    {"bmed_mri_spin_echo_signal", {{"S", 0.366873830695}}},
    {"bmed_mri_spoiled_gradient_echo", {{"S", 0.0655970249817}}},
    {"bmed_mri_inversion_recovery", {{"Mz_ratio", -0.0972878095602}, {"TI_null", 0.173202943547}}},
    {"bmed_mri_ernst_angle", {{"alpha", 0.141185772249}, {"alpha_deg", 8.08934887715}, {"S_rel", 0.0707103834932}}},
    {"bmed_larmor_frequency", {{"f", 63866217.6915}, {"f_MHz", 63.8662176915}, {"omega", 401283280.624}}},
    {"bmed_hounsfield_units", {{"HU", 1000.0}, {"mu_rel", 2.0}}},
    {"bmed_gaussian_psf_mtf", {{"MTF", 0.410685800378}, {"f50", 882.542400611}}},
    {"bmed_pk_auc_trapezoid", {{"AUC", 51.85}}},
    {"bmed_pk_terminal_half_life_fit", {{"k", 0.174804824351}, {"t_half", 3.96526344814}, {"C0", 9.73504961651}}},
    {"bmed_pk_nca_iv_bolus",
     {{"AUC_last", 18.4825},
      {"lambda_z", 0.120165948095},
      {"t_half", 5.76824958776},
      {"AUC_inf", 19.4145444084},
      {"CL", 5.15077757667},
      {"Vz", 42.8638699926}}},
    {"bmed_pk_bioavailability_from_profiles", {{"AUC_iv", 46.55}, {"AUC_oral", 58.9}, {"F", 0.632653061224}}},
    {"bmed_pk_hepatic_clearance_well_stirred", {{"CL_H", 8.92857142857e-06}, {"E", 0.357142857143}}},
    {"bmed_pk_hepatic_clearance_parallel_tube", {{"CL_H", 1.06561644816e-05}, {"E", 0.426246579263}}},
    {"bmed_pk_michaelis_menten_concentration", {{"C", 0.00530689866097}}},
    {"bmed_pk_michaelis_menten_steady_state", {{"C_ss", 0.006}}},
    {"bmed_pk_michaelis_menten_time", {{"t", 110355.16656}}},
    {"bmed_pk_iv_bolus_concentration", {{"C", 0.00686014545118}, {"fraction_remaining", 0.548811636094}}},
    {"bmed_pk_auc_iv_bolus", {{"AUC_inf", 360.0}, {"AUC_0_t", 227.563401178}}},
    {"bmed_pk_nth_dose_iv", {{"C_max_n", 0.0206403185264}, {"C", 0.0168988635309}}},
    {"bmed_pk_infusion_concentration", {{"C", 0.00527633447259}, {"C_ss", 0.01}}},
    {"bmed_pk_intermittent_infusion_steady_state", {{"C_max_ss", 0.0378541653242}, {"C_min_ss", 0.0093347222415}}},
    {"bmed_pk_loading_maintenance", {{"LD", 0.00075}, {"R0", 1.66666666667e-08}}},
    {"bmed_pk_two_compartment_micro_constants",
     {{"V1", 0.0125},
      {"k10", 0.000128205128205},
      {"k12", 0.000194711538462},
      {"k21", 0.000135416666667},
      {"CL", 1.60256410256e-06},
      {"Vss", 0.0304733727811}}},
    {"bmed_pk_two_compartment_bolus",
     {{"alpha", 0.000259969415098},
      {"beta", 1.78083626794e-05},
      {"A", 0.00729415733871},
      {"B", 0.00270584266129},
      {"C", 0.00226643451993}}},
    {"bmed_pk_steady_state_iv",
     {{"C_max_ss", 0.0226995777615}, {"C_min_ss", 0.0101995777615}, {"C_avg_ss", 0.015625}, {"R_ac", 1.81596622092}}},
    {"bmed_pk_time_to_steady_state_fraction", {{"t", 66314.4506782}}},
    {"bmed_pk_oral_peak", {{"t_max", 7129.51385719}, {"C_max", 0.00424569796896}}},
    {"bmed_pk_oral_concentration", {{"C", 0.00398566157828}, {"AUC_0_t", 37.7397258999}}},
    {"bmed_pk_steady_state_oral",
     {{"C_max_ss", 0.00639474435162}, {"t_max_ss", 5901.00635948}, {"C_min_ss", 0.00281433487262}}},
    {"bmed_pk_short_infusion", {{"C", 0.00331608906589}, {"C_end", 0.00604230823073}}},
    {"bmed_pk_effect_site_concentration",
     {{"Ce", 0.000289899138384}, {"t_peak", 4017.43055623}, {"Ce_peak", 0.000357745635584}}},
};

// Documented forms whose values are pinned too, by their question.
const std::map<std::string, Values, std::less<>> FORM_VALUES = {
    {"Body mass index: m = 90 kg, h = 180 cm", {{"BMI", 27.7777777778}, {"BMI_prime", 1.11111111111}}},
    {"Basal metabolic rate: m = 60 kg, h = 165 cm, age = 45, sex = female, equation = harris_benedict_revised",
     {{"BMR_kcal_day", 1318.733}, {"BMR_W", 63.8608665741}, {"BMR_MJ_day", 5.517578872}}},
};

// A text that fails to parse records a failure with the reader's error and yields a default Value,
// so the caller goes on without crashing the test.
ov::json::Value parse(std::string_view text) {
  auto v = ov::json::read(text);
  EXPECT_TRUE(v.has_value()) << (v ? "" : v.error());
  return v ? *v : ov::json::Value();
}

// Writes {"key": ..., "inputs": {...}} in that member order, from the inputs moved into it.
std::string request_text(std::string_view key, ov::json::Value::Object inputs) {
  ov::json::Value::Object request;
  request.emplace_back("key", ov::json::Value::from_string(std::string(key)));
  request.emplace_back("inputs", ov::json::Value::from_object(std::move(inputs)));
  return ov::json::write(ov::json::Value::from_object(std::move(request)));
}

// Runs the request and checks SOLVED and, when given, the values in order.
void expect_solved(const std::string& request, const Values* expected) {
  // An ASSERT in a void helper returns only from this helper. A request that fails stops its own
  // check, and the calling loop goes on to the next one.
  const std::string answer_text = ov::engine::compute_json(bundled_model(), request);
  const ov::json::Value answer = parse(answer_text);
  const ov::json::Value* outcome = answer.find("outcome");
  ASSERT_TRUE(outcome && outcome->as_string() == "SOLVED") << request << "\n" << answer_text;
  // A null expected means only SOLVED is checked. Forms without pinned values and examples missing
  // from EXAMPLE_VALUES use this.
  if (expected == nullptr) return;
  Values got;
  // An answer with no "values" member leaves got empty, and it is still compared with expected.
  if (const ov::json::Value* values = answer.find("values"))
    for (const ov::json::Value& row : values->as_array()) {
      // A flag output (FitzHugh-Nagumo's "stable") compares as 1 or 0, and a list output
      // (Reed-Frost's "distribution") as one entry per element, "name[i]".
      const std::string& name = row.as_array().at(0).as_string();
      const ov::json::Value& v = row.as_array().at(1);
      auto number = [](const ov::json::Value& x) {
        // A bool becomes 1.0 or 0.0. A value that is not a number becomes -999.0, which matches no
        // expected value, so it shows as a mismatch.
        return x.is_bool() ? (x.as_bool() ? 1.0 : 0.0) : x.as_f64().value_or(-999.0);
      };
      // For example, a five-element "distribution" gives "distribution[0]" to "distribution[4]",
      // as written in EXAMPLE_VALUES.
      if (v.is_array()) {
        for (size_t i = 0; i < v.as_array().size(); ++i)
          got.emplace_back(name + "[" + std::to_string(i) + "]", number(v.as_array()[i]));
      } else {
        got.emplace_back(name, number(v));
      }
    }
  // The comparison is exact, names and order included, so each expected number must be the value
  // the answer's JSON text reads as.
  EXPECT_EQ(got, *expected) << request;
}

// Every capability of the definition is built: each procedure has its compute.
std::vector<const ProcedureEntry*> all_entries() {
  // Each procedure of the bundled model must have an entry with a compute. An entry whose compute
  // is null is still returned after the failure, so the tests below run it too.
  std::vector<const ProcedureEntry*> entries;
  for (const ov::engine::Procedure& p : bundled_model().procedures) {
    const ProcedureEntry* e = find_entry(p.key);
    EXPECT_TRUE(e != nullptr && e->compute != nullptr) << p.key << " has no compute";
    if (e != nullptr) entries.push_back(e);
  }
  return entries;
}

// Runs each capability's index example and compares its outputs with EXAMPLE_VALUES.
TEST(WorkedExamples, EveryCapabilitySolvesItsIndexExample) {
  const ov::json::Value index = parse(index_document());
  const ov::json::Value* caps = index.find("caps");
  ASSERT_NE(caps, nullptr);
  for (const ProcedureEntry* e : all_entries()) {
    SCOPED_TRACE(std::string(e->key));
    const ov::json::Value* cap = caps->find(e->key);
    // A capability missing from the index stops the whole test here, not just its own check.
    ASSERT_NE(cap, nullptr);
    const ov::json::Value* example = cap->find("example");
    ASSERT_TRUE(example && example->is_object());
    ov::json::Value::Object inputs;
    for (const auto& [symbol, pair] : example->as_object()) {
      const std::string& value = pair.as_array().at(0).as_string();
      const std::string& unit = pair.as_array().at(1).as_string();
      // Joins the value and unit the same way as the work-count test: "value unit", or the value
      // alone when the unit is empty.
      inputs.emplace_back(symbol, ov::json::Value::from_string(unit.empty() ? value : value + " " + unit));
    }
    auto expected = EXAMPLE_VALUES.find(e->key);
    // A missing row is reported, but the example still runs with nullptr, so its SOLVED outcome is
    // checked anyway.
    if (expected == EXAMPLE_VALUES.end()) ADD_FAILURE() << "no expected values for the worked example";
    expect_solved(request_text(e->key, std::move(inputs)),
                  expected == EXAMPLE_VALUES.end() ? nullptr : &expected->second);
  }
}

// Each capability must solve every form in the definition's "forms" whose key is its own and whose
// documented outcome is SOLVED. Forms with other outcomes are skipped.
TEST(WorkedExamples, EveryCapabilitySolvesItsDocumentedForms) {
  const ov::json::Value definition = parse(definition_document());
  const ov::json::Value* forms = definition.find("forms");
  ASSERT_NE(forms, nullptr);
  for (const ProcedureEntry* e : all_entries()) {
    SCOPED_TRACE(std::string(e->key));
    size_t solved_forms = 0;
    for (const ov::json::Value& form : forms->as_array()) {
      const ov::json::Value* key = form.find("key");
      const ov::json::Value* outcome = form.find("outcome");
      // A form that lacks a key or an outcome is skipped, not counted.
      if (!key || key->as_string() != e->key || !outcome || outcome->as_string() != "SOLVED") continue;
      ++solved_forms;
      // The ternary yields a temporary string when "q" is absent. Binding it to a const reference
      // keeps it alive for the loop body, and its empty text matches no row of FORM_VALUES.
      const std::string& question = form.find("q") ? form.find("q")->as_string() : "";
      auto pinned = FORM_VALUES.find(question);
      expect_solved(request_text(e->key, form.find("inputs")->as_object()),
                    pinned == FORM_VALUES.end() ? nullptr : &pinned->second);
    }
    // A capability with no documented SOLVED form fails even when all of its other checks pass.
    EXPECT_GE(solved_forms, 1u);
  }
}

// The data's own requests, the worked examples' values as bare numbers and the documented
// forms' inputs, pass the engine's input checks (units of the right kind, whole numbers,
// choices) and solve, for every capability.
TEST(WorkedExamples, EveryCapabilitysDataSolves) {
  // Both documents are parsed once. The index feeds the worked examples and the definition feeds
  // the forms.
  const ov::json::Value index = parse(index_document());
  const ov::json::Value definition = parse(definition_document());
  // Only the outcome is compared. The second argument only labels a failure.
  auto expect_checked = [](const std::string& request, std::string_view what) {
    const std::string answer_text = ov::engine::compute_json(bundled_model(), request);
    const std::string outcome = parse(answer_text).find("outcome")->as_string();
    EXPECT_EQ(outcome, "SOLVED") << what << "\n" << answer_text;
  };
  // Every cap in the index is tried, not only procedures with entries. Each input is the example's
  // first member as it stands; the unit at index 1 is dropped, unlike in the tests above.
  for (const auto& [key, cap] : index.find("caps")->as_object()) {
    ov::json::Value::Object inputs;
    for (const auto& [symbol, pair] : cap.find("example")->as_object())
      inputs.emplace_back(symbol, pair.as_array().at(0));
    expect_checked(request_text(key, std::move(inputs)), "worked example of " + key);
  }
  // Every SOLVED form in the definition is run, whatever its key.
  for (const ov::json::Value& form : definition.find("forms")->as_array())
    if (form.find("outcome")->as_string() == "SOLVED")
      expect_checked(request_text(form.find("key")->as_string(), form.find("inputs")->as_object()),
                     form.find("q")->as_string());
}

// Inputs of extreme magnitude (2e77 m, 1e-82 m, 1e-200) pass the input checks, but the arithmetic
// cannot give finite values. The answer must say INTERNAL_ERROR and must not be a SOLVED with
// infinite or zero values.
TEST(WorkedExamples, ArithmeticBreakdownIsAnInternalErrorNeverASolution) {
  const std::vector<std::string> requests = {
      R"({"key":"bmed_poiseuille_vessel_flow","inputs":{"dP":"100 Pa","r":"2e77 m","L":"0.1 m","mu":"0.0035 Pa*s"}})",
      R"({"key":"bmed_poiseuille_vessel_flow","inputs":{"dP":"100 Pa","r":"1e-82 m","L":"0.1 m","mu":"0.0035 Pa*s"}})",
      R"({"key":"bmed_elbow_lever_muscle_force","inputs":{"W":"50 N","d_load":"0.35 m","W_arm":"15 N",)"
      R"("d_arm":"0.15 m","d_muscle":"1e-200 m","theta":"1e-200 rad"}})",
  };
  for (const std::string& r : requests) {
    const ov::json::Value answer = parse(ov::engine::compute_json(bundled_model(), r));
    EXPECT_EQ(answer.find("outcome")->as_string(), "INTERNAL_ERROR") << r;
  }
  // A refusal still reads as the procedure's name and its text.
  const ov::json::Value refused = parse(ov::engine::compute_json(
      bundled_model(),
      R"({"key":"bmed_poiseuille_vessel_flow","inputs":{"dP":"0 Pa","r":"2 mm","L":"0.1 m","mu":"0.0035 Pa*s"}})"));
  // dP = 0 Pa fails the positivity check, so the request is refused as INVALID_INPUT before any
  // arithmetic.
  EXPECT_EQ(refused.find("outcome")->as_string(), "INVALID_INPUT");
  // The message is the procedure's title, ": ", then the validator's text with its label naming
  // all four inputs, though only dP fails, and a closing period.
  EXPECT_EQ(refused.find("message")->as_string(),
            "Poiseuille flow in a blood vessel: flow rate, mean velocity, wall shear stress, resistance: "
            "dP, r, L and mu must be a positive number.");
}

}  // namespace
}  // namespace bms
