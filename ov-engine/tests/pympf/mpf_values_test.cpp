// Mpf numbers and their conversions: rounding by mantissa bits, the nearest binary64, decimal
// text, runtime values to and from Mpf, mpmath's mpf(), and the operator hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"

namespace ov::pympf {
namespace {

using py::PyValue;

// Each test runs against the shared interpreter context, so the working precision is set back to
// 53 bits before and after every test. A test that raises mp_prec, as several below do, then
// cannot change what a later test sees. TearDown also runs when an ASSERT ends a test early.
class MpfValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

// Builds a number of the given precision, 64 bits by default, from a double with round-to-nearest.
// A double has a 53-bit significand, so at 64 bits the value is held exactly. Any rounding a test
// sees therefore comes from the code under test, not from this set-up.
MpfNum from_double(double d, uint64_t bits = 64) {
  MpfNum n(bits);
  mpfr_set_d(n.get(), d, MPFR_RNDN);
  return n;
}

// Deterministic words for the comparisons against the library's own rounding.
struct WordSource {
  // The xorshift state must start nonzero: a zero state stays zero under the shifts and xors
  // below, and every word would then be 0.
  uint64_t state = 0x9E3779B97F4A7C15u;
  // One xorshift step with shifts 13, 7 and 17 that returns the new state. Each test builds its
  // own WordSource, so the sequence, and any failing sample it reports, is the same on every run
  // and does not depend on test order.
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

TEST_F(MpfValuesTest, RoundToThreeBitsSettlesTiesTowardEven) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {11.0 / 16, 3.0 / 4}, {9.0 / 16, 1.0 / 2},    {23.0 / 32, 3.0 / 4}, {21.0 / 32, 5.0 / 8},
      {13.0 / 16, 3.0 / 4}, {-11.0 / 16, -3.0 / 4}, {0.75, 0.75},         {15.0 / 16, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    MpfNum r = mpf_round(from_double(c.x), 3);
    EXPECT_EQ(mpf_to_f64(r), c.expected);
    // The result keeps the single 64-bit word of its input: rounding clears low mantissa bits
    // instead of shrinking the storage to three bits.
    EXPECT_EQ(r.words().size(), 1u);
  }
  // 15/16 carries out of the kept bits: mantissa 1000…0, exponent raised from 0 to 1.
  MpfNum one = mpf_round(from_double(15.0 / 16), 3);
  EXPECT_EQ(one.exponent(), 1);
  // Words are stored least significant first, so back() is the top word. After the carry only its
  // highest bit is left, the normalised form of 1 = 0.1 × 2^1.
  EXPECT_EQ(one.words().back(), uint64_t{1} << 63);
}

// NaN, infinity and zero pass through untouched, and a count of 0, or one at least the stored
// width, changes nothing. 1/3 as a double has 53 significant bits, so in 64-bit storage none of
// the counts 0, 64 or 1000 has a bit to drop.
TEST_F(MpfValuesTest, RoundLeavesSpecialValuesAndWideCountsAlone) {
  EXPECT_TRUE(mpf_round(MpfNum(64), 3).is_nan());
  MpfNum inf(64);
  mpfr_set_inf(inf.get(), -1);
  EXPECT_TRUE(mpf_round(inf, 3).is_inf());
  EXPECT_TRUE(mpf_round(from_double(0.0), 3).is_zero());
  const double third = 1.0 / 3;
  EXPECT_EQ(mpf_to_f64(mpf_round(from_double(third), 0)), third);
  EXPECT_EQ(mpf_to_f64(mpf_round(from_double(third), 64)), third);
  EXPECT_EQ(mpf_to_f64(mpf_round(from_double(third), 1000)), third);
}

// Compares mpf_round with MPFR's own round-to-nearest-even on mantissas of one to three words. The
// bit counts sit on both sides of each 64-bit word boundary and of binary64's 53 bits.
TEST_F(MpfValuesTest, RoundAgreesWithTheLibrarysRounding) {
  WordSource src;
  const uint64_t counts[] = {1, 2, 31, 52, 53, 63, 64, 65, 100, 127, 128, 129, 150, 191};
  for (size_t k = 1; k <= 3; ++k) {
    for (int sample = 0; sample < 40; ++sample) {
      std::vector<uint64_t> w(k);
      for (uint64_t& x : w) x = src.next();
      // Every third sample is all ones below a random top, to exercise long carries.
      if (sample % 3 == 0) {
        for (size_t i = 0; i + 1 < k; ++i) w[i] = UINT64_MAX;
        // Setting the upper half of the top word as well makes the run of ones reach from the
        // rounding position up to the top bit. Rounding up then carries through every word and
        // into the exponent.
        w[k - 1] |= 0xFFFFFFFF00000000u;
      }
      // With the top bit forced on, the words are already normalised and from_words has no shift
      // to make.
      w[k - 1] |= uint64_t{1} << 63;
      for (uint64_t bits : counts) {
        // Only counts below the stored width 64·k are compared here; wider counts leave the number
        // alone and are covered by the special-values test.
        if (bits >= 64 * k) continue;
        for (int variant = 0; variant < 2; ++variant) {
          std::vector<uint64_t> v = w;
          if (variant == 1) {  // an exact tie: round bit set, everything below it clear
            // low is the number of bits below the kept ones. For k = 1 and bits = 3 it is 61, so
            // bits 0 to 59 are cleared and bit 60, the highest dropped bit, is set.
            const uint64_t low = 64 * k - bits;
            for (uint64_t pos = 0; pos + 1 < low; ++pos) v[pos / 64] &= ~(uint64_t{1} << (pos % 64));
            v[(low - 1) / 64] |= uint64_t{1} << ((low - 1) % 64);
          }
          // Exponents run from 5 down to -34 over the samples, and the sign alternates with the
          // sample's parity. Both signs and a spread of exponents therefore meet each rounding
          // case.
          std::optional<MpfNum> x = MpfNum::from_words(v, sample % 2 == 1, 5 - sample);
          ASSERT_TRUE(x.has_value());
          MpfNum expected = *x;
          // mpfr_prec_round rounds to nearest even and also sets expected's precision to bits.
          // mpfr_equal_p compares values only, so the two results can differ in precision and
          // still match.
          mpfr_prec_round(expected.get(), static_cast<mpfr_prec_t>(bits), MPFR_RNDN);
          MpfNum got = mpf_round(*x, bits);
          SCOPED_TRACE("k=" + std::to_string(k) + " bits=" + std::to_string(bits) +
                       " sample=" + std::to_string(sample) + " tie=" + std::to_string(variant));
          EXPECT_TRUE(mpfr_equal_p(got.get(), expected.get()));
          // Unlike the reference, mpf_round keeps all k words of its input.
          EXPECT_EQ(got.words().size(), k);
        }
      }
    }
  }
}

// Sixty-four ones rounded to three bits carry into a 65th place, which would need the exponent
// MP_EXP_MAX + 1. That is out of range, so the result is an infinity with the input's sign.
TEST_F(MpfValuesTest, RoundCarryAtTheLargestExponentGivesInfinity) {
  const uint64_t ones[] = {UINT64_MAX};
  for (bool negative : {false, true}) {
    std::optional<MpfNum> x = MpfNum::from_words(ones, negative, MP_EXP_MAX);
    ASSERT_TRUE(x.has_value());
    MpfNum r = mpf_round(*x, 3);
    EXPECT_TRUE(r.is_inf());
    EXPECT_EQ(r.is_negative(), negative);
  }
}

TEST_F(MpfValuesTest, FromWordsNormalisesAndChecksTheExponent) {
  const uint64_t low_only[] = {0, 1};  // 2^64 of a 128-bit mantissa: 0.m = 2^-64
  std::optional<MpfNum> x = MpfNum::from_words(low_only, false, 10);
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(x->precision(), 128u);
  // The only set bit is bit 0 of the top word, 63 places below that word's top. Normalising shifts
  // the mantissa left by 63 and lowers the exponent by the same amount.
  EXPECT_EQ(x->exponent(), 10 - 63);
  EXPECT_EQ(x->words().back(), uint64_t{1} << 63);
  // As a 128-bit integer the mantissa is 2^64, a fraction 2^-64 of 2^128. The value is then 2^-64
  // × 2^10 = 2^-54.
  EXPECT_EQ(mpf_to_f64(*x), std::ldexp(1.0, -54));

  const uint64_t zeros[] = {0, 0};
  ASSERT_TRUE(MpfNum::from_words(zeros, false, 0).has_value());
  EXPECT_TRUE(MpfNum::from_words(zeros, false, 0)->is_zero());

  const uint64_t top[] = {uint64_t{1} << 63};
  EXPECT_TRUE(MpfNum::from_words(top, false, MP_EXP_MAX).has_value());
  // MP_EXP_MAX itself is accepted and one past it is refused; one below MP_EXP_MIN is refused as
  // well, here for a negative number.
  EXPECT_FALSE(MpfNum::from_words(top, false, MP_EXP_MAX + 1).has_value());
  EXPECT_FALSE(MpfNum::from_words(top, true, MP_EXP_MIN - 1).has_value());
  // The range is checked after normalising: MP_EXP_MIN is valid as given, but the 63-place shift
  // takes the exponent 63 below the minimum.
  EXPECT_FALSE(MpfNum::from_words(low_only, false, MP_EXP_MIN).has_value());  // shift leaves range

  MpfNum third = mpf_from_text("-0.333333333333333333333333333333", 150);
  // The words, sign and exponent of a 150-bit number (three words of storage) rebuild the same
  // value, so together they carry everything from_words needs.
  std::optional<MpfNum> rebuilt = MpfNum::from_words(third.words(), third.is_negative(), third.exponent());
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_TRUE(mpfr_equal_p(rebuilt->get(), third.get()));
}

TEST_F(MpfValuesTest, ToF64HandlesSignsAndTheEdgesOfTheRange) {
  MpfNum neg_zero(64);
  mpfr_set_zero(neg_zero.get(), -1);
  // Negative zero converts to a zero with its sign bit clear. EXPECT_EQ alone could not show this,
  // because -0.0 == 0.0.
  EXPECT_EQ(mpf_to_f64(neg_zero), 0.0);
  EXPECT_FALSE(std::signbit(mpf_to_f64(neg_zero)));

  EXPECT_TRUE(std::isnan(mpf_to_f64(MpfNum(64))));

  MpfNum big(64);
  // 2^1024 is just past the binary64 range, so it converts to an infinity of its sign, not to the
  // largest finite double.
  mpfr_set_ui_2exp(big.get(), 1, 1024, MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(big), HUGE_VAL);
  mpfr_neg(big.get(), big.get(), MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(big), -HUGE_VAL);

  // Just below 2^1024, but 54 ones round up to it.
  MpfNum almost(64);
  mpfr_set_ui_2exp(almost.get(), 1, 1024, MPFR_RNDN);
  MpfNum ulp(64);
  mpfr_set_ui_2exp(ulp.get(), 1, 1024 - 54, MPFR_RNDN);
  // almost is 2^1024 - 2^970 = (2^54 - 1) × 2^970: 54 ones, exact in 64 bits. Keeping 53 drops a
  // single 1 with nothing below it, a tie on an odd last bit. It rounds up to 2^1024 and
  // overflows.
  mpfr_sub(almost.get(), almost.get(), ulp.get(), MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(almost), HUGE_VAL);

  MpfNum tiny(64);
  mpfr_set_ui_2exp(tiny.get(), 1, -5000, MPFR_RNDN);
  // 2^-5000 is below half of the smallest subnormal, 2^-1074, and becomes 0.0. The second value
  // checks the same with an exponent near the bottom of the 32-bit range.
  EXPECT_EQ(mpf_to_f64(tiny), 0.0);
  mpfr_set_ui_2exp(tiny.get(), 1, INT32_MIN + 1, MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(tiny), 0.0);
}

TEST_F(MpfValuesTest, ToF64RoundsASubnormalTwice) {
  // 1.0111…1 × 2^-1074: the 53-bit rounding makes it 1.5 × 2^-1074, which the scaling then
  // rounds to even, 2 × 2^-1074, where a single rounding would give 2^-1074.
  MpfNum x(128);
  // 3·2^59 - 1 is binary 10 followed by 59 ones, 61 bits in all. Scaled by 2^-1134, its leading
  // bit sits at 2^-1074.
  mpfr_set_ui_2exp(x.get(), 3 * (uint64_t{1} << 59) - 1, -1134, MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(x), std::ldexp(1.0, -1073));
  // mpfr_get_d rounds once, straight to the subnormal grid, so for this input the two conversions
  // give different doubles.
  EXPECT_EQ(mpfr_get_d(x.get(), MPFR_RNDN), std::ldexp(1.0, -1074));
}

TEST_F(MpfValuesTest, ToF64MatchesCorrectRoundingInTheNormalRange) {
  WordSource src;
  for (int i = 0; i < 400; ++i) {
    std::vector<uint64_t> w = {src.next(), src.next(), src.next() | (uint64_t{1} << 63)};
    // In the top word, bits 0 to 10 are the eleven dropped below the 53 kept. 0x400 sets bit 10,
    // the round bit, and clears bits 0 to 9. Every eighth sample also zeroes the two lower words,
    // making an exact tie; the other samples keep low bits that break it.
    if (i % 4 == 0) w[2] = (w[2] & ~uint64_t{0x7FF}) | 0x400;  // a tie in the top word
    if (i % 8 == 0) w[0] = w[1] = 0;                           // ...with no sticky bits
    // Exponents in [-1000, 999] keep every sample inside the normal binary64 range. There a single
    // rounding to 53 bits is all that happens, so mpfr_get_d serves as the reference.
    const int64_t e = static_cast<int64_t>(src.next() % 2000) - 1000;
    std::optional<MpfNum> x = MpfNum::from_words(w, i % 2 == 1, e);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(mpf_to_f64(*x), mpfr_get_d(x->get(), MPFR_RNDN)) << "sample " << i;
  }
}

// Reading stops at the end of the longest prefix that forms a number and ignores the rest, as in
// "1.5abc", "1.2.3" and "1e-x", where an exponent marker without digits is left unread. Text that
// does not start with a number, leading whitespace included, gives NaN. "inf" or "infinity" in any
// letter case is read even when letters follow. Huge exponents saturate to infinity or zero.
TEST_F(MpfValuesTest, FromTextScansTheLongestNumber) {
  const double nan = std::nan("");
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"1.5", 1.5},
      {"1.5abc", 1.5},
      {"-2.25", -2.25},
      {"+.5", 0.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"007", 7.0},
      {"1.2.3", 1.2},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"25e-2", 0.25},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1e-x", 1.0},
      {"0.1", 0.1},
      {"-0", 0.0},
      {"inf", HUGE_VAL},
      {"-INF", -HUGE_VAL},
      {"+iNfinity", HUGE_VAL},
      {"infx", HUGE_VAL},
      {"nan", nan},
      {"-NaN", nan},
      {"nonsense", nan},
      {".", nan},
      {"", nan},
      {"-", nan},
      {"e5", nan},
      {" 1", nan},
      {"--1", nan},
      {"+-1", nan},
      {"in", nan},
      {"x1", nan},
      {"1e2147483647", HUGE_VAL},
      {"-1e99999999999999999999999", -HUGE_VAL},
      {"1e-99999999999999999999999", 0.0},
      {"-1e-3000000000", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    MpfNum n = mpf_from_text(c.text, 64);
    // NaN never compares equal, even to itself, so NaN results are checked with is_nan instead of
    // EXPECT_EQ.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(n.is_nan());
    } else {
      EXPECT_EQ(mpf_to_f64(n), c.expected);
      // Infinities and zeros also come back at the requested 64 bits.
      EXPECT_EQ(n.precision(), 64u);
    }
  }
  // Beyond the binary64 range but well inside the number's own.
  EXPECT_TRUE(mpf_from_text("1e400", 64).is_regular());
  EXPECT_TRUE(mpf_from_text("1e-400", 64).is_regular());
  // Beyond the 32-bit binary exponent.
  EXPECT_TRUE(mpf_from_text("1e700000000", 64).is_inf());
  EXPECT_TRUE(mpf_from_text("1e-700000000", 64).is_zero());
}

TEST_F(MpfValuesTest, FromTextRoundsToNearestEvenAtTheGivenBits) {
  // 9007199254740993 is 2^53 + 1, halfway between 2^53 and 2^53 + 2, and ties to 2^53, whose
  // mantissa is even. 2^53 + 3 is halfway between 2^53 + 2 and 2^53 + 4 and goes to the even 2^53
  // + 4.
  EXPECT_EQ(mpf_to_f64(mpf_from_text("9007199254740993", 53)), 9007199254740992.0);
  EXPECT_EQ(mpf_to_f64(mpf_from_text("9007199254740995", 53)), 9007199254740996.0);
  // The nonzero digits after the point put the value just above the tie, so it rounds up to 2^53 +
  // 2.
  EXPECT_EQ(mpf_to_f64(mpf_from_text("9007199254740993.0000001", 53)), 9007199254740994.0);

  // 0.1 at 100 bits: the 100-bit integer nearest to 0.1 × 2^103 (from an exact rational).
  MpfNum tenth = mpf_from_text("0.1", 100);
  EXPECT_EQ(tenth.precision(), 100u);
  EXPECT_EQ(tenth.words().size(), 2u);
  MpfNum expected(100);
  mpfr_set_z_2exp(expected.get(), mpz_class("1014120480182583521197362564301").get_mpz_t(), -103, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(tenth.get(), expected.get()));

  // The point's position and the exponent combine.
  EXPECT_TRUE(mpfr_equal_p(mpf_from_text("1234.5678e-2", 200).get(), mpf_from_text("12.345678", 200).get()));
  EXPECT_TRUE(mpfr_equal_p(mpf_from_text(".0012345678E4", 200).get(), mpf_from_text("12.345678", 200).get()));
}

TEST_F(MpfValuesTest, ValueToMpfConvertsEachNumberKind) {
  py::py_context().mp_prec = 100;

  std::optional<MpfNum> third = value_to_mpf(PyValue::new_fraction(mpq_class(1, 3)));
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->precision(), 100u);
  EXPECT_EQ(third->words().size(), 2u);
  MpfNum exact_third(100);
  mpfr_set_q(exact_third.get(), mpq_class(1, 3).get_mpq_t(), MPFR_RNDN);
  // The fraction is rounded once from the exact rational, so it matches mpfr_set_q at the same
  // precision.
  EXPECT_TRUE(mpfr_equal_p(third->get(), exact_third.get()));

  EXPECT_EQ(mpfr_cmp_ui(value_to_mpf(PyValue::from_bool(true))->get(), 1), 0);
  EXPECT_TRUE(value_to_mpf(PyValue::from_bool(false))->is_zero());
  // The 64-bit floor holds INT64_MIN and the double 0.1 exactly, so these comparisons are exact
  // equalities.
  EXPECT_EQ(mpfr_cmp_si(value_to_mpf(PyValue::from_int(INT64_MIN))->get(), INT64_MIN), 0);
  EXPECT_EQ(mpfr_cmp_d(value_to_mpf(PyValue::from_float(0.1))->get(), 0.1), 0);
  EXPECT_TRUE(value_to_mpf(PyValue::from_float(-HUGE_VAL))->is_inf());

  // 2^200 + 1 needs 201 bits; at 100 it rounds to 2^200.
  mpz_class big = (mpz_class(1) << 200) + 1;
  std::optional<MpfNum> b = value_to_mpf(py::value_from_big_int(big));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(mpfr_cmp_ui_2exp(b->get(), 1, 200), 0);

  // An mpf is copied at its own precision, not rounded to the working one.
  PyValue wide = new_mpf_value(mpf_from_text("0.1", 300));
  EXPECT_EQ(value_to_mpf(wide)->precision(), 300u);

  // Anything that is not a real number gives no value. This includes a str of digits and a complex
  // whose imaginary part is zero.
  for (const PyValue& v : {PyValue::none(), PyValue::new_str("1"), PyValue::from_complex(1, 0),
                           PyValue::new_list({PyValue::from_int(1)})}) {
    EXPECT_FALSE(value_to_mpf(v).has_value()) << py::tag_type_name(v.tag());
  }

  // Never fewer than 64 bits, so every binary64 and every 64-bit int fits.
  py::py_context().mp_prec = 53;
  // At a 53-bit working precision the result still has 64 bits, enough to hold INT64_MAX exactly.
  EXPECT_EQ(value_to_mpf(PyValue::from_int(INT64_MAX))->precision(), 64u);
  EXPECT_EQ(mpfr_cmp_si(value_to_mpf(PyValue::from_int(INT64_MAX))->get(), INT64_MAX), 0);
}

TEST_F(MpfValuesTest, ValueFromMpfFollowsTheWorkingPrecision) {
  // At the default 53 bits an mpf is handed back as a Float, the double nearest to the 300-bit
  // 0.1.
  PyValue f = value_from_mpf(mpf_from_text("0.1", 300));
  ASSERT_TRUE(f.is(py::Tag::Float));
  EXPECT_EQ(f.as_float(), 0.1);

  py::py_context().mp_prec = 100;
  MpfNum wide = mpf_from_text("0.1", 300);
  MpfNum expected = wide;
  mpfr_prec_round(expected.get(), 100, MPFR_RNDN);
  PyValue m = value_from_mpf(wide);
  ASSERT_TRUE(m.is(py::Tag::Mpf));
  EXPECT_TRUE(mpfr_equal_p(mpf_of(m).get(), expected.get()));
  // mpfr_min_prec counts the bits the value actually needs, so this check holds whatever precision
  // the result's storage carries.
  EXPECT_LE(mpfr_min_prec(mpf_of(m).get()), 100);
}

TEST_F(MpfValuesTest, MpMpfAtFiftyThreeBitsGivesFloats) {
  py::PyResult r = mp_mpf(PyValue::from_float(0.1));
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->is(py::Tag::Float));
  EXPECT_EQ(r->as_float(), 0.1);
  // At 53 bits a str is refused with a TypeError instead of being parsed. Above 53 bits mp_mpf
  // reads strings, as the next test shows.
  EXPECT_EQ(mp_mpf(PyValue::new_str("0.1")).error(), (py::PyErr{py::PyErrKind::Type, "a number is required"}));
  // An mpf made earlier comes back as its nearest float.
  r = mp_mpf(new_mpf_value(mpf_from_text("0.1", 300)));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->as_float(), 0.1);
}

TEST_F(MpfValuesTest, MpMpfAboveFiftyThreeBitsMakesMpfs) {
  // 30 decimal digits give the 103-bit working precision checked after the loop.
  ASSERT_TRUE(mp_set_workprec("workdps", PyValue::from_int(30)).has_value());
  struct Case {
    PyValue x;
    double expected;
  };
  // Strings are trimmed of whitespace at both ends before reading. As with mpf_from_text, text
  // after the number is ignored. Ints, fractions and existing mpfs are accepted too.
  const Case cases[] = {
      {PyValue::new_str("  0.1\t\n"), 0.1},
      {PyValue::new_str("\u2003-2.5\u3000"), -2.5},  // Unicode White_Space is trimmed too
      {PyValue::new_str("1.5 kg"), 1.5},
      {PyValue::new_str("-inf"), -HUGE_VAL},
      {PyValue::from_int(3), 3.0},
      {PyValue::new_fraction(mpq_class(1, 4)), 0.25},
      {new_mpf_value(mpf_from_text("0.1", 64)), 0.1},
  };
  for (const Case& c : cases) {
    py::PyResult r = mp_mpf(c.x);
    ASSERT_TRUE(r.has_value()) << c.expected;
    ASSERT_TRUE(r->is(py::Tag::Mpf));
    EXPECT_EQ(mpf_to_f64(mpf_of(*r)), c.expected);
    EXPECT_LE(mpfr_min_prec(mpf_of(*r).get()), 103);
  }
  // A str gives a result at exactly the 103-bit working precision.
  EXPECT_EQ(mpf_of(*mp_mpf(PyValue::new_str("0.1"))).precision(), 103u);

  // "nan" reads as a number, yet it is refused. The message quotes the text as given, before
  // trimming.
  EXPECT_EQ(mp_mpf(PyValue::new_str("nan")).error(), (py::PyErr{py::PyErrKind::Value, "cannot create mpf from 'nan'"}));
  EXPECT_EQ(mp_mpf(PyValue::new_str(" x ")).error(), (py::PyErr{py::PyErrKind::Value, "cannot create mpf from ' x '"}));
  // Values of other kinds get a TypeError, including a complex with a nonzero imaginary part.
  EXPECT_EQ(mp_mpf(PyValue::none()).error(), (py::PyErr{py::PyErrKind::Type, "cannot create mpf from this value"}));
  EXPECT_EQ(mp_mpf(PyValue::from_complex(1, 2)).error().message, "cannot create mpf from this value");
}

}  // namespace
}  // namespace ov::pympf
