// The dispatcher the model writes into the loaded Pack: the table of the model's procedures by
// key, with each one's inputs in call order, and the run of a compute through check_run (an output
// beyond the number range is refused first).
#include "bms/lib/native_dispatch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "bms/lib/bundled_model.h"
#include "bms/procedures/biomechanics/bmi.h"
#include "bms/procedures/biomechanics/bmr.h"
#include "bms/procedures/biomechanics/elbow_lever.h"
#include "bms/procedures/biomechanics/indicator_dilution.h"
#include "bms/procedures/biomechanics/poiseuille.h"
#include "bms/procedures/biomechanics/respiratory_mechanics.h"
#include "bms/procedures/biomechanics/viscoelastic.h"
#include "bms/procedures/biomechanics/windkessel.h"
#include "bms/procedures/diagnostic_tests/cohens_kappa.h"
#include "bms/procedures/diagnostic_tests/roc_auc.h"
#include "bms/procedures/diagnostic_tests/threshold.h"
#include "bms/procedures/diagnostic_tests/wilson.h"
#include "bms/procedures/diagnostic_tests/youden.h"
#include "bms/procedures/epidemic_models/r_from_growth_rate.h"
#include "bms/procedures/epidemic_models/reed_frost.h"
#include "bms/procedures/epidemic_models/seir_final_size.h"
#include "bms/procedures/epidemic_models/seir_growth_rate.h"
#include "bms/procedures/epidemic_models/seir_peak.h"
#include "bms/procedures/epidemic_models/sir_final_size.h"
#include "bms/procedures/epidemic_models/sir_peak.h"
#include "bms/procedures/epidemic_models/sis_prevalence.h"
#include "bms/procedures/measures_of_association/incidence_rate_ratio.h"
#include "bms/procedures/measures_of_association/mantel_haenszel.h"
#include "bms/procedures/measures_of_association/nnt.h"
#include "bms/procedures/measures_of_association/odds_ratio.h"
#include "bms/procedures/measures_of_association/relative_risk.h"
#include "bms/procedures/measures_of_association/smr_exact.h"
#include "bms/procedures/medical_imaging/hounsfield.h"
#include "bms/procedures/medical_imaging/larmor.h"
#include "bms/procedures/medical_imaging/mri_fits.h"
#include "bms/procedures/medical_imaging/mri_signals.h"
#include "bms/procedures/medical_imaging/psf_mtf.h"
#include "bms/procedures/medical_imaging/snr.h"
#include "bms/procedures/medical_imaging/ultrasound.h"
#include "bms/procedures/medical_imaging/xray.h"
#include "bms/procedures/neuron_models/cable.h"
#include "bms/procedures/neuron_models/fitzhugh_nagumo.h"
#include "bms/procedures/neuron_models/ghk.h"
#include "bms/procedures/neuron_models/hh_gating.h"
#include "bms/procedures/neuron_models/hh_resting.h"
#include "bms/procedures/neuron_models/lif.h"
#include "bms/procedures/neuron_models/psp.h"
#include "bms/procedures/pharmacokinetic_data_analysis/auc_trapezoid.h"
#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"
#include "bms/procedures/pharmacokinetic_data_analysis/nca_iv_bolus.h"
#include "bms/procedures/pharmacokinetic_data_analysis/terminal_half_life.h"
#include "bms/procedures/pharmacokinetic_models/effect_site.h"
#include "bms/procedures/pharmacokinetic_models/hepatic.h"
#include "bms/procedures/pharmacokinetic_models/infusions.h"
#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"
#include "bms/procedures/pharmacokinetic_models/michaelis_menten.h"
#include "bms/procedures/pharmacokinetic_models/oral.h"
#include "bms/procedures/pharmacokinetic_models/short_infusion.h"
#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"
#include "bms/procedures/pharmacokinetic_models/two_compartment.h"
#include "bms/procedures/survival_analysis/cox_hazard_ratio.h"
#include "bms/procedures/survival_analysis/exponential.h"
#include "bms/procedures/survival_analysis/km_confidence_interval.h"
#include "bms/procedures/survival_analysis/km_survival_median.h"
#include "bms/procedures/survival_analysis/logrank.h"
#include "bms/procedures/survival_analysis/nelson_aalen.h"
#include "bms/procedures/survival_analysis/restricted_mean.h"
#include "ov/engine/border.h"
#include "ov/engine/coerce.h"
#include "ov/pymath/math_module.h"
#include "ov/text/fill.h"

namespace bms {

namespace {

// Declared inputs in call order; an optional input carries the value it takes when absent.
constexpr InputDecl IN_BMED_PK_AUC_IV_BOLUS[] = {{"D"}, {"CL"}, {"V"}, {"t"}};
// Each list sets the order of the span its compute receives, because dispatch_entry fills
// values[i] from inputs[i]; swapping two names here silently swaps which value each parameter of
// the function gets, and nothing in this file detects it.
constexpr InputDecl IN_BMED_PK_EFFECT_SITE_CONCENTRATION[] = {{"D"}, {"V"}, {"k"}, {"ke0"}, {"t"}};
// The two hepatic models declare the same three inputs in the same order, each in its own array,
// so changing one list leaves the other entry as it is.
constexpr InputDecl IN_BMED_PK_HEPATIC_CLEARANCE_PARALLEL_TUBE[] = {{"Q"}, {"fu"}, {"CL_int"}};
constexpr InputDecl IN_BMED_PK_HEPATIC_CLEARANCE_WELL_STIRRED[] = {{"Q"}, {"fu"}, {"CL_int"}};
constexpr InputDecl IN_BMED_PK_INFUSION_CONCENTRATION[] = {{"R0"}, {"CL"}, {"V"}, {"t"}};
constexpr InputDecl IN_BMED_PK_INTERMITTENT_INFUSION_STEADY_STATE[] = {{"R0"}, {"T_inf"}, {"tau"}, {"CL"}, {"V"}};
constexpr InputDecl IN_BMED_PK_IV_BOLUS_CONCENTRATION[] = {{"D"}, {"V"}, {"k"}, {"t"}};
constexpr InputDecl IN_BMED_PK_LOADING_MAINTENANCE[] = {{"C_target"}, {"V"}, {"CL"}};
constexpr InputDecl IN_BMED_PK_MICHAELIS_MENTEN_CONCENTRATION[] = {{"C0"}, {"Vmax"}, {"Km"}, {"V"}, {"t"}};
constexpr InputDecl IN_BMED_PK_MICHAELIS_MENTEN_STEADY_STATE[] = {{"R0"}, {"Vmax"}, {"Km"}};
constexpr InputDecl IN_BMED_PK_MICHAELIS_MENTEN_TIME[] = {{"C0"}, {"C"}, {"Vmax"}, {"Km"}, {"V"}};
// Six inputs, none with an absent value: a call missing any one of them, n included, ends FAILED
// in dispatch_entry before the compute runs.
constexpr InputDecl IN_BMED_PK_NTH_DOSE_IV[] = {{"D"}, {"V"}, {"k"}, {"tau"}, {"n"}, {"t"}};
constexpr InputDecl IN_BMED_PK_ORAL_CONCENTRATION[] = {{"F"}, {"D"}, {"V"}, {"ka"}, {"k"}, {"t"}};
constexpr InputDecl IN_BMED_PK_ORAL_PEAK[] = {{"F"}, {"D"}, {"V"}, {"ka"}, {"k"}};
constexpr InputDecl IN_BMED_PK_SHORT_INFUSION[] = {{"R0"}, {"T_inf"}, {"CL"}, {"V"}, {"t"}};
constexpr InputDecl IN_BMED_PK_STEADY_STATE_IV[] = {{"D"}, {"V"}, {"k"}, {"tau"}};
constexpr InputDecl IN_BMED_PK_STEADY_STATE_ORAL[] = {{"F"}, {"D"}, {"V"}, {"ka"}, {"k"}, {"tau"}};
constexpr InputDecl IN_BMED_PK_TIME_TO_STEADY_STATE_FRACTION[] = {{"CL"}, {"V"}, {"f"}};
constexpr InputDecl IN_BMED_PK_TWO_COMPARTMENT_BOLUS[] = {{"D"}, {"V1"}, {"k10"}, {"k12"}, {"k21"}, {"t"}};
constexpr InputDecl IN_BMED_PK_TWO_COMPARTMENT_MICRO_CONSTANTS[] = {{"D"}, {"A"}, {"alpha"}, {"B"}, {"beta"}};
// method is required like t and C, since it carries no absent value; which values it accepts is
// left to the compute, as dispatch only checks that each required input is present.
constexpr InputDecl IN_BMED_PK_AUC_TRAPEZOID[] = {{"t"}, {"C"}, {"method"}};
constexpr InputDecl IN_BMED_PK_BIOAVAILABILITY_FROM_PROFILES[] = {{"D_iv"},   {"t_iv"},   {"C_iv"},
                                                                  {"D_oral"}, {"t_oral"}, {"C_oral"}};
constexpr InputDecl IN_BMED_PK_NCA_IV_BOLUS[] = {{"D"}, {"t"}, {"C"}, {"n_terminal"}};
constexpr InputDecl IN_BMED_PK_TERMINAL_HALF_LIFE_FIT[] = {{"t"}, {"C"}};
constexpr InputDecl IN_BMED_GAUSSIAN_PSF_MTF[] = {{"fwhm"}, {"f"}};
// mu_air is optional: when the argument map lacks it, the compute still receives 0.0 in the third
// slot, so the span always holds three values.
constexpr InputDecl IN_BMED_HOUNSFIELD_UNITS[] = {{"mu"}, {"mu_water"}, {"mu_air", Absent::AsFloat, 0.0}};
// gamma_bar is optional but carries no number: its absent value is of the Absent::AsNone kind, so
// the compute, not this table, decides what an unspecified gamma_bar means.
constexpr InputDecl IN_BMED_LARMOR_FREQUENCY[] = {{"B"}, {"gamma_bar", Absent::AsNone}};
constexpr InputDecl IN_BMED_MRI_ADC_FIT[] = {{"b"}, {"S"}};
constexpr InputDecl IN_BMED_MRI_ERNST_ANGLE[] = {{"TR"}, {"T1"}};
constexpr InputDecl IN_BMED_MRI_INVERSION_RECOVERY[] = {{"T1"}, {"TR"}, {"TI"}};
constexpr InputDecl IN_BMED_MRI_SPIN_ECHO_SIGNAL[] = {{"M0"}, {"TR"}, {"TE"}, {"T1"}, {"T2"}};
constexpr InputDecl IN_BMED_MRI_SPOILED_GRADIENT_ECHO[] = {{"M0"}, {"TR"}, {"TE"}, {"T1"}, {"T2star"}, {"alpha"}};
constexpr InputDecl IN_BMED_MRI_T2_FIT[] = {{"TE"}, {"S"}};
// N and SNR_target are both optional, and dispatch fails only for a missing required input, so a
// call that gives neither still reaches the compute; any rule that one of them must be given lives
// there.
constexpr InputDecl IN_BMED_SNR_AVERAGING[] = {{"SNR1"}, {"N", Absent::AsNone}, {"SNR_target", Absent::AsNone}};
constexpr InputDecl IN_BMED_ULTRASOUND_INTERFACE[] = {{"Z1"}, {"Z2"}};
constexpr InputDecl IN_BMED_ULTRASOUND_MATCHING_LAYER[] = {{"Z1"}, {"Zm"}, {"Z2"}, {"d"}, {"c_m"}, {"f"}};
// An absent c reaches the compute as 1540.0, so a call that omits c and one that passes that same
// value get the same result.
constexpr InputDecl IN_BMED_ULTRASOUND_WAVELENGTH[] = {{"f"}, {"c", Absent::AsFloat, 1540.0}};
constexpr InputDecl IN_BMED_XRAY_ATTENUATION_LAYERS[] = {{"I0"}, {"mu_rho"}, {"rho"}, {"x"}};
constexpr InputDecl IN_BMED_BMI[] = {{"m"}, {"h"}};
constexpr InputDecl IN_BMED_BMR[] = {{"m"}, {"h"}, {"age"}, {"sex"}, {"equation"}};
constexpr InputDecl IN_BMED_ELBOW_LEVER_MUSCLE_FORCE[] = {{"W"},     {"d_load"},   {"W_arm"},
                                                          {"d_arm"}, {"d_muscle"}, {"theta"}};
constexpr InputDecl IN_BMED_INDICATOR_DILUTION_CARDIAC_OUTPUT[] = {{"m"}, {"t"}, {"C"}};
constexpr InputDecl IN_BMED_KELVIN_VOIGT_CREEP[] = {{"sigma"}, {"E"}, {"eta"}, {"t"}};
constexpr InputDecl IN_BMED_POISEUILLE_VESSEL_FLOW[] = {{"dP"}, {"r"}, {"L"}, {"mu"}};
constexpr InputDecl IN_BMED_RESPIRATORY_MECHANICS_FIT[] = {{"P"}, {"Q"}, {"V"}};
constexpr InputDecl IN_BMED_SLS_CREEP[] = {{"sigma"}, {"E_inf"}, {"E1"}, {"eta"}, {"t"}};
constexpr InputDecl IN_BMED_SLS_STRESS_RELAXATION[] = {{"eps0"}, {"E_inf"}, {"E1"}, {"eta"}, {"t"}};
constexpr InputDecl IN_BMED_WINDKESSEL_DIASTOLIC_DECAY[] = {{"P0"}, {"Pv"}, {"R"}, {"C"}, {"t"}};
// Zc is optional while model, R, C and f are required; whether Zc matters for a given model is
// left to the compute.
constexpr InputDecl IN_BMED_WINDKESSEL_INPUT_IMPEDANCE[] = {{"model"}, {"R"}, {"C"}, {"f"}, {"Zc", Absent::AsNone}};
constexpr InputDecl IN_BMED_COX_HAZARD_RATIO[] = {{"times"}, {"events"}, {"x"}, {"level"}};
// Group 1's times and events come before group 2's; exchanging the pairs here would hand the
// compute the two groups the other way round.
constexpr InputDecl IN_BMED_EXPONENTIAL_HAZARD_RATIO[] = {{"times1"}, {"events1"}, {"times2"}, {"events2"}, {"level"}};
constexpr InputDecl IN_BMED_EXPONENTIAL_SURVIVAL_FIT[] = {{"times"}, {"events"}};
constexpr InputDecl IN_BMED_KM_CONFIDENCE_INTERVAL[] = {{"times"}, {"events"}, {"t"}, {"level"}};
constexpr InputDecl IN_BMED_KM_SURVIVAL_MEDIAN[] = {{"times"}, {"events"}, {"t"}};
constexpr InputDecl IN_BMED_LOGRANK_TEST[] = {{"times1"}, {"events1"}, {"times2"}, {"events2"}};
constexpr InputDecl IN_BMED_NELSON_AALEN_HAZARD[] = {{"times"}, {"events"}, {"t"}};
constexpr InputDecl IN_BMED_RESTRICTED_MEAN_SURVIVAL_TIME[] = {{"times"}, {"events"}, {"tau"}};
// In every list here an optional input, L included, follows all the required ones of its list.
constexpr InputDecl IN_BMED_CABLE_STEADY_STATE[] = {
    {"Rm"}, {"Ri"}, {"d"}, {"x"}, {"V0"}, {"end"}, {"L", Absent::AsNone}};
constexpr InputDecl IN_BMED_FITZHUGH_NAGUMO_FIXED_POINT[] = {{"a"}, {"b"}, {"eps"}, {"I"}};
constexpr InputDecl IN_BMED_GHK_CURRENT_DENSITY[] = {{"P"}, {"z"}, {"C_in"}, {"C_out"}, {"V"}, {"T"}};
// Ten inputs, the longest list here, still within MAX_INPUTS of 12, so inputs_fit holds with two
// slots to spare.
constexpr InputDecl IN_BMED_GHK_VOLTAGE[] = {{"T"},   {"PK"},   {"PNa"},  {"PCl"},  {"K_o"},
                                             {"K_i"}, {"Na_o"}, {"Na_i"}, {"Cl_o"}, {"Cl_i"}};
// A single input: the span the compute receives holds exactly one value.
constexpr InputDecl IN_BMED_HH_GATING_STEADY_STATE[] = {{"V"}};
constexpr InputDecl IN_BMED_HH_POTASSIUM_CONDUCTANCE_CLAMP[] = {{"gK_max"}, {"V_hold"}, {"V_step"}, {"t"}};
constexpr InputDecl IN_BMED_HH_RESTING_POTENTIAL[] = {{"gNa"}, {"gK"}, {"gL"}, {"ENa"}, {"EK"}, {"EL"}};
constexpr InputDecl IN_BMED_LIF_FIRING_RATE[] = {{"tau_m"}, {"R_m"},     {"I"},    {"V_rest"},
                                                 {"V_th"},  {"V_reset"}, {"t_ref"}};
constexpr InputDecl IN_BMED_LIF_SUBTHRESHOLD_VOLTAGE[] = {{"tau_m"}, {"R_m"}, {"I"}, {"V_rest"}, {"V0"}, {"t"}};
constexpr InputDecl IN_BMED_POSTSYNAPTIC_POTENTIAL[] = {{"tau_m"}, {"tau_s"}, {"R_m"}, {"I0"}, {"t"}};
constexpr InputDecl IN_BMED_EPI_R_FROM_GROWTH_RATE[] = {{"r"}, {"Tg_mean"}, {"Tg_sd"}};
constexpr InputDecl IN_BMED_EPI_REED_FROST_FINAL_SIZE[] = {{"n"}, {"m"}, {"p"}};
constexpr InputDecl IN_BMED_EPI_SEIR_FINAL_SIZE[] = {{"R0"}, {"s0"}, {"e0"}, {"i0"}};
constexpr InputDecl IN_BMED_EPI_SEIR_GROWTH_RATE[] = {{"R0"}, {"sigma"}, {"gamma"}};
constexpr InputDecl IN_BMED_EPI_SEIR_PEAK[] = {{"beta"}, {"sigma"}, {"gamma"}, {"s0"}, {"e0"}, {"i0"}};
constexpr InputDecl IN_BMED_EPI_SIR_FINAL_SIZE[] = {{"R0"}, {"s0"}, {"i0"}};
constexpr InputDecl IN_BMED_EPI_SIR_PEAK[] = {{"beta"}, {"gamma"}, {"s0"}, {"i0"}};
constexpr InputDecl IN_BMED_EPI_SIS_PREVALENCE[] = {{"beta"}, {"gamma"}, {"i0"}, {"t"}};
// level comes last in each list that has it and has no absent value, so a call without it is
// FAILED like any other missing required input.
constexpr InputDecl IN_BMED_INCIDENCE_RATE_RATIO_CI[] = {{"events1"}, {"time1"}, {"events2"}, {"time2"}, {"level"}};
constexpr InputDecl IN_BMED_MANTEL_HAENSZEL_ODDS_RATIO[] = {{"tables"}, {"level"}};
constexpr InputDecl IN_BMED_NNT_CI[] = {{"events_t"}, {"n_t"}, {"events_c"}, {"n_c"}, {"level"}};
constexpr InputDecl IN_BMED_ODDS_RATIO_CI[] = {{"a"}, {"b"}, {"c"}, {"d"}, {"level"}};
constexpr InputDecl IN_BMED_RELATIVE_RISK_CI[] = {{"a"}, {"b"}, {"c"}, {"d"}, {"level"}};
constexpr InputDecl IN_BMED_SMR_EXACT_CI[] = {{"observed"}, {"expected"}, {"level"}};
constexpr InputDecl IN_BMED_COHENS_KAPPA[] = {{"counts"}};
constexpr InputDecl IN_BMED_DX_ROC_AUC[] = {{"scores_pos"}, {"scores_neg"}};
constexpr InputDecl IN_BMED_DX_SENSITIVITY_SPECIFICITY_CI[] = {{"TP"}, {"FN"}, {"TN"}, {"FP"}, {"level"}};
constexpr InputDecl IN_BMED_DX_THRESHOLD_SENSITIVITY_SPECIFICITY[] = {{"scores_pos"}, {"scores_neg"}, {"threshold"}};
constexpr InputDecl IN_BMED_DX_YOUDEN_CUTOFF[] = {{"scores_pos"}, {"scores_neg"}};

// The model's procedures, in any order: the lookup table below is built from them. A new compute
// is plugged in by including its header above and adding its row, with compute_of<&its_function>
// and its declared inputs; a row whose compute is null answers FAILED.
constexpr ProcedureEntry PROCEDURES[] = {
    {"bmed_bmi", compute_of<&bmed_bmi>, IN_BMED_BMI},
    {"bmed_bmr", compute_of<&bmed_bmr>, IN_BMED_BMR},
    {"bmed_nnt_ci", compute_of<&bmed_nnt_ci>, IN_BMED_NNT_CI},
    {"bmed_sls_creep", compute_of<&bmed_sls_creep>, IN_BMED_SLS_CREEP},
    {"bmed_dx_roc_auc", compute_of<&bmed_dx_roc_auc>, IN_BMED_DX_ROC_AUC},
    {"bmed_mri_t2_fit", compute_of<&bmed_mri_t2_fit>, IN_BMED_MRI_T2_FIT},
    {"bmed_ghk_voltage", compute_of<&bmed_ghk_voltage>, IN_BMED_GHK_VOLTAGE},
    {"bmed_mri_adc_fit", compute_of<&bmed_mri_adc_fit>, IN_BMED_MRI_ADC_FIT},
    {"bmed_cohens_kappa", compute_of<&bmed_cohens_kappa>, IN_BMED_COHENS_KAPPA},
    {"bmed_epi_sir_peak", compute_of<&bmed_epi_sir_peak>, IN_BMED_EPI_SIR_PEAK},
    {"bmed_logrank_test", compute_of<&bmed_logrank_test>, IN_BMED_LOGRANK_TEST},
    {"bmed_pk_oral_peak", compute_of<&bmed_pk_oral_peak>, IN_BMED_PK_ORAL_PEAK},
    {"bmed_smr_exact_ci", compute_of<&bmed_smr_exact_ci>, IN_BMED_SMR_EXACT_CI},
    {"bmed_epi_seir_peak", compute_of<&bmed_epi_seir_peak>, IN_BMED_EPI_SEIR_PEAK},
    {"bmed_odds_ratio_ci", compute_of<&bmed_odds_ratio_ci>, IN_BMED_ODDS_RATIO_CI},
    {"bmed_snr_averaging", compute_of<&bmed_snr_averaging>, IN_BMED_SNR_AVERAGING},
    {"bmed_pk_nth_dose_iv", compute_of<&bmed_pk_nth_dose_iv>, IN_BMED_PK_NTH_DOSE_IV},
    {"bmed_lif_firing_rate", compute_of<&bmed_lif_firing_rate>, IN_BMED_LIF_FIRING_RATE},
    {"bmed_mri_ernst_angle", compute_of<&bmed_mri_ernst_angle>, IN_BMED_MRI_ERNST_ANGLE},
    {"bmed_pk_auc_iv_bolus", compute_of<&bmed_pk_auc_iv_bolus>, IN_BMED_PK_AUC_IV_BOLUS},
    {"bmed_pk_nca_iv_bolus", compute_of<&bmed_pk_nca_iv_bolus>, IN_BMED_PK_NCA_IV_BOLUS},
    {"bmed_cox_hazard_ratio", compute_of<&bmed_cox_hazard_ratio>, IN_BMED_COX_HAZARD_RATIO},
    {"bmed_dx_youden_cutoff", compute_of<&bmed_dx_youden_cutoff>, IN_BMED_DX_YOUDEN_CUTOFF},
    {"bmed_gaussian_psf_mtf", compute_of<&bmed_gaussian_psf_mtf>, IN_BMED_GAUSSIAN_PSF_MTF},
    {"bmed_hounsfield_units", compute_of<&bmed_hounsfield_units>, IN_BMED_HOUNSFIELD_UNITS},
    {"bmed_larmor_frequency", compute_of<&bmed_larmor_frequency>, IN_BMED_LARMOR_FREQUENCY},
    {"bmed_pk_auc_trapezoid", compute_of<&bmed_pk_auc_trapezoid>, IN_BMED_PK_AUC_TRAPEZOID},
    {"bmed_relative_risk_ci", compute_of<&bmed_relative_risk_ci>, IN_BMED_RELATIVE_RISK_CI},
    {"bmed_pk_short_infusion", compute_of<&bmed_pk_short_infusion>, IN_BMED_PK_SHORT_INFUSION},
    {"bmed_cable_steady_state", compute_of<&bmed_cable_steady_state>, IN_BMED_CABLE_STEADY_STATE},
    {"bmed_epi_sir_final_size", compute_of<&bmed_epi_sir_final_size>, IN_BMED_EPI_SIR_FINAL_SIZE},
    {"bmed_epi_sis_prevalence", compute_of<&bmed_epi_sis_prevalence>, IN_BMED_EPI_SIS_PREVALENCE},
    {"bmed_kelvin_voigt_creep", compute_of<&bmed_kelvin_voigt_creep>, IN_BMED_KELVIN_VOIGT_CREEP},
    {"bmed_km_survival_median", compute_of<&bmed_km_survival_median>, IN_BMED_KM_SURVIVAL_MEDIAN},
    {"bmed_pk_steady_state_iv", compute_of<&bmed_pk_steady_state_iv>, IN_BMED_PK_STEADY_STATE_IV},
    {"bmed_epi_seir_final_size", compute_of<&bmed_epi_seir_final_size>, IN_BMED_EPI_SEIR_FINAL_SIZE},
    {"bmed_ghk_current_density", compute_of<&bmed_ghk_current_density>, IN_BMED_GHK_CURRENT_DENSITY},
    {"bmed_nelson_aalen_hazard", compute_of<&bmed_nelson_aalen_hazard>, IN_BMED_NELSON_AALEN_HAZARD},
    {"bmed_epi_seir_growth_rate", compute_of<&bmed_epi_seir_growth_rate>, IN_BMED_EPI_SEIR_GROWTH_RATE},
    {"bmed_hh_resting_potential", compute_of<&bmed_hh_resting_potential>, IN_BMED_HH_RESTING_POTENTIAL},
    {"bmed_mri_spin_echo_signal", compute_of<&bmed_mri_spin_echo_signal>, IN_BMED_MRI_SPIN_ECHO_SIGNAL},
    {"bmed_pk_steady_state_oral", compute_of<&bmed_pk_steady_state_oral>, IN_BMED_PK_STEADY_STATE_ORAL},
    {"bmed_ultrasound_interface", compute_of<&bmed_ultrasound_interface>, IN_BMED_ULTRASOUND_INTERFACE},
    {"bmed_pk_oral_concentration", compute_of<&bmed_pk_oral_concentration>, IN_BMED_PK_ORAL_CONCENTRATION},
    {"bmed_sls_stress_relaxation", compute_of<&bmed_sls_stress_relaxation>, IN_BMED_SLS_STRESS_RELAXATION},
    {"bmed_ultrasound_wavelength", compute_of<&bmed_ultrasound_wavelength>, IN_BMED_ULTRASOUND_WAVELENGTH},
    {"bmed_epi_r_from_growth_rate", compute_of<&bmed_epi_r_from_growth_rate>, IN_BMED_EPI_R_FROM_GROWTH_RATE},
    {"bmed_hh_gating_steady_state", compute_of<&bmed_hh_gating_steady_state>, IN_BMED_HH_GATING_STEADY_STATE},
    {"bmed_km_confidence_interval", compute_of<&bmed_km_confidence_interval>, IN_BMED_KM_CONFIDENCE_INTERVAL},
    {"bmed_mri_inversion_recovery", compute_of<&bmed_mri_inversion_recovery>, IN_BMED_MRI_INVERSION_RECOVERY},
    {"bmed_pk_loading_maintenance", compute_of<&bmed_pk_loading_maintenance>, IN_BMED_PK_LOADING_MAINTENANCE},
    {"bmed_poiseuille_vessel_flow", compute_of<&bmed_poiseuille_vessel_flow>, IN_BMED_POISEUILLE_VESSEL_FLOW},
    {"bmed_postsynaptic_potential", compute_of<&bmed_postsynaptic_potential>, IN_BMED_POSTSYNAPTIC_POTENTIAL},
    {"bmed_incidence_rate_ratio_ci", compute_of<&bmed_incidence_rate_ratio_ci>, IN_BMED_INCIDENCE_RATE_RATIO_CI},
    {"bmed_xray_attenuation_layers", compute_of<&bmed_xray_attenuation_layers>, IN_BMED_XRAY_ATTENUATION_LAYERS},
    {"bmed_elbow_lever_muscle_force", compute_of<&bmed_elbow_lever_muscle_force>, IN_BMED_ELBOW_LEVER_MUSCLE_FORCE},
    {"bmed_exponential_hazard_ratio", compute_of<&bmed_exponential_hazard_ratio>, IN_BMED_EXPONENTIAL_HAZARD_RATIO},
    {"bmed_exponential_survival_fit", compute_of<&bmed_exponential_survival_fit>, IN_BMED_EXPONENTIAL_SURVIVAL_FIT},
    {"bmed_lif_subthreshold_voltage", compute_of<&bmed_lif_subthreshold_voltage>, IN_BMED_LIF_SUBTHRESHOLD_VOLTAGE},
    {"bmed_pk_michaelis_menten_time", compute_of<&bmed_pk_michaelis_menten_time>, IN_BMED_PK_MICHAELIS_MENTEN_TIME},
    {"bmed_pk_two_compartment_bolus", compute_of<&bmed_pk_two_compartment_bolus>, IN_BMED_PK_TWO_COMPARTMENT_BOLUS},
    {"bmed_epi_reed_frost_final_size", compute_of<&bmed_epi_reed_frost_final_size>, IN_BMED_EPI_REED_FROST_FINAL_SIZE},
    {"bmed_mri_spoiled_gradient_echo", compute_of<&bmed_mri_spoiled_gradient_echo>, IN_BMED_MRI_SPOILED_GRADIENT_ECHO},
    {"bmed_pk_infusion_concentration", compute_of<&bmed_pk_infusion_concentration>, IN_BMED_PK_INFUSION_CONCENTRATION},
    {"bmed_pk_iv_bolus_concentration", compute_of<&bmed_pk_iv_bolus_concentration>, IN_BMED_PK_IV_BOLUS_CONCENTRATION},
    {"bmed_pk_terminal_half_life_fit", compute_of<&bmed_pk_terminal_half_life_fit>, IN_BMED_PK_TERMINAL_HALF_LIFE_FIT},
    {"bmed_respiratory_mechanics_fit", compute_of<&bmed_respiratory_mechanics_fit>, IN_BMED_RESPIRATORY_MECHANICS_FIT},
    {"bmed_ultrasound_matching_layer", compute_of<&bmed_ultrasound_matching_layer>, IN_BMED_ULTRASOUND_MATCHING_LAYER},
    {"bmed_mantel_haenszel_odds_ratio", compute_of<&bmed_mantel_haenszel_odds_ratio>,
     IN_BMED_MANTEL_HAENSZEL_ODDS_RATIO},
    {"bmed_windkessel_diastolic_decay", compute_of<&bmed_windkessel_diastolic_decay>,
     IN_BMED_WINDKESSEL_DIASTOLIC_DECAY},
    {"bmed_windkessel_input_impedance", compute_of<&bmed_windkessel_input_impedance>,
     IN_BMED_WINDKESSEL_INPUT_IMPEDANCE},
    {"bmed_fitzhugh_nagumo_fixed_point", compute_of<&bmed_fitzhugh_nagumo_fixed_point>,
     IN_BMED_FITZHUGH_NAGUMO_FIXED_POINT},
    {"bmed_pk_effect_site_concentration", compute_of<&bmed_pk_effect_site_concentration>,
     IN_BMED_PK_EFFECT_SITE_CONCENTRATION},
    {"bmed_dx_sensitivity_specificity_ci", compute_of<&bmed_dx_sensitivity_specificity_ci>,
     IN_BMED_DX_SENSITIVITY_SPECIFICITY_CI},
    {"bmed_restricted_mean_survival_time", compute_of<&bmed_restricted_mean_survival_time>,
     IN_BMED_RESTRICTED_MEAN_SURVIVAL_TIME},
    {"bmed_hh_potassium_conductance_clamp", compute_of<&bmed_hh_potassium_conductance_clamp>,
     IN_BMED_HH_POTASSIUM_CONDUCTANCE_CLAMP},
    {"bmed_pk_bioavailability_from_profiles", compute_of<&bmed_pk_bioavailability_from_profiles>,
     IN_BMED_PK_BIOAVAILABILITY_FROM_PROFILES},
    {"bmed_pk_michaelis_menten_steady_state", compute_of<&bmed_pk_michaelis_menten_steady_state>,
     IN_BMED_PK_MICHAELIS_MENTEN_STEADY_STATE},
    {"bmed_pk_time_to_steady_state_fraction", compute_of<&bmed_pk_time_to_steady_state_fraction>,
     IN_BMED_PK_TIME_TO_STEADY_STATE_FRACTION},
    {"bmed_indicator_dilution_cardiac_output", compute_of<&bmed_indicator_dilution_cardiac_output>,
     IN_BMED_INDICATOR_DILUTION_CARDIAC_OUTPUT},
    {"bmed_pk_hepatic_clearance_well_stirred", compute_of<&bmed_pk_hepatic_clearance_well_stirred>,
     IN_BMED_PK_HEPATIC_CLEARANCE_WELL_STIRRED},
    {"bmed_pk_michaelis_menten_concentration", compute_of<&bmed_pk_michaelis_menten_concentration>,
     IN_BMED_PK_MICHAELIS_MENTEN_CONCENTRATION},
    {"bmed_pk_hepatic_clearance_parallel_tube", compute_of<&bmed_pk_hepatic_clearance_parallel_tube>,
     IN_BMED_PK_HEPATIC_CLEARANCE_PARALLEL_TUBE},
    {"bmed_pk_two_compartment_micro_constants", compute_of<&bmed_pk_two_compartment_micro_constants>,
     IN_BMED_PK_TWO_COMPARTMENT_MICRO_CONSTANTS},
    {"bmed_dx_threshold_sensitivity_specificity", compute_of<&bmed_dx_threshold_sensitivity_specificity>,
     IN_BMED_DX_THRESHOLD_SENSITIVITY_SPECIFICITY},
    {"bmed_pk_intermittent_infusion_steady_state", compute_of<&bmed_pk_intermittent_infusion_steady_state>,
     IN_BMED_PK_INTERMITTENT_INFUSION_STEADY_STATE},
};

// The number of rows in PROCEDURES, and so the size of the sorted copy and the bound of every scan
// below; it follows the table, with no separate count to keep in step.
constexpr size_t ENTRY_COUNT = std::size(PROCEDURES);

// Orders by key length first and only then by bytes, so all keys of one length sit together:
// bmed_sls_creep (14 bytes) comes before bmed_dx_roc_auc (15) although d sorts before s.
constexpr bool key_before(const ProcedureEntry& a, const ProcedureEntry& b) {
  return a.key.size() != b.key.size() ? a.key.size() < b.key.size() : a.key < b.key;
}

// The lookup table: the procedures sorted by key length, then bytes, so that a key is compared
// only with the keys of its length.
constexpr std::array<ProcedureEntry, ENTRY_COUNT> sorted_entries() {
  // Evaluated during compilation, because ENTRIES is constexpr: the copy and sort cost nothing at
  // run time, and PROCEDURES itself keeps the order it is written in.
  std::array<ProcedureEntry, ENTRY_COUNT> out{};
  std::copy(std::begin(PROCEDURES), std::end(PROCEDURES), out.begin());
  // Under key_before two equal keys end up next to each other, which keys_are_distinct relies on.
  std::sort(out.begin(), out.end(), key_before);
  return out;
}
// find_entry and procedure_entries hand out pointers and views into this array, which has static
// storage and so lives for the whole process.
constexpr std::array<ProcedureEntry, ENTRY_COUNT> ENTRIES = sorted_entries();

// Valid only because the sort puts the shortest key first and the longest last: here bmed_bmi with
// 8 bytes and bmed_pk_intermittent_infusion_steady_state with 42.
constexpr size_t MIN_KEY_LENGTH = ENTRIES.front().key.size();
constexpr size_t MAX_KEY_LENGTH = ENTRIES.back().key.size();

// BUCKETS[n] is the index of the first entry whose key is at least n bytes long.
constexpr std::array<size_t, MAX_KEY_LENGTH + 2> make_buckets() {
  // Sized MAX_KEY_LENGTH + 2 so that find_entry can read BUCKETS[n + 1] for the longest key; with
  // a maximum of 42 the indices run 0 to 43, and BUCKETS[43] is ENTRY_COUNT since no key reaches
  // 43 bytes.
  std::array<size_t, MAX_KEY_LENGTH + 2> starts{};
  // Each n rescans from the start; the quadratic cost is paid once, at compile time. Worked:
  // bmed_bmi and bmed_bmr are the only 8-byte keys and none is shorter, so every n up to 8 gives
  // 0, while 9, 10 and 11 each give 2, as the next key, bmed_nnt_ci, has 11 bytes.
  for (size_t n = 0; n < starts.size(); ++n) {
    size_t i = 0;
    while (i < ENTRY_COUNT && ENTRIES[i].key.size() < n) ++i;
    // The entries of length exactly n therefore lie in [starts[n], starts[n + 1]); a length that
    // no key has gives an empty range.
    starts[n] = i;
  }
  return starts;
}
constexpr std::array<size_t, MAX_KEY_LENGTH + 2> BUCKETS = make_buckets();

// No key is given twice.
constexpr bool keys_are_distinct() {
  // Comparing neighbours is enough only because the sort already placed equal keys side by side; a
  // duplicate row would leave find_entry answering with whichever copy sorts first.
  for (size_t i = 1; i < ENTRY_COUNT; ++i)
    if (ENTRIES[i - 1].key == ENTRIES[i].key) return false;
  return true;
}
// Checked at compile time, so adding a row whose key is already used stops the build rather than
// misrouting a later call.
static_assert(keys_are_distinct());

// No procedure declares more inputs than this, so the argument values live on the stack.
constexpr size_t MAX_INPUTS = 12;
// Runs over every sorted entry; a row declaring 13 inputs would stop the build at the
// static_assert below, because dispatch_entry's fixed array has room for only 12 values.
constexpr bool inputs_fit() {
  for (const ProcedureEntry& e : ENTRIES)
    if (e.inputs.size() > MAX_INPUTS) return false;
  return true;
}
static_assert(inputs_fit());

// The {} is filled by ov::text::fill with the matching procedure's primary field from the loaded
// definition; this text is returned as the refusal, so any change to it is what the user reads.
constexpr std::string_view MSG_NO_REAL_VALUE =
    "with these inputs, {} has no real value (a step of its formula, such as a logarithm or a square root, is "
    "undefined for them)";

}  // namespace

// A view of the static ENTRIES array, valid for the whole process; its order is the sorted one,
// not the order the rows are written in PROCEDURES.
std::span<const ProcedureEntry> procedure_entries() { return ENTRIES; }

const ProcedureEntry* find_entry(std::string_view key) {
  const size_t n = key.size();
  // Rejecting lengths outside the known range first also keeps BUCKETS[n + 1] in bounds; a key of
  // 7 or 43 bytes returns null with no comparison made.
  if (n < MIN_KEY_LENGTH || n > MAX_KEY_LENGTH) return nullptr;
  // Only entries whose key has exactly n bytes are compared, so memcmp over n bytes never reads
  // past either key and needs no terminating zero. Worked: for bmed_bmr, n is 8, the range is
  // [BUCKETS[8], BUCKETS[9]) = [0, 2), and the second entry matches; any 9-byte key meets the
  // empty range [2, 2).
  for (size_t i = BUCKETS[n]; i < BUCKETS[n + 1]; ++i)
    if (std::memcmp(ENTRIES[i].key.data(), key.data(), n) == 0) return &ENTRIES[i];
  return nullptr;
}

// Has the shape of the Pack's dispatcher slot; bundled_model stores this function's address there,
// so the engine's calls through that slot arrive here.
ov::engine::ProcedureOutcome native_dispatch(std::string_view key, const ov::engine::ArgMap& args) {
  const ProcedureEntry* entry = find_entry(key);
  // An unknown key is FAILED rather than REFUSED: no procedure of the model answers to it.
  if (entry == nullptr) return ov::engine::ProcedureOutcome::failed();
  // All further work is in dispatch_entry, so a caller already holding an entry from find_entry or
  // procedure_entries gets the same behaviour without a second lookup.
  return dispatch_entry(*entry, args);
}

ov::engine::ProcedureOutcome dispatch_entry(const ProcedureEntry& entry_ref, const ov::engine::ArgMap& args) {
  const ProcedureEntry* entry = &entry_ref;
  // The input count is checked again because dispatch_entry accepts any entry, not only those in
  // ENTRIES that inputs_fit covers; without this check the loop below could write past the end of
  // values.
  if (entry->compute == nullptr || entry->inputs.size() > MAX_INPUTS) return ov::engine::ProcedureOutcome::failed();
  // One slot for each possible input, default-constructed on every call; only the first count
  // slots are filled and passed on.
  std::array<PyValue, MAX_INPUTS> values;
  const size_t count = entry->inputs.size();
  // Inputs are read in declaration order, so the first missing required one ends the loop and the
  // compute never runs.
  for (size_t i = 0; i < count; ++i) {
    std::optional<PyValue> v = input_value(entry->inputs[i], args);
    if (!v) return ov::engine::ProcedureOutcome::failed();  // the values made so far go with the array
    values[i] = std::move(*v);
  }
  // The span covers exactly count values, in the order of entry->inputs.
  PyResult first = entry->compute(std::span<const PyValue>(values.data(), count));
  // This refusal is tested first and returns at once, so neither the math-domain rewrite nor
  // check_run ever sees such a result.
  if (std::optional<std::string> refusal = out_of_range_refusal(first))
    return ov::engine::ProcedureOutcome::refused(std::move(*refusal));
  // Only a Value error whose message is exactly the math module's domain message is rewritten; any
  // other Value error, or an error of another kind, goes on to check_run unchanged. When the key
  // is not among the loaded model's procedures, the original error also goes on. Calling
  // bundled_model here may load the model if this is its first use in the process.
  if (!first && first.error().kind == ov::py::PyErrKind::Value &&
      first.error().message == ov::pymath::MSG_MATH_DOMAIN) {
    // The math module's own words tell the user nothing to change: name the answer instead.
    if (const ov::engine::Procedure* p = ov::engine::find_procedure(bundled_model().procedures, entry->key))
      return ov::engine::ProcedureOutcome::refused(ov::text::fill(MSG_NO_REAL_VALUE, p->primary));
  }
  // Every other result, success or error, reaches check_run together with the original args and
  // the entry; the result is moved in, not copied.
  return check_run(std::move(first), args, *entry);
}

}  // namespace bms
