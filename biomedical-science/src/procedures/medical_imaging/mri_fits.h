// MRI decay fits: T2 from a multi-echo series and the apparent diffusion coefficient from
// diffusion-weighted signals, each by a least-squares line through ln S.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"T2", "S0"}: T2 in ms and the signal extrapolated to TE = 0, from echo times TE (ms) and
// the signals S at them.
PyResult bmed_mri_t2_fit(const PyValue& TE, const PyValue& S);

// {"ADC", "S0"}: the apparent diffusion coefficient in mm^2/s and the signal extrapolated to
// b = 0, from b-values b (s/mm^2) and the signals S at them.
PyResult bmed_mri_adc_fit(const PyValue& b, const PyValue& S);

}  // namespace bms
