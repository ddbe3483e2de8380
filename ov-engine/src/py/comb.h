// Exact binomial coefficients, Python's math.comb, with bounds on the work and on the result size.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string_view>

#include "ov/py/value.h"

namespace ov::py {

// Results beyond 128-bit arithmetic are built from at most this many factors.
inline constexpr int64_t COMB_MAX_FACTORS = 200000;

inline constexpr std::string_view MSG_COMB_N_NEGATIVE = "n must be a non-negative integer";
inline constexpr std::string_view MSG_COMB_K_NEGATIVE = "k must be a non-negative integer";

// n choose k as an int or big int. Arguments are bools or ints (a big int is Unsupported
// MSG_BEYOND_64_BITS, any other kind Type MSG_INTEGER_REQUIRED); negative ones are Value errors;
// k > n gives 0. A result that needs more than COMB_MAX_FACTORS factors, or whose numerator
// product would exceed BIG_INT_MAX_BITS, is refused with Unsupported MSG_BEYOND_64_BITS.
PyResult math_comb(const PyValue& n, const PyValue& k);

// lo * (lo + 1) * ... * hi exactly, 1 when hi < lo, by halving the range so that the big
// multiplications meet operands of similar size. The caller bounds the number of factors.
mpz_class product_range(int64_t lo, int64_t hi);

}  // namespace ov::py
