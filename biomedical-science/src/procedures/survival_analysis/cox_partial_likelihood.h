// Efron's partial log-likelihood of a one-covariate Cox model and its maximisation by
// Newton-Raphson with step halving.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// The tuple (loglik, score, information) at beta, from the checked times, the int event
// indicators and the covariate (lists of equal length). Raises no refusal of its own.
PyResult _cox_loglik(const PyValue& times, const PyValue& events, const PyValue& x, const PyValue& beta);

// The maximising beta and the observed information there, as the tuple (beta, information),
// started from beta = 0.0; refuses a flat or a monotone likelihood.
PyResult _cox_maximise(const PyValue& times, const PyValue& events, const PyValue& x);

}  // namespace bms
