// The SIR compartment model's peak: the largest infected fraction in closed form and the time of
// the peak as a quadrature over the susceptible fraction.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"i_max", "t_peak"}: the peak infected fraction and its time (s) for transmission rate beta
// and recovery rate gamma (1/s) from the fractions s0 and i0; refused unless R0 s0 > 1 + 1e-6.
PyResult bmed_epi_sir_peak(const PyValue& beta, const PyValue& gamma, const PyValue& s0, const PyValue& i0);

// The time of the peak in seconds, the integral of 1 / (beta s i(s)) over s from 1/R0 to s0 at
// 25 digits, for inputs the compute has checked. The thread's working precision is restored on
// every exit.
PyResult _sir_peak_time(const PyValue& beta, const PyValue& gamma, const PyValue& s0, const PyValue& i0);

// The integrand of that integral, capturing B, S0, I0 and G (Mpf values): called with one s it
// answers 1 / ((B s) (S0 + I0 - s + ln(s / S0) G / B)) as an Mpf.
PyValue sir_peak_integrand(PyValue B, PyValue S0, PyValue I0, PyValue G);

}  // namespace bms
