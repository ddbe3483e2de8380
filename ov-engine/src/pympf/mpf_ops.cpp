// The operators on mpf operands and the engine's own fixed-point exp, sine and cosine: argument
// reduction by ln 2 or π/2, Taylor series on big integers or 256-bit words, rounding back.
#include "ov/pympf/mpf_ops.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ov/py/context.h"

namespace ov::pympf {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::string_view MSG_NO_NUMBER = "unsupported operand type(s) for ";
constexpr std::string_view MSG_NEGATIVE_POWER = "a complex power (mpc) of a negative mpf";

// The fast paths' limits: beyond these the library's own functions answer.
constexpr uint64_t FAST_PREC_MAX = 1024;
constexpr double EXP_FAST_ARG_MAX = 1e6;
constexpr double TRIG_FAST_ARG_MAX = 1e15;
constexpr int SERIES_TERMS_MAX = 400;
// Below this many fraction bits a product of two series values still fits the 256-bit words.
constexpr uint64_t FIXED256_WP_LIMIT = 251;
// Exponents of a fixed-point result beyond this are left to the library.
constexpr int64_t FIXED_EXP_LIMIT = int64_t{1} << 28;
// How many extra bits the sine and cosine may spend on an argument close to a multiple of π/2.
constexpr uint64_t TRIG_EXTRA_BITS_MAX = 2048;
// Integer powers of an mpf use repeated squaring up to this exponent, the general power beyond.
constexpr double INT_POWER_MAX = 1e9;

constexpr double LN2_F64 = 0.6931471805599453;

[[noreturn]] void internal_failure_log_index() { py::internal_failure("mpf_log_fast: table index out of range"); }
constexpr double HALF_PI_F64 = 1.5707963267948966;

// Round half away from zero, as a signed count; the callers bound |v| well inside 64 bits.
int64_t round_away(double v) { return static_cast<int64_t>(std::round(v)); }

// floor(a / 2^s), the shift of fixed-point values.
mpz_class floor_shift(const mpz_class& a, uint64_t s) {
  mpz_class r;
  mpz_fdiv_q_2exp(r.get_mpz_t(), a.get_mpz_t(), s);
  return r;
}

// floor(a × b / 2^wp).
mpz_class fixed_mul(const mpz_class& a, const mpz_class& b, uint64_t wp) {
  mpz_class p = a * b;
  mpz_fdiv_q_2exp(p.get_mpz_t(), p.get_mpz_t(), wp);
  return p;
}

// The magnitude divided by d and truncated, the sign kept.
mpz_class trunc_div(const mpz_class& a, uint64_t d) {
  mpz_class r;
  mpz_tdiv_q_ui(r.get_mpz_t(), a.get_mpz_t(), d);
  return r;
}

mpz_class one_fixed(uint64_t wp) {
  mpz_class r = 1;
  mpz_mul_2exp(r.get_mpz_t(), r.get_mpz_t(), wp);
  return r;
}

struct FixedConstEntry {
  uint64_t bits;
  FixedConst kind;
  mpz_class value;
};

std::vector<FixedConstEntry>& fixed_consts() {
  thread_local std::vector<FixedConstEntry> consts;
  return consts;
}

// ---- exp ----------------------------------------------------------------------------------

// The library's exp, which answers outside the fast path. MPFR returns +inf on overflow and a
// correctly rounded tiny value or +0 on underflow, which are the answers wanted here.
MpfNum library_exp(const MpfNum& x, uint64_t p) {
  MpfNum r(p);
  if (x.is_nan()) return r;
  if (x.is_inf()) {
    if (x.is_negative()) {
      mpfr_set_zero(r.get(), 1);
    } else {
      mpfr_set_inf(r.get(), 1);
    }
    return r;
  }
  mpfr_exp(r.get(), x.get(), MPFR_RNDN);
  return r;
}

// e^(R'/2^wp) by the Taylor series, then squared ten times; nothing when the series runs out.
std::optional<mpz_class> exp_series_big(const mpz_class& r, uint64_t wp) {
  mpz_class s = one_fixed(wp);
  mpz_class t = s;
  bool converged = false;
  for (int i = 1; i < SERIES_TERMS_MAX; ++i) {
    t = trunc_div(fixed_mul(t, r, wp), static_cast<uint64_t>(i));
    if (t == 0) {
      converged = true;
      break;
    }
    s += t;
  }
  if (!converged) return std::nullopt;
  for (int i = 0; i < 10; ++i) s = fixed_mul(s, s, wp);
  return s;
}

std::optional<mpz_class> exp_series_256(const Fixed256& r, uint64_t wp) {
  Fixed256 s;
  s.mag[wp / 64] = uint64_t{1} << (wp % 64);
  Fixed256 t = s;
  bool converged = false;
  for (int i = 1; i < SERIES_TERMS_MAX; ++i) {
    const std::optional<Fixed256> tr = fixed256_mul(t, r, wp);
    if (!tr) return std::nullopt;
    t = fixed256_div_small(*tr, static_cast<uint64_t>(i));
    if (t.is_zero()) {
      converged = true;
      break;
    }
    const std::optional<Fixed256> sum = fixed256_add(s, t);
    if (!sum) return std::nullopt;
    s = *sum;
  }
  if (!converged) return std::nullopt;
  for (int i = 0; i < 10; ++i) {
    const std::optional<Fixed256> sq = fixed256_mul(s, s, wp);
    if (!sq) return std::nullopt;
    s = *sq;
  }
  return fixed256_to_big_int(s);
}

std::optional<MpfNum> exp_fast(const MpfNum& x, uint64_t p) {
  const double xf = mpf_to_f64(x);
  if (p > FAST_PREC_MAX || !(std::fabs(xf) < EXP_FAST_ARG_MAX) || !x.is_regular()) return std::nullopt;
  const uint64_t wp = p + 48;
  const std::optional<mpz_class> big_x = mpf_to_fixed(x, wp);
  if (!big_x) return std::nullopt;
  const int64_t k = round_away(xf / LN2_F64);
  const std::optional<mpz_class> ln2 = mp_fixed_const(FixedConst::Ln2, wp);
  if (!ln2) return std::nullopt;
  const mpz_class r = *big_x - floor_shift(big_int_mul_i64(*ln2, k), 32);
  const mpz_class r_small = floor_shift(r, 10);

  std::optional<mpz_class> s;
  std::optional<Fixed256> r256;
  if (wp < FIXED256_WP_LIMIT) r256 = fixed256_from_big_int(r_small);
  if (r256) {
    s = exp_series_256(*r256, wp);
  } else {
    s = exp_series_big(r_small, wp);
  }
  if (!s) return std::nullopt;
  return fixed_to_mpf(*s, wp, k, p);
}

// ---- sine and cosine ----------------------------------------------------------------------

// The sine series (S = T = r) or the cosine series (S = T = 1) in r with wp fraction bits.
std::optional<mpz_class> trig_series_big(const mpz_class& r, uint64_t wp, bool cosine) {
  const mpz_class r2 = fixed_mul(r, r, wp);
  mpz_class s = cosine ? one_fixed(wp) : r;
  mpz_class t = s;
  for (uint64_t j = 1; j < SERIES_TERMS_MAX; ++j) {
    const uint64_t d = cosine ? (2 * j - 1) * (2 * j) : (2 * j) * (2 * j + 1);
    t = -trunc_div(fixed_mul(t, r2, wp), d);
    if (t == 0) return s;
    s += t;
  }
  return std::nullopt;
}

std::optional<mpz_class> trig_series_256(const Fixed256& r, uint64_t wp, bool cosine) {
  const std::optional<Fixed256> r2 = fixed256_mul(r, r, wp);
  if (!r2) return std::nullopt;
  Fixed256 s;
  if (cosine) {
    s.mag[wp / 64] = uint64_t{1} << (wp % 64);
  } else {
    s = r;
  }
  Fixed256 t = s;
  for (uint64_t j = 1; j < SERIES_TERMS_MAX; ++j) {
    const uint64_t d = cosine ? (2 * j - 1) * (2 * j) : (2 * j) * (2 * j + 1);
    const std::optional<Fixed256> tr = fixed256_mul(t, *r2, wp);
    if (!tr) return std::nullopt;
    t = fixed256_div_small(*tr, d);
    if (t.is_zero()) return fixed256_to_big_int(s);
    t.negative = !t.negative;
    const std::optional<Fixed256> sum = fixed256_add(s, t);
    if (!sum) return std::nullopt;
    s = *sum;
  }
  return std::nullopt;
}

size_t bit_length(const mpz_class& z) { return z == 0 ? 0 : mpz_sizeinbase(z.get_mpz_t(), 2); }

MpfNum library_sin_cos(const MpfNum& x, uint64_t p, SinCos mode) {
  MpfNum r(p);
  if (mode == SinCos::Sin) {
    mpfr_sin(r.get(), x.get(), MPFR_RNDN);
  } else {
    mpfr_cos(r.get(), x.get(), MPFR_RNDN);
  }
  return r;
}

// ---- logarithm ----------------------------------------------------------------------------
// ln x = e ln 2 - ln c + ln(1 + r) with x = m 2^e, m in [0.75, 1.5), c a 21-bit approximation of
// 1/m from a table of 97 entries and r = m c - 1, |r| < 2^-7.5. ln(1 + r) = r S(r) with
// S(r) = 1 - r/2 + r^2/3 - ..., summed by Horner's rule in 126-bit fixed point. The error of each
// part is bounded, and the sum is rounded only when the bound decides the rounding.

__extension__ typedef __int128 i128;

constexpr int LOG_FIXED_BITS = 126;
constexpr int LOG_TABLE_MIN = -32;  // the table index i = round((m - 1) 128)
constexpr int LOG_TABLE_MAX = 64;
constexpr int LOG_C_BITS = 20;        // c = C / 2^20
constexpr int LOG_SERIES_TERMS = 18;  // |r|^18 < 2^-135
constexpr uint64_t LOG_TABLE_PREC = 192;

// C for index i: round(2^27 / (128 + i)), so that c ~ 1 / (1 + i/128).
constexpr uint64_t log_c(int i) {
  const uint64_t d = static_cast<uint64_t>(128 + i);
  return ((uint64_t{1} << 28) / d + 1) / 2;
}

struct LogTables {
  // -ln(c_i) at LOG_TABLE_PREC bits, by index i - LOG_TABLE_MIN; ln 2 likewise.
  std::vector<MpfNum> minus_log_c;
  MpfNum ln2{LOG_TABLE_PREC};
  // floor(2^126 / k) for k = 1 .. LOG_SERIES_TERMS, by k.
  std::array<u128, LOG_SERIES_TERMS + 1> inverse{};
};

const LogTables& log_tables() {
  static const LogTables tables = [] {
    LogTables t;
    for (int i = LOG_TABLE_MIN; i <= LOG_TABLE_MAX; ++i) {
      MpfNum c(LOG_TABLE_PREC);
      mpfr_set_ui_2exp(c.get(), log_c(i), -LOG_C_BITS, MPFR_RNDN);  // exact
      mpfr_log(c.get(), c.get(), MPFR_RNDN);
      mpfr_neg(c.get(), c.get(), MPFR_RNDN);
      t.minus_log_c.push_back(std::move(c));
    }
    mpfr_const_log2(t.ln2.get(), MPFR_RNDN);
    for (int k = 1; k <= LOG_SERIES_TERMS; ++k)
      t.inverse[static_cast<size_t>(k)] = (u128{1} << LOG_FIXED_BITS) / static_cast<u128>(k);
    return t;
  }();
  return tables;
}

// a b / 2^126 truncated toward zero, for |a|, |b| < 2^127 whose product stays below 2^253.
i128 fixed_mul_126(i128 a, i128 b) {
  const bool negative = (a < 0) != (b < 0);
  const u128 x = a < 0 ? -static_cast<u128>(a) : static_cast<u128>(a);
  const u128 y = b < 0 ? -static_cast<u128>(b) : static_cast<u128>(b);
  const u128 x0 = static_cast<uint64_t>(x), x1 = x >> 64, y0 = static_cast<uint64_t>(y), y1 = y >> 64;
  const u128 lo = x0 * y0, mid1 = x0 * y1, mid2 = x1 * y0, hi = x1 * y1;
  // The 256-bit product as hi:lo words, then shifted down by 126.
  const u128 mid = (lo >> 64) + static_cast<uint64_t>(mid1) + static_cast<uint64_t>(mid2);
  const u128 top = hi + (mid1 >> 64) + (mid2 >> 64) + (mid >> 64);
  const u128 bottom = (mid << 64) | static_cast<uint64_t>(lo);
  const u128 q = (top << 2) | (bottom >> LOG_FIXED_BITS);
  return negative ? -static_cast<i128>(q) : static_cast<i128>(q);
}

// A number equal to the signed 128-bit integer v times 2^k (exact at 128 bits or more).
void set_i128_2exp(mpfr_ptr out, i128 v, int64_t k) {
  const bool negative = v < 0;
  const u128 mag = negative ? -static_cast<u128>(v) : static_cast<u128>(v);
  mp_limb_t limbs[2] = {static_cast<mp_limb_t>(mag), static_cast<mp_limb_t>(mag >> 64)};
  mpz_t z;
  const mp_size_t size = limbs[1] != 0 ? 2 : (limbs[0] != 0 ? 1 : 0);
  mpz_roinit_n(z, limbs, negative ? -size : size);
  mpfr_set_z_2exp(out, z, static_cast<mpfr_exp_t>(k), MPFR_RNDN);
}

// The exponent of a bound 2^b on |v| for a number v (its own exponent); nothing for zero.
int64_t exp_of(mpfr_srcptr v) { return static_cast<int64_t>(mpfr_get_exp(v)); }

int bit_length_i64(int64_t e) {
  const uint64_t mag = e < 0 ? uint64_t{0} - static_cast<uint64_t>(e) : static_cast<uint64_t>(e);
  return mag == 0 ? 0 : 64 - __builtin_clzll(mag);
}

}  // namespace

bool mpf_log_fast(mpfr_ptr out, mpfr_srcptr x) {
  const uint64_t p = static_cast<uint64_t>(mpfr_get_prec(out));
  if (p > MPF_LOG_FAST_PREC_MAX || mpfr_regular_p(x) == 0 || mpfr_sgn(x) < 0) return false;
  // The mantissa's top two words; every lower word must be zero.
  const size_t words = (static_cast<size_t>(mpfr_get_prec(x)) + 63) / 64;
  const mp_limb_t* d = x->_mpfr_d;
  for (size_t k = 0; k + 2 < words; ++k) {
    if (d[k] != 0) return false;
  }
  const u128 mant = words >= 2 ? (static_cast<u128>(d[words - 1]) << 64) | d[words - 2] : static_cast<u128>(d[0]) << 64;
  // x = M 2^E with M = mant / 2^128 in [0.5, 1); m = M or 2M in [0.75, 1.5) as X = m 2^126.
  int64_t e = static_cast<int64_t>(mpfr_get_exp(x));
  const bool upper = (mant >> 126) == 3;  // M >= 0.75
  const unsigned shift = upper ? 2 : 1;
  if ((mant & ((u128{1} << shift) - 1)) != 0) return false;
  const u128 X = mant >> shift;
  if (!upper) e -= 1;

  const LogTables& t = log_tables();
  const int i = static_cast<int>((X + (u128{1} << 118)) >> 119) - 128;
  if (i < LOG_TABLE_MIN || i > LOG_TABLE_MAX) internal_failure_log_index();
  // r = m c - 1 in 126-bit fixed point, truncated (exact when i = 0, where c = 1).
  const uint64_t C = log_c(i);
  const u128 x0 = static_cast<uint64_t>(X), x1 = X >> 64;
  const u128 lo = x0 * C, hi = x1 * C + (lo >> 64);  // X C = hi 2^64 + low word of lo
  const u128 mc = (hi << (64 - LOG_C_BITS)) | (static_cast<uint64_t>(lo) >> LOG_C_BITS);
  const i128 R = static_cast<i128>(mc) - (i128{1} << LOG_FIXED_BITS);
  if (R == 0) return false;  // x = 2^e exactly, or a product that cancelled: the library answers

  // S(r) by Horner's rule: each step adds at most 2 units of 2^-126 to an error that the next
  // product scales by |r| < 2^-7.5; with the series' remainder, |S error| < 2^-124.
  i128 S = static_cast<i128>(t.inverse[LOG_SERIES_TERMS]);
  for (int k = LOG_SERIES_TERMS - 1; k >= 1; --k)
    S = static_cast<i128>(t.inverse[static_cast<size_t>(k)]) - fixed_mul_126(R, S);

  // V = e ln 2 + (-ln c) + r S, each part exact or at 256 bits.
  MpfLocal a(256), v(256), part(256);
  set_i128_2exp(a.get(), R, -LOG_FIXED_BITS);
  set_i128_2exp(part.get(), S, -LOG_FIXED_BITS);
  mpfr_mul(a.get(), a.get(), part.get(), MPFR_RNDN);  // exact: 126 + 128 bits
  mpfr_set(v.get(), a.get(), MPFR_RNDN);
  // The error bound as a list of exponents b, each part's error below 2^b.
  int64_t err_exp = exp_of(a.get()) - 123;  // |S error| / |S| < 2^-123
  if (i != 0) {
    mpfr_add(v.get(), v.get(), t.minus_log_c[static_cast<size_t>(i - LOG_TABLE_MIN)].get(), MPFR_RNDN);
    // -ln c to 192 bits (|ln c| < 0.3), r truncated by one unit of 2^-126 (times |d ln(1+r)/dr| < 1.01),
    // the sum rounded at 256 bits (|sum| < 1).
    err_exp = std::max<int64_t>(err_exp, -125);
  }
  if (e != 0) {
    mpfr_mul_si(part.get(), t.ln2.get(), static_cast<long>(e), MPFR_RNDN);  // exact: 192 + 32 bits
    mpfr_add(v.get(), v.get(), part.get(), MPFR_RNDN);
    // ln 2 to 192 bits times |e|, and the sum rounded at 256 bits (|sum| < 2^(bits(e) + 1)).
    err_exp = std::max<int64_t>(err_exp, std::max<int64_t>(bit_length_i64(e) - 192, bit_length_i64(e) + 1 - 255));
  }
  if (mpfr_regular_p(v.get()) == 0) return false;
  // At most four parts: their sum lies below 2^(err_exp + 2).
  const int64_t err_bits = exp_of(v.get()) - (err_exp + 2);
  if (err_bits <= 0 || mpfr_can_round(v.get(), static_cast<mpfr_exp_t>(err_bits), MPFR_RNDN, MPFR_RNDZ,
                                      static_cast<mpfr_prec_t>(p + 1)) == 0)
    return false;
  mpfr_set(out, v.get(), MPFR_RNDN);
  return true;
}

MpfNum mpf_log(const MpfNum& x, uint64_t p) {
  MpfNum r(p);
  if (!mpf_log_fast(r.get(), x.get())) mpfr_log(r.get(), x.get(), MPFR_RNDN);
  return r;
}

namespace {

// ---- operators ----------------------------------------------------------------------------

MpfNum with_prec(uint64_t bits) { return MpfNum(bits); }

py::Result<MpfNum> mpf_power(const MpfNum& base, const MpfNum& exponent, uint64_t w) {
  MpfNum r = with_prec(w);
  const bool whole =
      exponent.is_zero() || (!exponent.is_inf() && !exponent.is_nan() && mpfr_integer_p(exponent.get()) != 0);
  const double n = mpf_to_f64(exponent);
  if (whole && std::fabs(n) < INT_POWER_MAX) {
    const auto count = static_cast<int64_t>(n);
    if (count >= 0) {
      mpfr_pow_ui(r.get(), base.get(), static_cast<unsigned long>(count), MPFR_RNDN);
      return r;
    }
    if (base.is_zero()) return py::zero_division();
    MpfNum power = with_prec(w);
    mpfr_pow_ui(power.get(), base.get(), static_cast<unsigned long>(-count), MPFR_RNDN);
    mpfr_ui_div(r.get(), 1, power.get(), MPFR_RNDN);
    return r;
  }
  // mpmath has no signed zero, so a zero base of either sign is zero, not negative.
  if (base.is_zero()) {
    if (!exponent.is_nan() && exponent.is_negative()) return py::zero_division();
    mpfr_set_zero(r.get(), 1);
    return r;
  }
  if (base.is_negative()) return py::unsupported(std::string(MSG_NEGATIVE_POWER));
  mpfr_pow(r.get(), base.get(), exponent.get(), MPFR_RNDN);
  return r;
}

}  // namespace

// ---- fixed-point operations ---------------------------------------------------------------

std::optional<mpz_class> mpf_to_fixed(const MpfNum& x, uint64_t wp) {
  if (x.is_nan() || x.is_inf()) return std::nullopt;
  if (x.is_zero()) return mpz_class(0);
  mpz_class m;
  const mpfr_exp_t e = mpfr_get_z_2exp(m.get_mpz_t(), x.get());  // x = m × 2^e exactly
  const int64_t shift = static_cast<int64_t>(e) + static_cast<int64_t>(wp);
  // A value this far above 1 has no place in a fixed-point series.
  if (shift > static_cast<int64_t>(4 * MP_PREC_MAX)) return std::nullopt;
  if (shift >= 0) {
    mpz_mul_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  } else {
    mpz_tdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
  }
  return m;
}

std::optional<mpz_class> mp_fixed_const(FixedConst kind, uint64_t bits) {
  std::vector<FixedConstEntry>& consts = fixed_consts();
  for (const FixedConstEntry& e : consts) {
    if (e.kind == kind && e.bits == bits) return e.value;
  }
  const uint64_t guard = kind == FixedConst::HalfPiWide ? 96 : 32;
  if (bits > MP_PREC_MAX - guard) return std::nullopt;
  const uint64_t prec = bits + guard;
  MpfNum c(prec);
  if (kind == FixedConst::Ln2) {
    mpfr_const_log2(c.get(), MPFR_RNDN);
  } else {
    mpfr_const_pi(c.get(), MPFR_RNDN);
  }
  std::optional<mpz_class> value = mpf_to_fixed(c, prec);
  if (!value) return std::nullopt;
  if (kind != FixedConst::Ln2) *value = floor_shift(*value, 1);
  if (consts.size() > MP_FIXED_CONSTS_MAX - 1) consts.clear();
  consts.push_back(FixedConstEntry{bits, kind, *value});
  return value;
}

size_t mp_fixed_consts_size() { return fixed_consts().size(); }

std::optional<mpz_class> fixed_reduce_half_pi(const MpfNum& x, int64_t n, uint64_t wp) {
  const std::optional<mpz_class> big_x = mpf_to_fixed(x, wp);
  if (!big_x) return std::nullopt;
  const bool wide = n >= (int64_t{1} << 20) || n <= -(int64_t{1} << 20);
  const std::optional<mpz_class> half_pi = mp_fixed_const(wide ? FixedConst::HalfPiWide : FixedConst::HalfPi, wp);
  if (!half_pi) return std::nullopt;
  return *big_x - floor_shift(big_int_mul_i64(*half_pi, n), wide ? 96 : 32);
}

std::optional<MpfNum> fixed_to_mpf(const mpz_class& s, uint64_t wp, int64_t k, uint64_t p) {
  const size_t bits = bit_length(s);
  if (bits == 0 || bits > MP_PREC_MAX) return std::nullopt;
  const int64_t words = static_cast<int64_t>((bits + 63) / 64);
  const int64_t exponent = k + 64 * words - static_cast<int64_t>(wp);
  if (exponent > FIXED_EXP_LIMIT || exponent < -FIXED_EXP_LIMIT) return std::nullopt;
  MpfNum out(static_cast<uint64_t>(64 * words));
  // Exact: the integer has at most 64 × words bits, the number's precision.
  mpfr_set_z_2exp(out.get(), s.get_mpz_t(), static_cast<mpfr_exp_t>(k - static_cast<int64_t>(wp)), MPFR_RNDN);
  mpfr_clear_flags();
  mpfr_prec_round(out.get(), static_cast<mpfr_prec_t>(p), MPFR_RNDN);
  if (mpfr_overflow_p() || mpfr_underflow_p() || !out.is_regular()) return std::nullopt;
  return out;
}

mpz_class big_int_mul_i64(const mpz_class& a, int64_t n) {
  // The magnitude of INT64_MIN is 2^63, which an unsigned word holds.
  const uint64_t mag = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  mpz_class r;
  mpz_mul_ui(r.get_mpz_t(), a.get_mpz_t(), mag);
  if (n < 0) r = -r;
  return r;
}

std::optional<Fixed256> fixed256_from_big_int(const mpz_class& z) {
  if (mpz_sizeinbase(z.get_mpz_t(), 2) > 256) return std::nullopt;
  Fixed256 f;
  size_t count = 0;
  mpz_export(f.mag.data(), &count, -1, sizeof(uint64_t), 0, 0, z.get_mpz_t());
  f.negative = sgn(z) < 0;
  return f;
}

mpz_class fixed256_to_big_int(const Fixed256& a) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), 4, -1, sizeof(uint64_t), 0, 0, a.mag.data());
  if (a.negative) r = -r;
  return r;
}

std::optional<Fixed256> fixed256_mul(const Fixed256& a, const Fixed256& b, uint64_t wp) {
  if (wp >= 256) return std::nullopt;
  std::array<uint64_t, 8> prod{};
  for (size_t i = 0; i < 4; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < 4; ++j) {
      const u128 t = static_cast<u128>(a.mag[i]) * b.mag[j] + prod[i + j] + carry;
      prod[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    prod[i + 4] = carry;
  }
  const size_t word_shift = wp / 64;
  const unsigned bit_shift = static_cast<unsigned>(wp % 64);
  bool lost = false;  // any bit shifted out
  for (size_t i = 0; i < word_shift; ++i) lost = lost || prod[i] != 0;
  if (bit_shift != 0) lost = lost || (prod[word_shift] & ((uint64_t{1} << bit_shift) - 1)) != 0;
  std::array<uint64_t, 8> shifted{};
  for (size_t i = 0; i + word_shift < 8; ++i) {
    uint64_t w = prod[i + word_shift] >> bit_shift;
    if (bit_shift != 0 && i + word_shift + 1 < 8) w |= prod[i + word_shift + 1] << (64 - bit_shift);
    shifted[i] = w;
  }
  for (size_t i = 4; i < 8; ++i) {
    if (shifted[i] != 0) return std::nullopt;
  }
  Fixed256 r;
  for (size_t i = 0; i < 4; ++i) r.mag[i] = shifted[i];
  r.negative = a.negative != b.negative;
  if (r.negative && lost) {
    // Toward minus infinity: one more unit of magnitude for a negative inexact product.
    bool carry = true;
    for (size_t i = 0; i < 4 && carry; ++i) {
      ++r.mag[i];
      carry = r.mag[i] == 0;
    }
    if (carry) return std::nullopt;
  }
  if (r.is_zero()) r.negative = false;
  return r;
}

std::optional<Fixed256> fixed256_add(const Fixed256& a, const Fixed256& b) {
  Fixed256 r;
  if (a.negative == b.negative) {
    uint64_t carry = 0;
    for (size_t i = 0; i < 4; ++i) {
      const u128 t = static_cast<u128>(a.mag[i]) + b.mag[i] + carry;
      r.mag[i] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    if (carry != 0) return std::nullopt;
    r.negative = a.negative;
  } else {
    // The larger magnitude minus the smaller, with the larger one's sign.
    bool a_larger = true;
    for (size_t i = 4; i-- > 0;) {
      if (a.mag[i] != b.mag[i]) {
        a_larger = a.mag[i] > b.mag[i];
        break;
      }
    }
    const Fixed256& big = a_larger ? a : b;
    const Fixed256& small = a_larger ? b : a;
    uint64_t borrow = 0;
    for (size_t i = 0; i < 4; ++i) {
      const uint64_t d = big.mag[i] - small.mag[i] - borrow;
      borrow = (big.mag[i] < small.mag[i] || (big.mag[i] == small.mag[i] && borrow != 0)) ? 1 : 0;
      r.mag[i] = d;
    }
    r.negative = big.negative;
  }
  if (r.is_zero()) r.negative = false;
  return r;
}

Fixed256 fixed256_div_small(const Fixed256& a, uint64_t d) {
  Fixed256 r;
  u128 rem = 0;
  for (size_t i = 4; i-- > 0;) {
    const u128 cur = (rem << 64) | a.mag[i];
    r.mag[i] = static_cast<uint64_t>(cur / d);
    rem = cur % d;
  }
  r.negative = a.negative && !r.is_zero();
  return r;
}

// ---- elementary functions -----------------------------------------------------------------

MpfNum mpf_exp(const MpfNum& x, uint64_t p) {
  if (std::optional<MpfNum> r = exp_fast(x, p)) return std::move(*r);
  return library_exp(x, p);
}

std::optional<MpfNum> mpf_sin_cos(const MpfNum& x, uint64_t p, SinCos mode) {
  const double xf = mpf_to_f64(x);
  if (p > FAST_PREC_MAX || !(std::fabs(xf) < TRIG_FAST_ARG_MAX) || !x.is_regular()) return std::nullopt;
  const int64_t n = round_away(xf / HALF_PI_F64);
  uint64_t wp = p + 64;
  std::optional<mpz_class> r = fixed_reduce_half_pi(x, n, wp);
  if (!r) return std::nullopt;
  size_t bl = bit_length(*r);
  if (bl + 24 < p + 64) {
    // The reduction cancelled most bits (x lies close to a multiple of π/2): redo it wider.
    const uint64_t extra = p + 72 - bl;
    if (extra > TRIG_EXTRA_BITS_MAX) return std::nullopt;
    wp = (p + extra + 127) / 64 * 64;
    r = fixed_reduce_half_pi(x, n, wp);
    if (!r) return std::nullopt;
    bl = bit_length(*r);
    if (bl + 24 < p + 64) return std::nullopt;
  }
  const uint64_t q = (static_cast<uint64_t>(((n % 4) + 4) % 4) + static_cast<uint64_t>(mode)) % 4;
  const bool cosine = (q % 2) == 1;

  std::optional<mpz_class> s;
  std::optional<Fixed256> r256;
  if (wp < FIXED256_WP_LIMIT) r256 = fixed256_from_big_int(*r);
  if (r256) {
    s = trig_series_256(*r256, wp, cosine);
  } else {
    s = trig_series_big(*r, wp, cosine);
  }
  if (!s || *s == 0) return std::nullopt;
  if (q >= 2) *s = -*s;
  return fixed_to_mpf(*s, wp, 0, p);
}

MpfNum mpf_sin(const MpfNum& x, uint64_t p) {
  if (std::optional<MpfNum> r = mpf_sin_cos(x, p, SinCos::Sin)) return std::move(*r);
  return library_sin_cos(x, p, SinCos::Sin);
}

MpfNum mpf_cos(const MpfNum& x, uint64_t p) {
  if (std::optional<MpfNum> r = mpf_sin_cos(x, p, SinCos::Cos)) return std::move(*r);
  return library_sin_cos(x, p, SinCos::Cos);
}

// ---- operator hand-over -------------------------------------------------------------------

py::HandOff<py::PyValue> mpf_binop(const py::PyValue& a, const py::PyValue& b, py::BinOp op) {
  if (!a.is(py::Tag::Mpf) && !b.is(py::Tag::Mpf)) return py::NOT_MINE;
  if (a.is(py::Tag::Complex) || b.is(py::Tag::Complex)) return py::NOT_MINE;
  std::optional<MpfNum> x = value_to_mpf(a);
  std::optional<MpfNum> y = value_to_mpf(b);
  if (!x || !y) return py::type_error(std::string(MSG_NO_NUMBER) + std::string(py::binop_text(op)));
  const py::Result<uint64_t> prec = mp_working_prec();
  if (!prec) return std::unexpected(prec.error());
  // Every operation is computed 64 bits wider than the result and rounded again by
  // value_from_mpf: the double rounding is part of the numbers mpmath gives.
  const uint64_t w = std::max<uint64_t>(*prec, 53) + 64;
  MpfNum r = with_prec(w);
  switch (op) {
    case py::BinOp::Add: mpfr_add(r.get(), x->get(), y->get(), MPFR_RNDN); break;
    case py::BinOp::Sub: mpfr_sub(r.get(), x->get(), y->get(), MPFR_RNDN); break;
    case py::BinOp::Mul: mpfr_mul(r.get(), x->get(), y->get(), MPFR_RNDN); break;
    case py::BinOp::Div:
      if (y->is_zero()) return py::zero_division();
      mpfr_div(r.get(), x->get(), y->get(), MPFR_RNDN);
      break;
    case py::BinOp::Pow: {
      py::Result<MpfNum> power = mpf_power(*x, *y, w);
      if (!power) return std::unexpected(power.error());
      r = std::move(*power);
      break;
    }
    case py::BinOp::Or: py::internal_failure("mpf_binop: | is no operator of numbers");
  }
  return value_from_mpf(std::move(r));
}

}  // namespace ov::pympf
