// Multi-precision floats: the per-thread working precision, the Mpf number and payload, and the
// conversions between runtime values, decimal text, Mpf numbers and binary64.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ov/py/binop.h"
#include "ov/py/context.h"
#include "ov/py/value.h"

namespace ov::pympf {

static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == sizeof(uint64_t), "mantissa words are 64-bit limbs");

// The precisions the engine hands to the library. MPFR aborts outside its own range, and a
// million bits (about 301,000 digits) is far beyond any computation here yet bounds memory.
inline constexpr uint64_t MP_PREC_MIN = 1;
inline constexpr uint64_t MP_PREC_MAX = 1'000'000;
inline uint64_t mp_prec_max() { return MP_PREC_MAX; }

// Binary exponents are signed 32-bit: every thread that makes a number runs MPFR with exactly
// this exponent range, so overflow and underflow happen where the number format says they do.
inline constexpr int64_t MP_EXP_MIN = INT32_MIN;
inline constexpr int64_t MP_EXP_MAX = INT32_MAX;

// One number of the float library: NaN, a signed infinity, or sign × 0.m × 2^e with the
// mantissa m held in ⌈precision/64⌉ words, least significant first, the top bit of the top word
// set (zero: all words zero). These are MPFR's own limbs, exponent and sign, read in place.
// Copies are deep; a number in a shared box is never changed.
class MpfNum {
 public:
  explicit MpfNum(uint64_t bits);  // NaN at that precision (clamped to [MP_PREC_MIN, MP_PREC_MAX])
  MpfNum(const MpfNum& o);
  MpfNum(MpfNum&& o) noexcept;
  MpfNum& operator=(const MpfNum& o);
  MpfNum& operator=(MpfNum&& o) noexcept;
  ~MpfNum();

  // A finite number from its mantissa words (least significant first), sign and exponent, at
  // 64 × words.size() bits. The words are normalised here (the exponent drops by the leading
  // zero bits); all-zero words give zero. Nothing when the exponent leaves the 32-bit range.
  static std::optional<MpfNum> from_words(std::span<const uint64_t> words, bool negative, int64_t exponent);

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  uint64_t precision() const;

  bool is_nan() const { return mpfr_nan_p(value_) != 0; }
  bool is_inf() const { return mpfr_inf_p(value_) != 0; }
  bool is_zero() const { return mpfr_zero_p(value_) != 0; }
  bool is_regular() const { return mpfr_regular_p(value_) != 0; }  // finite and non-zero
  bool is_negative() const { return mpfr_signbit(value_) != 0; }
  // The binary exponent e; meaningful for regular numbers only.
  int64_t exponent() const { return value_->_mpfr_exp; }
  // The mantissa words, least significant first; meaningful for regular numbers only.
  std::span<const uint64_t> words() const;
  // For this module's own bit work on a number it owns (never one inside a shared box).
  std::span<uint64_t> words_mut();

 private:
  mpfr_t value_;
  bool live_ = false;
};

// The payload of tag 17.
struct MpfBox : py::Box {
  explicit MpfBox(MpfNum n) : num(std::move(n)) {}
  MpfNum num;
};

inline const MpfNum& mpf_of(const py::PyValue& v) {
  OV_ASSERT(v.is(py::Tag::Mpf));
  return v.box_as<MpfBox>().num;
}

// An mpf value holding the number exactly as it is (value_from_mpf rounds first).
py::PyValue new_mpf_value(MpfNum n);

// The working precision for an operation that makes numbers: mp_prec itself, or Unsupported
// "a working precision beyond 1000000 bits" when it exceeds MP_PREC_MAX (mp_set_workprec
// stores any count; this is where a consumer refuses it).
py::Result<uint64_t> mp_working_prec();

// The decimal-digit rule of "workdps": bits(x) = sat(round((trunc(x) + 1) × log2 10)), at least 1.
uint64_t workdps_bits(double digits);

// Sets mp_prec by a context name ("workdps", "workprec", "extradps", else "extraprec") and
// answers the previous value, which the caller writes back to restore it.
py::Result<uint64_t> mp_set_workprec(std::string_view name, const py::PyValue& n);

// x as a number at max(64, mp_prec) bits (an mpf keeps its own precision); nothing for kinds
// without a number; NaN when that precision is beyond MP_PREC_MAX.
std::optional<MpfNum> value_to_mpf(const py::PyValue& x);

// Decimal text read at `bits` bits, rounded to nearest with ties to even. A sign, then "inf",
// or a decimal number with an optional exponent; reading stops at the first character that
// cannot continue it. NaN for anything else and for a precision outside the engine's range.
MpfNum mpf_from_text(std::string_view text, uint64_t bits);

// A float while mp_prec ≤ 53, else an mpf rounded to mp_prec bits; never fails.
py::PyValue value_from_mpf(MpfNum x);

// x rounded to `bits` significant bits, half to even, by bit work on the mantissa words (the
// word count stays); unchanged for NaN, infinities, zero, bits = 0 or bits ≥ 64 × words.
MpfNum mpf_round(MpfNum x, uint64_t bits);

// mpf_round on a number the caller owns, in place: its precision stays, its value is rounded.
void mpf_round_in_place(mpfr_ptr x, uint64_t bits);

// A number whose mantissa words live in the object itself, for hot loops that must not
// allocate: at most MPF_LOCAL_BITS bits. MPFR points at the words, so it neither copies nor
// moves.
inline constexpr uint64_t MPF_LOCAL_BITS = 512;
class MpfLocal {
 public:
  explicit MpfLocal(uint64_t bits);  // NaN at that precision (clamped to [MP_PREC_MIN, MPF_LOCAL_BITS])
  MpfLocal(const MpfLocal&) = delete;
  MpfLocal& operator=(const MpfLocal&) = delete;

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }

 private:
  mp_limb_t words_[MPF_LOCAL_BITS / 64];
  mpfr_t value_;
};

// The nearest binary64 of x by its top word and a sticky bit, scaled by std::scalbn (so a
// subnormal result is rounded a second time); zero of either sign gives +0.0.
double mpf_to_f64(const MpfNum& x);

// mpmath's mpf(x): a float at 53 bits or less, else an mpf at mp_prec bits.
py::PyResult mp_mpf(const py::PyValue& x);

// The operator hand-over of mpf operands ("+", "-", "*", "/", "**"): *not mine* when neither
// operand is an mpf or either is complex; otherwise the operation at max(mp_prec, 53) + 64 bits,
// rounded again by value_from_mpf. Type "unsupported operand type(s) for {op}" for an operand
// without a number. Lives in mpf_ops.cpp.
py::HandOff<py::PyValue> mpf_binop(const py::PyValue& a, const py::PyValue& b, py::BinOp op);

// The constants cache mp_consts is MPFR's own per-thread cache (π, ln 2, ...); this module's
// per-thread state sets the exponent range when a thread makes its first number and releases
// the cache when the thread ends. Library calls that use constants need nothing passed in.

// Writes a saved mp_prec back when it goes out of scope, whichever way the scope ends.
class PrecisionRestore {
 public:
  PrecisionRestore() : saved_(py::py_context().mp_prec) {}
  explicit PrecisionRestore(uint64_t saved) : saved_(saved) {}
  ~PrecisionRestore() { py::py_context().mp_prec = saved_; }
  PrecisionRestore(const PrecisionRestore&) = delete;
  PrecisionRestore& operator=(const PrecisionRestore&) = delete;

 private:
  uint64_t saved_;
};

// Runs `body` at a working precision of `digits` decimal digits (as "workdps" computes it) and
// writes the previous precision back when it ends, also on failure.
template <class F>
auto with_workdps(double digits, F&& body) -> decltype(body()) {
  PrecisionRestore restore;
  py::py_context().mp_prec = workdps_bits(digits);
  return body();
}

}  // namespace ov::pympf
