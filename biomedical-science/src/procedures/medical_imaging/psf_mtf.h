// Modulation transfer of an imaging system with a Gaussian point-spread function.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// FWHM / sigma of a Gaussian, 2 sqrt(2 ln 2), one cell per thread.
PyResult fwhm_per_sigma_init();
PyResult fwhm_per_sigma_get();

// {"MTF", "f50"} from the full width at half maximum fwhm (m) and the spatial frequency f
// (cycles per metre), rounded to 12 digits.
PyResult bmed_gaussian_psf_mtf(const PyValue& fwhm, const PyValue& f);

}  // namespace bms
