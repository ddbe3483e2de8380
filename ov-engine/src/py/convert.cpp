// Conversions of runtime values to machine integers, binary64, complex pairs, exact rationals,
// and the correctly rounded binary64 of big integers and rationals.
#include "ov/py/convert.h"

#include <gmp.h>

#include <cmath>

#include "ov/py/slots.h"

namespace ov::py {
namespace {

static_assert(GMP_LIMB_BITS == 64, "the leading-bits extraction reads one 64-bit limb");

constexpr std::string_view MSG_NAN_RATIO = "cannot convert NaN to integer ratio";

// The lowest limb of a non-negative mpz (0 for zero).
uint64_t low_limb(const mpz_class& z) { return mpz_size(z.get_mpz_t()) == 0 ? 0 : mpz_getlimbn(z.get_mpz_t(), 0); }

// True when some bit of |z| below bit `count` is set.
bool any_low_bit(const mpz_class& z, uint64_t count) {
  if (count == 0 || mpz_sgn(z.get_mpz_t()) == 0) return false;
  return mpz_scan1(z.get_mpz_t(), 0) < count;
}

// The binary64 nearest to m × 2^e (ties to even), m holding its top bit at bit 63 and any
// dropped lower bits folded into bit 0 as a sticky bit. Nothing when the result is infinite.
// The subnormal range is rounded once, at its own ulp, so no double rounding happens there.
std::optional<double> round_scaled(uint64_t m, int64_t e, bool negative) {
  const int64_t lead = e + 63;  // exponent of the leading bit
  if (lead > 1023) return std::nullopt;
  double mag;
  if (lead >= -1022) {
    // Normal range: the hardware conversion rounds the 64 bits to 53 correctly; scaling is exact
    // unless it overflows, which only a carry to 2^1024 can cause.
    mag = std::ldexp(static_cast<double>(m), static_cast<int>(e));
    if (std::isinf(mag)) return std::nullopt;
  } else {
    // Subnormal range: round to a multiple of 2^-1074 by hand.
    const int64_t shift = -1074 - e;  // bits of m below the smallest subnormal's unit
    uint64_t kept = 0;
    bool round_bit = false, sticky = false;
    if (shift >= 65) {
      sticky = m != 0;
    } else if (shift == 64) {
      round_bit = (m >> 63) != 0;
      sticky = (m & ~(uint64_t{1} << 63)) != 0;
    } else {
      kept = m >> shift;
      round_bit = ((m >> (shift - 1)) & 1) != 0;
      sticky = (m & ((uint64_t{1} << (shift - 1)) - 1)) != 0;
    }
    if (round_bit && (sticky || (kept & 1) != 0)) ++kept;
    mag = std::ldexp(static_cast<double>(kept), -1074);
  }
  return negative ? -mag : mag;
}

}  // namespace

std::optional<double> big_int_to_f64(const mpz_class& z) {
  const int sign = mpz_sgn(z.get_mpz_t());
  if (sign == 0) return 0.0;
  mpz_class mag = abs(z);
  const uint64_t n = mpz_sizeinbase(mag.get_mpz_t(), 2);
  if (n <= 64) return round_scaled(low_limb(mag) << (64 - n), static_cast<int64_t>(n) - 64, sign < 0);
  if (n - 64 >= 1025) return std::nullopt;
  const bool sticky = any_low_bit(mag, n - 64);
  mpz_class top;
  mpz_tdiv_q_2exp(top.get_mpz_t(), mag.get_mpz_t(), n - 64);
  return round_scaled(low_limb(top) | (sticky ? 1u : 0u), static_cast<int64_t>(n) - 64, sign < 0);
}

std::optional<double> rational_to_f64(const mpq_class& q) {
  const int sign = mpq_sgn(q.get_mpq_t());
  if (sign == 0) return 0.0;
  mpz_class num = abs(q.get_num());
  const mpz_class& den = q.get_den();
  const int64_t na = static_cast<int64_t>(mpz_sizeinbase(num.get_mpz_t(), 2));
  const int64_t nb = static_cast<int64_t>(mpz_sizeinbase(den.get_mpz_t(), 2));
  // A quotient this far out cannot come back into range; spares shifting by huge amounts.
  if (na - nb > 1100) return std::nullopt;
  if (na - nb < -1200) return sign < 0 ? -0.0 : 0.0;
  // Scale so that the integer quotient has 64 or 65 bits: num/den lies in [2^(na-nb-1), 2^(na-nb+1)).
  const int64_t k = 64 - (na - nb);
  mpz_class scaled_num = num, scaled_den = den;
  if (k >= 0)
    mpz_mul_2exp(scaled_num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
  else
    mpz_mul_2exp(scaled_den.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(-k));
  mpz_class quot, rem;
  mpz_tdiv_qr(quot.get_mpz_t(), rem.get_mpz_t(), scaled_num.get_mpz_t(), scaled_den.get_mpz_t());
  bool sticky = mpz_sgn(rem.get_mpz_t()) != 0;
  int64_t e = -k;
  if (mpz_sizeinbase(quot.get_mpz_t(), 2) > 64) {
    sticky = sticky || mpz_odd_p(quot.get_mpz_t());
    mpz_tdiv_q_2exp(quot.get_mpz_t(), quot.get_mpz_t(), 1);
    e += 1;
  }
  return round_scaled(low_limb(quot) | (sticky ? 1u : 0u), e, sign < 0);
}

Result<int64_t> value_to_i64(const PyValue& v) {
  switch (v.tag()) {
    case Tag::Bool: return v.as_bool() ? 1 : 0;
    case Tag::Int: return v.as_int();
    case Tag::BigInt: return unsupported(std::string(MSG_BEYOND_64_BITS));
    default: return type_error(std::string(MSG_INTEGER_REQUIRED));
  }
}

Result<double> value_to_float(const PyValue& v) {
  switch (v.tag()) {
    case Tag::Bool: return v.as_bool() ? 1.0 : 0.0;
    case Tag::Int: return static_cast<double>(v.as_int());
    case Tag::BigInt: {
      std::optional<double> d = big_int_to_f64(v.big_int());
      if (!d) return overflow_error();
      return *d;
    }
    case Tag::Float: return v.as_float();
    case Tag::Fraction: {
      std::optional<double> d = rational_to_f64(v.fraction());
      if (!d) return overflow_error();
      return *d;
    }
    case Tag::Sym:
    case Tag::Mpf:
      if (auto to_float = type_slots(v.tag()).to_float) return to_float(v);
      return type_error(std::string(MSG_NUMBER_REQUIRED));
    default: return type_error(std::string(MSG_NUMBER_REQUIRED));
  }
}

std::optional<std::pair<double, double>> value_to_complex(const PyValue& v) {
  switch (v.tag()) {
    case Tag::Complex: return std::pair{v.re(), v.im()};
    case Tag::Bool:
    case Tag::Int:
    case Tag::BigInt:
    case Tag::Float:
    case Tag::Fraction:
    case Tag::Mpf:
    case Tag::Sym: {
      Result<double> d = value_to_float(v);
      if (!d) return std::nullopt;
      return std::pair{*d, 0.0};
    }
    default: return std::nullopt;
  }
}

std::optional<mpq_class> value_to_rational(const PyValue& v) {
  switch (v.tag()) {
    case Tag::Bool: return mpq_class(v.as_bool() ? 1 : 0);
    case Tag::Int: {
      mpq_class q;
      mpz_class n;
      mpz_set_si(n.get_mpz_t(), v.as_int());
      q.get_num() = std::move(n);
      return q;
    }
    case Tag::BigInt: {
      mpq_class q;
      q.get_num() = v.big_int();
      return q;
    }
    case Tag::Fraction: return v.fraction();
    default: return std::nullopt;
  }
}

Result<mpq_class> float_as_integer_ratio(double x) {
  if (std::isnan(x)) return value_error(std::string(MSG_NAN_RATIO));
  if (std::isinf(x)) return overflow_error();
  mpq_class q;
  mpq_set_d(q.get_mpq_t(), x);  // exact: every finite binary64 is a dyadic rational
  q.canonicalize();
  return q;
}

std::optional<std::pair<int64_t, int64_t>> int_pair(const PyValue& a, const PyValue& b) {
  auto as_int = [](const PyValue& v) -> std::optional<int64_t> {
    if (v.is(Tag::Int)) return v.as_int();
    if (v.is(Tag::Bool)) return v.as_bool() ? 1 : 0;
    return std::nullopt;
  };
  std::optional<int64_t> x = as_int(a);
  if (!x) return std::nullopt;
  std::optional<int64_t> y = as_int(b);
  if (!y) return std::nullopt;
  return std::pair{*x, *y};
}

}  // namespace ov::py
