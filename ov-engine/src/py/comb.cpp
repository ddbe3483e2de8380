// math_comb: 128-bit machine arithmetic while the coefficient is small, else an exact quotient
// of two range products, refused before any big multiplication when it would be too large.
#include "ov/py/comb.h"

#include <gmp.h>

#include <algorithm>
#include <string>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/py/ops.h"

namespace ov::py {
namespace {

static_assert(sizeof(long) == sizeof(int64_t), "GMP's si functions carry the 64-bit int");

__extension__ typedef unsigned __int128 U128;

// A range with hi - lo at most this (16 factors) is multiplied one factor at a time.
constexpr int64_t PRODUCT_LEAF_SPAN = 15;

mpz_class product_range_unchecked(int64_t lo, int64_t hi) {
  if (hi - lo > PRODUCT_LEAF_SPAN) {
    const int64_t mid = lo + (hi - lo) / 2;
    return product_range_unchecked(lo, mid) * product_range_unchecked(mid + 1, hi);
  }
  // Counted from lo, never past hi: stepping a factor beyond hi would overflow at INT64_MAX.
  mpz_class acc = static_cast<long>(lo);
  for (int64_t f = lo; f < hi;) {
    ++f;
    mpz_mul_si(acc.get_mpz_t(), acc.get_mpz_t(), static_cast<long>(f));
  }
  return acc;
}

}  // namespace

mpz_class product_range(int64_t lo, int64_t hi) {
  if (hi < lo) return 1;
  // A range across zero has a zero factor. Answering it here also keeps every hi - lo below
  // within 64 signed bits.
  if (lo <= 0 && hi >= 0) return 0;
  return product_range_unchecked(lo, hi);
}

PyResult math_comb(const PyValue& n_value, const PyValue& k_value) {
  const int64_t n = OV_TRY(value_to_i64(n_value));
  const int64_t k = OV_TRY(value_to_i64(k_value));
  if (n < 0) return value_error(std::string(MSG_COMB_N_NEGATIVE));
  if (k < 0) return value_error(std::string(MSG_COMB_K_NEGATIVE));
  if (n < k) return PyValue::from_int(0);
  const int64_t m = std::min(k, n - k);

  // acc = C(n, i) after step i; each step's division is exact. While acc stays at or below the
  // bound the next product is below 2^63, so no step can overflow.
  const U128 bound = static_cast<uint64_t>(INT64_MAX) / (static_cast<uint64_t>(n) + 1);
  U128 acc = 1;
  bool small = true;
  for (int64_t i = 1; i <= m; ++i) {
    acc = acc * static_cast<uint64_t>(n - i + 1) / static_cast<uint64_t>(i);
    if (acc > bound) {
      small = false;
      break;
    }
  }
  if (small) return PyValue::from_int(static_cast<int64_t>(acc));

  if (m > COMB_MAX_FACTORS) return unsupported(std::string(MSG_BEYOND_64_BITS));
  double numerator_bits = 0.0;
  for (int64_t j = 0; j < m; ++j) numerator_bits += f64::f64_log2(static_cast<double>(n - j));
  if (numerator_bits > static_cast<double>(BIG_INT_MAX_BITS)) return unsupported(std::string(MSG_BEYOND_64_BITS));
  mpz_class quotient;
  const mpz_class numerator = product_range(n - m + 1, n);
  const mpz_class denominator = product_range(2, m);
  mpz_divexact(quotient.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
  return value_from_big_int(std::move(quotient));
}

}  // namespace ov::py
