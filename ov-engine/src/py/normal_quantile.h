// The quantile of the normal distribution, Python's NormalDist().inv_cdf, by Wichura's AS241.
#pragma once

#include <string_view>

#include "ov/py/value.h"

namespace ov::py {

inline constexpr std::string_view MSG_QUANTILE_DOMAIN = "p must be in the range 0.0 < p < 1.0";

// The standard normal quantile of p as a float. p goes through value_to_float (its failure is
// returned); p <= 0 or p >= 1 is a Value error, a NaN p gives NaN.
PyResult normal_inv_cdf(const PyValue& p);

// mu + sigma * z with z the standard normal quantile of p, for 0 < p < 1 (NaN otherwise). Pure.
double normal_quantile(double p, double mu, double sigma) noexcept;

}  // namespace ov::py
