// The engine's own exponential, sine and cosine of Mpf numbers, with the fixed-point machinery
// they share (cached constants, reduction by π/2, 256-bit fixed-point series). mpf_binop, the
// operators on mpf operands, is declared in mpf.h.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ov/pympf/mpf.h"

namespace ov::pympf {

// Precisions p passed here lie in [MP_PREC_MIN, MP_PREC_MAX]; callers take them from
// mp_working_prec() (or derive them from it). The library's constants cache is its own
// per-thread state, so nothing is passed for it.

// e^x rounded to p bits. A fixed-point series for p ≤ 1024 and |x| < 10^6, the library
// otherwise; never fails (NaN gives NaN, -inf gives +0, +inf and overflow give +inf).
MpfNum mpf_exp(const MpfNum& x, uint64_t p);

enum class SinCos : uint8_t { Sin = 0, Cos = 1 };

// sin x or cos x rounded to p bits by the fixed-point series after reduction by n·π/2; nothing
// (declined) for p > 1024, |x| ≥ 10^15, zero, NaN, infinities, or when too few bits survive
// the reduction.
std::optional<MpfNum> mpf_sin_cos(const MpfNum& x, uint64_t p, SinCos mode);

// ln x rounded to p bits, the library's correctly rounded logarithm: for x > 0 with at most 126
// significant bits and p ≤ MPF_LOG_FAST_PREC_MAX, a table step and a 126-bit fixed-point series
// whose error is bounded, rounded when the bound allows (the same bits, since the rounding of the
// exact logarithm is unique); the library's function otherwise, and for every other x.
inline constexpr uint64_t MPF_LOG_FAST_PREC_MAX = 110;
MpfNum mpf_log(const MpfNum& x, uint64_t p);
// The fast step alone into `out` (its precision is the one rounded to): false, out unspecified,
// when it declines.
bool mpf_log_fast(mpfr_ptr out, mpfr_srcptr x);

// sin x and cos x at p bits: mpf_sin_cos, and the library's function where it declines.
MpfNum mpf_sin(const MpfNum& x, uint64_t p);
MpfNum mpf_cos(const MpfNum& x, uint64_t p);

// A fixed-point value X stands for X / 2^wp. x × 2^wp with the magnitude truncated; nothing for
// NaN and infinities.
std::optional<mpz_class> mpf_to_fixed(const MpfNum& x, uint64_t wp);

// The cached fixed-point constants of one thread, by kind.
enum class FixedConst : uint8_t {
  Ln2 = 0,         // ln 2 × 2^(bits+32)
  HalfPi = 1,      // π/2 × 2^(bits+32)
  HalfPiWide = 2,  // π/2 × 2^(bits+96)
};
inline constexpr size_t MP_FIXED_CONSTS_MAX = 64;

// The constant for `bits`, computed once per (kind, bits) and kept in a per-thread list of at
// most MP_FIXED_CONSTS_MAX entries (emptied when one more would be added). Nothing when the
// constant's precision would be beyond the library's range.
std::optional<mpz_class> mp_fixed_const(FixedConst kind, uint64_t bits);
// How many constants this thread holds (for tests of the cache's bound).
size_t mp_fixed_consts_size();

// x − n·π/2 as a fixed-point value with wp fraction bits; π/2 with 96 guard bits when
// |n| ≥ 2^20, else 32. Nothing when x is not finite.
std::optional<mpz_class> fixed_reduce_half_pi(const MpfNum& x, int64_t n, uint64_t wp);

// S × 2^k (S with wp fraction bits, S ≠ 0) rounded to p bits; nothing when the binary exponent
// would exceed 2^28 in magnitude.
std::optional<MpfNum> fixed_to_mpf(const mpz_class& s, uint64_t wp, int64_t k, uint64_t p);

// a × n for a 64-bit n (INT64_MIN included).
mpz_class big_int_mul_i64(const mpz_class& a, int64_t n);

// A fixed-point value in four 64-bit words of magnitude (least significant first) and a sign,
// for series below 251 fraction bits without allocation. Zero is positive.
struct Fixed256 {
  std::array<uint64_t, 4> mag{};
  bool negative = false;
  bool is_zero() const { return (mag[0] | mag[1] | mag[2] | mag[3]) == 0; }
};

// Nothing when the magnitude needs more than four words.
std::optional<Fixed256> fixed256_from_big_int(const mpz_class& z);
// a × b / 2^wp rounded toward minus infinity (wp < 256); nothing on overflow of the 256 bits.
std::optional<Fixed256> fixed256_mul(const Fixed256& a, const Fixed256& b, uint64_t wp);
// a + b; nothing on overflow of the 256 bits.
std::optional<Fixed256> fixed256_add(const Fixed256& a, const Fixed256& b);
// The magnitude divided by d and truncated, keeping the sign (zero becomes positive).
Fixed256 fixed256_div_small(const Fixed256& a, uint64_t d);
mpz_class fixed256_to_big_int(const Fixed256& a);

}  // namespace ov::pympf
