// The Mpf number over MPFR: construction, the per-thread library state, and the engine's own
// bit work on mantissa words (rounding to a count of bits, the nearest binary64).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ov/pympf/mpf.h"

namespace ov::pympf {
namespace {

// What MPFR keeps per thread on the engine's behalf. The exponent range is set before the
// thread's first number exists (MPFR numbers must lie inside the range they are used in);
// the destructor frees the thread's constant caches and pools, which MPFR would otherwise keep
// for every short-lived compute thread.
struct MpThreadState {
  MpThreadState() {
    mpfr_set_emin(MP_EXP_MIN);
    mpfr_set_emax(MP_EXP_MAX);
  }
  ~MpThreadState() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

void prepare_thread() {
  thread_local MpThreadState state;
  (void)state;
}

mpfr_prec_t clamp_prec(uint64_t bits) { return static_cast<mpfr_prec_t>(std::clamp(bits, MP_PREC_MIN, MP_PREC_MAX)); }

size_t word_count(mpfr_srcptr x) { return (static_cast<size_t>(mpfr_get_prec(x)) + 63) / 64; }

}  // namespace

MpfNum::MpfNum(uint64_t bits) {
  prepare_thread();
  mpfr_init2(value_, clamp_prec(bits));
  live_ = true;
}

MpfNum::MpfNum(const MpfNum& o) {
  prepare_thread();
  if (!o.live_) {  // a moved-from number copies as NaN rather than reading freed limbs
    mpfr_init2(value_, 64);
  } else {
    mpfr_init2(value_, mpfr_get_prec(o.value_));
    mpfr_set(value_, o.value_, MPFR_RNDN);  // same precision: exact
  }
  live_ = true;
}

MpfNum::MpfNum(MpfNum&& o) noexcept : live_(o.live_) {
  value_[0] = o.value_[0];
  o.live_ = false;
}

MpfNum& MpfNum::operator=(const MpfNum& o) {
  if (this != &o) {
    MpfNum copy(o);
    *this = std::move(copy);
  }
  return *this;
}

MpfNum& MpfNum::operator=(MpfNum&& o) noexcept {
  if (this != &o) {
    if (live_) mpfr_clear(value_);
    value_[0] = o.value_[0];
    live_ = o.live_;
    o.live_ = false;
  }
  return *this;
}

MpfNum::~MpfNum() {
  if (live_) mpfr_clear(value_);
}

MpfLocal::MpfLocal(uint64_t bits) {
  prepare_thread();
  const auto prec = static_cast<mpfr_prec_t>(std::clamp(bits, MP_PREC_MIN, MPF_LOCAL_BITS));
  mpfr_custom_init(words_, prec);
  mpfr_custom_init_set(value_, MPFR_NAN_KIND, 0, prec, words_);
}

uint64_t MpfNum::precision() const { return static_cast<uint64_t>(mpfr_get_prec(value_)); }

std::span<const uint64_t> MpfNum::words() const {
  return {reinterpret_cast<const uint64_t*>(value_->_mpfr_d), word_count(value_)};
}

std::span<uint64_t> MpfNum::words_mut() { return {reinterpret_cast<uint64_t*>(value_->_mpfr_d), word_count(value_)}; }

std::optional<MpfNum> MpfNum::from_words(std::span<const uint64_t> words, bool negative, int64_t exponent) {
  const size_t k = words.size();
  if (k == 0 || k > (MP_PREC_MAX + 63) / 64) return std::nullopt;
  size_t top = k;
  while (top > 0 && words[top - 1] == 0) --top;
  MpfNum out(64 * k);
  if (top == 0) {
    mpfr_set_zero(out.get(), negative ? -1 : 1);
    return out;
  }
  // Leading zero bits above the first set bit move into the exponent.
  const int64_t shift = static_cast<int64_t>(64 * (k - top)) + __builtin_clzll(words[top - 1]);
  if (exponent < MP_EXP_MIN + shift || exponent > MP_EXP_MAX + shift) return std::nullopt;
  mpz_class m;
  mpz_import(m.get_mpz_t(), top, -1, sizeof(uint64_t), 0, 0, words.data());
  if (negative) m = -m;
  // Exact: the integer has at most 64k bits, the number's precision.
  mpfr_set_z_2exp(out.get(), m.get_mpz_t(), static_cast<mpfr_exp_t>(exponent - static_cast<int64_t>(64 * k)),
                  MPFR_RNDN);
  return out;
}

MpfNum mpf_round(MpfNum x, uint64_t bits) {
  mpf_round_in_place(x.get(), bits);
  return x;
}

void mpf_round_in_place(mpfr_ptr x, uint64_t bits) {
  if (mpfr_regular_p(x) == 0 || bits == 0) return;
  const std::span<uint64_t> w(reinterpret_cast<uint64_t*>(x->_mpfr_d), word_count(x));
  const uint64_t total = 64 * static_cast<uint64_t>(w.size());
  if (bits >= total) return;

  // low is the mantissa position (from the least significant bit) of the last kept bit.
  const uint64_t low = total - bits;
  auto bit_at = [&](uint64_t pos) { return (w[pos / 64] >> (pos % 64)) & 1u; };
  const bool round_bit = bit_at(low - 1) != 0;
  bool sticky = false;
  for (uint64_t i = 0; i < (low - 1) / 64 && !sticky; ++i) sticky = w[i] != 0;
  if (!sticky && (low - 1) % 64 != 0) {
    const uint64_t mask = (uint64_t{1} << ((low - 1) % 64)) - 1;
    sticky = (w[(low - 1) / 64] & mask) != 0;
  }
  const bool last_kept = bit_at(low) != 0;

  // Clear everything below the kept part.
  for (uint64_t i = 0; i < low / 64; ++i) w[i] = 0;
  if (low % 64 != 0) w[low / 64] &= ~((uint64_t{1} << (low % 64)) - 1);

  if (!(round_bit && (sticky || last_kept))) return;

  // Add one unit in the last kept place, carrying upward.
  size_t i = low / 64;
  uint64_t add = uint64_t{1} << (low % 64);
  bool carry = true;
  for (; i < w.size() && carry; ++i) {
    const uint64_t before = w[i];
    w[i] = before + add;
    carry = w[i] < before;
    add = 1;
  }
  if (carry) {
    // The mantissa was all ones in its kept part: it becomes 1000…0 one binade higher.
    const bool negative = mpfr_signbit(x) != 0;
    const int64_t e = x->_mpfr_exp;
    if (e >= std::min<int64_t>(MP_EXP_MAX, mpfr_get_emax())) {
      mpfr_set_inf(x, negative ? -1 : 1);
      return;
    }
    std::fill(w.begin(), w.end(), 0);
    w.back() = uint64_t{1} << 63;
    mpfr_set_exp(x, static_cast<mpfr_exp_t>(e + 1));
  }
}

double mpf_to_f64(const MpfNum& x) {
  if (x.is_nan()) return std::nan("");
  if (x.is_inf()) return x.is_negative() ? -HUGE_VAL : HUGE_VAL;
  if (x.is_zero()) return 0.0;
  std::span<const uint64_t> w = x.words();
  const uint64_t top = w.back();
  bool sticky = false;
  for (size_t i = 0; i + 1 < w.size() && !sticky; ++i) sticky = w[i] != 0;
  uint64_t q = top >> 11;
  const uint64_t rest = top & 0x7ff;
  if (rest > 0x400 || (rest == 0x400 && (sticky || (q & 1u) != 0))) ++q;
  // Beyond ±20000 the scaling saturates to infinity or zero anyway; the clamp keeps it in int.
  const int64_t scale = std::clamp<int64_t>(x.exponent() - 53, -20000, 20000);
  const double r = std::scalbn(static_cast<double>(q), static_cast<int>(scale));
  return x.is_negative() ? -r : r;
}

}  // namespace ov::pympf
