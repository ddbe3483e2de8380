// The six voltage-dependent rates of the Hodgkin-Huxley model (1952 squid axon, modern
// convention with rest near -65 mV), shared by every Hodgkin-Huxley procedure.
#pragma once

#include <cmath>
#include <utility>

#include "bms/procedures/float_fast.h"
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

// The six rates on binary64 numbers, with the operations of hh_rate_values in its order and its
// work steps tallied on `c`, whose `ok` is cleared where an operation on values would fail.
struct HhRatesF64 {
  double alpha_m, beta_m, alpha_h, beta_h, alpha_n, beta_n;
};
HhRatesF64 hh_rates_f64(double v, CountedF64& c);

// The n pair of hh_rates_f64 with the steps of all six tallied. Above -1000 mV none of the other
// four rates can fail, and their values are not needed, so they are not computed there.
std::pair<double, double> hh_n_rates_f64(double v, CountedF64& c);

// g(u) of _ghk_g on a binary64 number: 1.0 at u == 0 (and -0.0), else u / (-expm1(-u)), one step
// for the division. The test for zero is value_eq's, which reads floats as == only while the
// comparison guard is open: `ok` is cleared otherwise.
inline double ghk_g_f64(double u, CountedF64& c) {
  if (!ov::py::detail::compare_guard_open()) c.ok = false;
  if (u == 0.0) return 1.0;
  // math.expm1 fails where a finite argument gives an infinity (or a NaN, which it never does).
  const double x = -u;
  const double e = ov::pymath::f64_expm1(x);
  if (std::isfinite(x) && !std::isfinite(e)) c.ok = false;
  return c.div(u, -e);
}

// alpha / (alpha + beta) on binary64 numbers, as hh_gate_steady.
inline double hh_gate_steady_f64(double alpha, double beta, CountedF64& c) { return c.div(alpha, c.add(alpha, beta)); }

// The steady state alpha / (alpha + beta) of one rate pair, the sum formed first.
PyResult hh_gate_steady(const PyValue& pair);
// The same for a pair at hand.
PyResult hh_gate_steady(const PyValue& alpha, const PyValue& beta);

}  // namespace bms
