// The worked example of each imaging procedure answered on doubles, against the same body on
// runtime values: the same bits and work, and at every budget the same step and refusal. The
// operations themselves are held against the runtime's in arith_ops_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/medical_imaging/hounsfield.h"
#include "bms/procedures/medical_imaging/larmor.h"
#include "bms/procedures/medical_imaging/mri_fits.h"
#include "bms/procedures/medical_imaging/mri_signals.h"
#include "bms/procedures/medical_imaging/psf_mtf.h"
#include "bms/procedures/medical_imaging/snr.h"
#include "bms/procedures/medical_imaging/ultrasound.h"
#include "bms/procedures/medical_imaging/xray.h"
#include "doubles_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(ImagingOnDoubles, WorkedExamplesAnswerOnDoubles) {
  const std::vector<WorkedExample> examples = {
      {"hounsfield", compute_of<&bmed_hounsfield_units>, {F(38.0), F(19.0), F(0.0)}},
      {"larmor", compute_of<&bmed_larmor_frequency>, {F(1.5), NONE()}},
      {"T2 fit", compute_of<&bmed_mri_t2_fit>, {FLOATS({10, 30, 50, 80, 120}), FLOATS({905, 740, 605, 445, 300})}},
      {"ADC fit", compute_of<&bmed_mri_adc_fit>, {FLOATS({0, 1000}), FLOATS({1200, 420})}},
      {"spin echo", compute_of<&bmed_mri_spin_echo_signal>, {F(1.0), F(0.5), F(0.015), F(0.9), F(0.1)}},
      {"spoiled gradient echo",
       compute_of<&bmed_mri_spoiled_gradient_echo>,
       {F(1.0), F(0.01), F(0.003), F(1.0), F(0.04), F(0.13962634015954636)}},
      {"inversion recovery", compute_of<&bmed_mri_inversion_recovery>, {F(0.25), F(2.0), F(0.15)}},
      {"Ernst angle", compute_of<&bmed_mri_ernst_angle>, {F(0.01), F(1.0)}},
      {"PSF and MTF", compute_of<&bmed_gaussian_psf_mtf>, {F(0.0005), F(1000.0)}},
      {"SNR averaging", compute_of<&bmed_snr_averaging>, {F(10.0), I(16), NONE()}},
      // The count for a target: the square 49.000000000000014 still asks for 49.
      {"SNR target", compute_of<&bmed_snr_averaging>, {F(0.3), NONE(), F(2.1)}},
      {"ultrasound wavelength", compute_of<&bmed_ultrasound_wavelength>, {F(5000000.0), F(1540.0)}},
      {"ultrasound interface", compute_of<&bmed_ultrasound_interface>, {F(1630000.0), F(7800000.0)}},
      {"matching layer",
       compute_of<&bmed_ultrasound_matching_layer>,
       {F(30000000.0), F(6900000.0), F(1600000.0), F(0.00015), F(2400.0), F(4000000.0)}},
      {"x-ray layers",
       compute_of<&bmed_xray_attenuation_layers>,
       {F(1000.0), FLOATS({0.2, 0.5, 0.2}), FLOATS({1.0, 1.85, 1.0}), FLOATS({2.0, 1.0, 3.0})}},
  };
  expect_worked_examples(examples);
}

}  // namespace
}  // namespace bms
