// The six voltage-dependent rates of the Hodgkin-Huxley model (1952 squid axon, modern
// convention with rest near -65 mV), shared by every Hodgkin-Huxley procedure.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// ((alpha_m, beta_m), (alpha_h, beta_h), (alpha_n, beta_n)) in 1/ms at the potential v in mV.
// No checks: errors of the operations (Overflow below about -7 V) pass through unchanged.
PyResult _hh_rates(const PyValue& v);

// The same six rates as values, computed in the same order with the same operations; no
// tuples are built.
struct HhRates {
  PyValue alpha_m, beta_m, alpha_h, beta_h, alpha_n, beta_n;
};
ov::py::Result<HhRates> hh_rate_values(const PyValue& v);

// The steady state alpha / (alpha + beta) of one rate pair, the sum formed first.
PyResult hh_gate_steady(const PyValue& pair);
// The same for a pair at hand.
PyResult hh_gate_steady(const PyValue& alpha, const PyValue& beta);

}  // namespace bms
