// The operators on mpf operands and the engine's own exp, sine and cosine: mpmath as the oracle
// for the operators, MPFR's correctly rounded functions for the fixed-point paths, and the
// 256-bit fixed-point words against big-integer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/mpf_ops.h"

namespace ov::pympf {
namespace {

using py::PyErrKind;
using py::PyValue;

class MpfOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

// An exact number from mpmath's (mantissa in hex, exponent) form.
MpfNum exact(const char* hex_man, int64_t exp) {
  mpz_class m(hex_man, 16);
  const size_t bits = std::max<size_t>(64, mpz_sizeinbase(m.get_mpz_t(), 2));
  MpfNum n(bits);
  mpfr_set_z_2exp(n.get(), m.get_mpz_t(), exp, MPFR_RNDN);
  return n;
}

MpfNum num(double d, uint64_t bits = 64) {
  MpfNum n(bits);
  mpfr_set_d(n.get(), d, MPFR_RNDN);
  return n;
}

PyValue mpf_text(const char* text) {
  py::PyResult r = mp_mpf(PyValue::new_str(text));
  EXPECT_TRUE(r.has_value()) << text;
  return std::move(*r);
}

// The operator written as in the tables' text.
py::BinOp op_of(std::string_view text) {
  for (py::BinOp op : {py::BinOp::Add, py::BinOp::Sub, py::BinOp::Mul, py::BinOp::Div, py::BinOp::Pow})
    if (py::binop_text(op) == text) return op;
  ADD_FAILURE() << "no operator " << text;
  return py::BinOp::Add;
}

py::PyResult binop(const PyValue& a, const PyValue& b, std::string_view op) {
  py::HandOff<PyValue> h = mpf_binop(a, b, op_of(op));
  EXPECT_TRUE(h.is_mine());
  return std::move(h).take();
}

bool same_number(const MpfNum& a, const MpfNum& b) {
  if (a.is_nan() || b.is_nan()) return a.is_nan() && b.is_nan();
  return mpfr_equal_p(a.get(), b.get()) != 0 && a.is_negative() == b.is_negative();
}

TEST_F(MpfOpsTest, OperatorsMatchMpmathAt100Bits) {
  struct Case {
    const char *a, *b, *op, *man;
    int64_t exp;
  };
  const Case cases[] = {
      {"0.1", "0.2", "+", "4cccccccccccccccccccccccd", -100},
      {"0.1", "0.2", "-", "-ccccccccccccccccccccccccd", -103},
      {"0.1", "0.2", "*", "a3d70a3d70a3d70a3d70a3d71", -105},
      {"0.1", "0.2", "/", "1", -1},
      {"1.5", "-3.25", "+", "-7", -2},
      {"1.5", "-3.25", "-", "13", -2},
      {"1.5", "-3.25", "*", "-27", -3},
      {"1.5", "-3.25", "/", "-ec4ec4ec4ec4ec4ec4ec4ec4f", -101},
      {"3", "7", "+", "5", 1},
      {"3", "7", "-", "-1", 2},
      {"3", "7", "*", "15", 0},
      {"3", "7", "/", "6db6db6db6db6db6db6db6db7", -100},
      {"-2.5", "1e-20", "+", "-9ffffffffffffffff431af79b", -98},
      {"-2.5", "1e-20", "-", "-a0000000000000000bce50865", -98},
      {"-2.5", "1e-20", "*", "-3b07929f6da558694acc7a78f", -163},
      {"-2.5", "1e-20", "/", "-1b1ae4d6e2ef5", 19},
      {"123456789.123456789", "0.000987654321", "+", "75bcd151fdb974e3b8d068e4b", -72},
      {"123456789.123456789", "0.000987654321", "-", "75bcd151f5a23203739b7d3fd", -72},
      {"123456789.123456789", "0.000987654321", "*", "1dc4ca19896b13c55351e68d", -76},
      {"123456789.123456789", "0.000987654321", "/", "e8d4a4f04f7fff69075589d25", -63},
      {"2", "0.5", "**", "b504f333f9de6484597d89b37", -99},
      {"1.5", "10", "**", "e6a9", -10},
      {"10", "-3", "**", "83126e978d4fdf3b645a1cac1", -109},
      {"0.7", "2.5", "**", "d1e6b976cc336e52a6262589f", -101},
      {"-2", "5", "**", "-1", 5},
      {"-1.5", "-4", "**", "329161f9add3c0ca4587e6b75", -100},
  };
  py::py_context().mp_prec = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
    py::PyResult r = binop(mpf_text(c.a), mpf_text(c.b), c.op);
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->is(py::Tag::Mpf));
    EXPECT_TRUE(same_number(mpf_of(*r), exact(c.man, c.exp)));
    EXPECT_LE(mpfr_min_prec(mpf_of(*r).get()), 100);  // 100 significant bits of the 164
  }
}

TEST_F(MpfOpsTest, ResultsAreRoundedTwiceAtWorkingPrecisionPlus64) {
  // 1 + 2^-53 + 2^-180: at 117 bits the sum with 0 drops the 2^-180, leaving a tie that rounds
  // to even at 53 bits (1.0); a single rounding would have given 1 + 2^-52.
  MpfNum a(192);
  mpfr_set_ui_2exp(a.get(), 1, -180, MPFR_RNDN);
  mpfr_add_d(a.get(), a.get(), 1.0 + std::ldexp(1.0, -52) / 2, MPFR_RNDN);
  ASSERT_EQ(mpfr_get_prec(a.get()), 192);
  py::PyResult r = binop(new_mpf_value(std::move(a)), PyValue::from_int(0), "+");
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->is(py::Tag::Float));  // at 53 bits an mpf operand still gives a float
  EXPECT_EQ(r->as_float(), 1.0);

  // The same at 100 bits: computed at 164 bits, then rounded to 100.
  py::py_context().mp_prec = 100;
  r = binop(mpf_text("1"), PyValue::from_int(3), "/");
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  MpfNum third(100);
  mpfr_set_ui(third.get(), 1, MPFR_RNDN);
  mpfr_div_ui(third.get(), third.get(), 3, MPFR_RNDN);
  EXPECT_TRUE(same_number(mpf_of(*r), third));
}

TEST_F(MpfOpsTest, OperandKindsAndFailures) {
  py::py_context().mp_prec = 80;
  const PyValue m = mpf_text("-8");
  const PyValue zero = mpf_text("0");
  // Not mine without an mpf or with a complex operand.
  EXPECT_FALSE(mpf_binop(PyValue::from_int(1), PyValue::from_float(2), py::BinOp::Add).is_mine());
  EXPECT_FALSE(mpf_binop(m, PyValue::from_complex(1, 1), py::BinOp::Mul).is_mine());
  EXPECT_FALSE(mpf_binop(PyValue::from_complex(1, 1), m, py::BinOp::Pow).is_mine());

  struct Fail {
    PyValue a, b;
    const char* op;
    py::PyErr err;
  };
  const PyValue third = PyValue::new_fraction(mpq_class(1, 3));
  const std::vector<Fail> fails = {
      {m, PyValue::new_str("x"), "+", {PyErrKind::Type, "unsupported operand type(s) for +"}},
      {PyValue::none(), m, "**", {PyErrKind::Type, "unsupported operand type(s) for **"}},
      {m, zero, "/", {PyErrKind::ZeroDivision, ""}},
      {m, PyValue::from_int(0), "/", {PyErrKind::ZeroDivision, ""}},
      {m, PyValue::from_float(-0.0), "/", {PyErrKind::ZeroDivision, ""}},
      {m, third, "**", {PyErrKind::Unsupported, "a complex power (mpc) of a negative mpf"}},
      {m, PyValue::from_float(1e9), "**", {PyErrKind::Unsupported, "a complex power (mpc) of a negative mpf"}},
      {m, PyValue::from_float(NAN), "**", {PyErrKind::Unsupported, "a complex power (mpc) of a negative mpf"}},
      {mpf_text("-inf"),
       PyValue::from_float(0.5),
       "**",
       {PyErrKind::Unsupported, "a complex power (mpc) of a negative mpf"}},
      {zero, PyValue::from_int(-1), "**", {PyErrKind::ZeroDivision, ""}},
      {zero, PyValue::from_float(-0.5), "**", {PyErrKind::ZeroDivision, ""}},
      {zero, PyValue::from_float(-INFINITY), "**", {PyErrKind::ZeroDivision, ""}},
  };
  for (const Fail& f : fails) {
    SCOPED_TRACE(std::string(f.op) + " " + f.err.message);
    py::PyResult r = binop(f.a, f.b, f.op);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), f.err);
  }

  struct Ok {
    PyValue a, b;
    const char* op;
    double expected;
  };
  const std::vector<Ok> oks = {
      {m, PyValue::from_int(3), "**", -512},
      {m, mpf_text("3"), "**", -512},
      {m, PyValue::from_int(-2), "**", 1.0 / 64},
      {m, PyValue::from_int(0), "**", 1},
      {zero, PyValue::from_float(0.5), "**", 0},
      {zero, PyValue::from_float(INFINITY), "**", 0},
      {zero, PyValue::from_int(0), "**", 1},
      {mpf_text("4"), PyValue::from_float(0.5), "**", 2},
      {mpf_text("2"), PyValue::from_float(1e9), "**", INFINITY},  // general power, overflowing
      {m, mpf_text("inf"), "/", 0},
      {PyValue::from_bool(true), m, "-", 9},
      {third, mpf_text("3"), "*", 1},
  };
  for (const Ok& o : oks) {
    SCOPED_TRACE(std::string(o.op) + " " + std::to_string(o.expected));
    py::PyResult r = binop(o.a, o.b, o.op);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    ASSERT_TRUE(r->is(py::Tag::Mpf));
    EXPECT_EQ(mpf_to_f64(mpf_of(*r)), o.expected);
  }
}

// The fast paths against MPFR's correctly rounded functions: with 48 or more guard bits a
// difference would mean a wrong reduction, series or rounding.
TEST_F(MpfOpsTest, FastPathsAgreeWithCorrectRounding) {
  const double args[] = {1.0,   0.5,   -0.75,  1e-12,      -3.3, 4.9,  7.0,     -12.25,
                         100.5, 700.5, -745.0, 123456.789, 3e5,  1e14, -9.5e14, 2.5e-300};
  // 200 bits runs on 256-bit words, 300 and 1024 on big integers, 2000 in the library.
  const uint64_t precs[] = {54, 64, 100, 200, 202, 203, 300, 1024, 2000};
  for (uint64_t p : precs) {
    for (double a : args) {
      SCOPED_TRACE(std::to_string(p) + " bits, x = " + std::to_string(a));
      const MpfNum x = num(a, 64);
      MpfNum want(p);
      if (std::fabs(a) < 1e6) {
        mpfr_exp(want.get(), x.get(), MPFR_RNDN);
        EXPECT_TRUE(same_number(mpf_exp(x, p), want));
      }
      mpfr_sin(want.get(), x.get(), MPFR_RNDN);
      EXPECT_TRUE(same_number(mpf_sin(x, p), want));
      mpfr_cos(want.get(), x.get(), MPFR_RNDN);
      EXPECT_TRUE(same_number(mpf_cos(x, p), want));
      // 2.5e-300 keeps no bits in fixed point at 300 bits even with the extra 372 (the library
      // answers it); at 1024 bits the extra 1004 bits reach it.
      EXPECT_EQ(mpf_sin_cos(x, p, SinCos::Sin).has_value(), p <= 1024 && (std::fabs(a) > 1e-200 || p == 1024));
    }
  }
}

// x as `bits` random mantissa bits (the top one set) times 2^exp, at `prec` bits.
MpfNum random_number(uint64_t& state, uint64_t bits, int64_t exp, uint64_t prec) {
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state;
  };
  mpz_class m = 1;
  for (uint64_t b = 1; b < bits; b += 32) {
    const uint64_t take = std::min<uint64_t>(32, bits - b);
    m <<= take;
    m += static_cast<unsigned long>((next() >> 32) & ((uint64_t{1} << take) - 1));
  }
  MpfNum n(prec);
  mpfr_set_z_2exp(n.get(), m.get_mpz_t(), exp - static_cast<int64_t>(bits), MPFR_RNDN);
  return n;
}

TEST_F(MpfOpsTest, LogarithmGivesTheLibrarysCorrectRoundingAndDeclinesWhatItCannotBound) {
  // Random mantissas across the table's range and the binades next to 1, where ln x cancels
  // against e ln 2, numbers a few units from 1 and from the table's cell edges, and x = 2^k.
  uint64_t state = 77;
  std::vector<MpfNum> xs;
  for (uint64_t bits : {2u, 20u, 53u, 86u, 100u, 126u}) {
    for (int64_t exp : {-3000000, -40, -1, 0, 1, 2, 37, 3000000}) {
      for (int k = 0; k < 60; ++k) xs.push_back(random_number(state, bits, exp, 150));
    }
  }
  for (double edge : {1.0, 0.75, 1.5, 1.0 + 1.0 / 256, 1.0 - 1.0 / 256, 1.0 + 3.0 / 256, 0.75 + 1.0 / 256}) {
    for (int64_t units : {-3, -1, 1, 2, 5}) {
      for (int64_t scale : {20, 53, 86, 120}) {
        MpfNum x(150);
        mpfr_set_d(x.get(), edge, MPFR_RNDN);
        MpfNum delta(150);
        mpfr_set_si_2exp(delta.get(), units, -scale, MPFR_RNDN);
        mpfr_add(x.get(), x.get(), delta.get(), MPFR_RNDN);
        xs.push_back(x);
      }
    }
  }
  size_t taken = 0, tried = 0;
  for (uint64_t p : {54u, 64u, 86u, 100u, 110u}) {
    for (const MpfNum& x : xs) {
      MpfNum want(p);
      mpfr_log(want.get(), x.get(), MPFR_RNDN);
      MpfNum got(p);
      ++tried;
      if (mpf_log_fast(got.get(), x.get())) {
        ++taken;
        char* text = nullptr;
        mpfr_asprintf(&text, "%Ra", x.get());
        EXPECT_TRUE(same_number(got, want)) << p << " bits, x = " << text;
        mpfr_free_str(text);
      }
      EXPECT_TRUE(same_number(mpf_log(x, p), want));
      EXPECT_EQ(mpf_log(x, p).precision(), p);
    }
  }
  // Declines are for a bound too wide to decide the rounding, which at these precisions is rare.
  EXPECT_GT(taken, tried * 9 / 10);

  // 1 and powers of two, non-positive and special numbers, and mantissas that do not fit the
  // fixed point (128 bits, or a bit in a third word) go to the library.
  MpfNum got(86);
  for (double d : {1.0, 2.0, 0.5, 0.0, -0.0, -2.5, double{INFINITY}, double{NAN}})
    EXPECT_FALSE(mpf_log_fast(got.get(), num(d).get())) << d;
  for (unsigned long bits : {128ul, 150ul}) {
    mpz_class m = 1;
    m = (m << (bits - 1)) + 1;
    MpfNum wide(192);
    mpfr_set_z_2exp(wide.get(), m.get_mpz_t(), -static_cast<long>(bits) + 1, MPFR_RNDN);
    EXPECT_FALSE(mpf_log_fast(got.get(), wide.get())) << bits;
  }
  MpfNum high(MPF_LOG_FAST_PREC_MAX + 1);
  EXPECT_FALSE(mpf_log_fast(high.get(), num(3.0).get()));
}

TEST_F(MpfOpsTest, ExpSpecialValuesAndLibraryRange) {
  MpfNum inf(64);
  mpfr_set_inf(inf.get(), 1);
  MpfNum ninf(64);
  mpfr_set_inf(ninf.get(), -1);
  const MpfNum at_minus_inf = mpf_exp(ninf, 100);
  EXPECT_TRUE(at_minus_inf.is_zero());
  EXPECT_FALSE(at_minus_inf.is_negative());
  EXPECT_TRUE(mpf_exp(inf, 100).is_inf());
  EXPECT_TRUE(mpf_exp(MpfNum(64), 100).is_nan());
  EXPECT_EQ(mpf_to_f64(mpf_exp(num(0.0), 100)), 1.0);
  // 10^6 and beyond: the library, correctly rounded.
  MpfNum want(100);
  mpfr_exp(want.get(), num(1e6).get(), MPFR_RNDN);
  EXPECT_TRUE(same_number(mpf_exp(num(1e6), 100), want));
  MpfNum huge(64);
  mpfr_set_ui_2exp(huge.get(), 1, 40, MPFR_RNDN);
  EXPECT_TRUE(mpf_exp(huge, 100).is_inf());
}

TEST_F(MpfOpsTest, SineAndCosineNearMultiplesOfHalfPiAndTheirDeclines) {
  // π − 2^-50 at 100 bits: the reduction cancels about 50 bits and is redone at 256 bits.
  MpfNum x(100);
  mpfr_const_pi(x.get(), MPFR_RNDN);
  mpfr_sub_d(x.get(), x.get(), std::ldexp(1.0, -50), MPFR_RNDN);
  for (SinCos mode : {SinCos::Sin, SinCos::Cos}) {
    const std::optional<MpfNum> r = mpf_sin_cos(x, 100, mode);
    ASSERT_TRUE(r.has_value());
    MpfNum want(100);
    if (mode == SinCos::Sin) {
      mpfr_sin(want.get(), x.get(), MPFR_RNDN);
    } else {
      mpfr_cos(want.get(), x.get(), MPFR_RNDN);
    }
    EXPECT_TRUE(same_number(*r, want));
  }
  // π itself at 2000 bits is too close to a multiple for the extra 2048 bits at 1000 bits.
  MpfNum pi(3000);
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  EXPECT_FALSE(mpf_sin_cos(pi, 1000, SinCos::Sin).has_value());
  MpfNum want(1000);
  mpfr_sin(want.get(), pi.get(), MPFR_RNDN);
  EXPECT_TRUE(same_number(mpf_sin(pi, 1000), want));
  // Declined: 10^15 and beyond, zero, beyond 1024 bits.
  EXPECT_FALSE(mpf_sin_cos(num(1e15), 100, SinCos::Sin).has_value());
  EXPECT_FALSE(mpf_sin_cos(num(0.0), 100, SinCos::Cos).has_value());
  EXPECT_FALSE(mpf_sin_cos(num(1.0), 1025, SinCos::Cos).has_value());
  EXPECT_EQ(mpf_to_f64(mpf_cos(num(0.0), 100)), 1.0);
  mpfr_sin(want.get(), num(1e15).get(), MPFR_RNDN);
  EXPECT_TRUE(same_number(mpf_sin(num(1e15), 1000), want));
}

TEST_F(MpfOpsTest, FixedPointHelpers) {
  EXPECT_EQ(*mpf_to_fixed(num(-1.75), 4), -28);
  EXPECT_EQ(*mpf_to_fixed(num(-1.75), 1), -3);  // magnitude truncated
  EXPECT_EQ(*mpf_to_fixed(num(0.0), 10), 0);
  EXPECT_FALSE(mpf_to_fixed(MpfNum(64), 10).has_value());

  mpz_class a("123456789012345678901234567890");
  EXPECT_EQ(big_int_mul_i64(a, INT64_MIN), a * mpz_class("-9223372036854775808"));
  EXPECT_EQ(big_int_mul_i64(-a, -3), 3 * a);
  EXPECT_EQ(big_int_mul_i64(a, 0), 0);

  const std::optional<MpfNum> r = fixed_to_mpf(mpz_class(3), 2, 5, 64);  // 3/4 × 2^5
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(mpf_to_f64(*r), 24.0);
  EXPECT_FALSE(fixed_to_mpf(mpz_class(1), 0, (int64_t{1} << 28) + 1, 64).has_value());

  // x − n·π/2 for x near 3π/2.
  const std::optional<mpz_class> red = fixed_reduce_half_pi(num(4.75), 3, 100);
  ASSERT_TRUE(red.has_value());
  MpfNum rr(128);
  mpfr_set_z_2exp(rr.get(), red->get_mpz_t(), -100, MPFR_RNDN);
  EXPECT_NEAR(mpf_to_f64(rr), 4.75 - 3 * M_PI / 2, 1e-15);
}

TEST_F(MpfOpsTest, FixedConstantsCacheHoldsAtMost64) {
  // A fresh thread starts with an empty cache.
  std::thread([] {
    EXPECT_EQ(mp_fixed_consts_size(), 0u);
    const mpz_class first = *mp_fixed_const(FixedConst::Ln2, 100);
    MpfNum ln2(200);
    mpfr_const_log2(ln2.get(), MPFR_RNDN);
    EXPECT_EQ(first, *mpf_to_fixed(ln2, 132));
    for (uint64_t b = 101; b < 164; ++b) (void)mp_fixed_const(FixedConst::HalfPi, b);
    EXPECT_EQ(mp_fixed_consts_size(), 64u);
    (void)mp_fixed_const(FixedConst::Ln2, 100);  // a hit adds nothing
    EXPECT_EQ(mp_fixed_consts_size(), 64u);
    (void)mp_fixed_const(FixedConst::HalfPiWide, 100);
    EXPECT_EQ(mp_fixed_consts_size(), 1u);
    // The wide π/2 carries 64 more guard bits than the narrow one (which is rounded, not cut).
    const mpz_class gap =
        (*mp_fixed_const(FixedConst::HalfPiWide, 100) >> 64) - *mp_fixed_const(FixedConst::HalfPi, 100);
    EXPECT_LE(abs(gap), 1);
  }).join();
}

// Deterministic 64-bit words.
struct WordSource {
  uint64_t state = 0x2545F4914F6CDD1Du;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

mpz_class random_signed(WordSource& src, size_t words) {
  mpz_class z = 0;
  for (size_t i = 0; i < words; ++i) z = (z << 64) + src.next();
  z >>= src.next() % 64;
  return (src.next() & 1) ? -z : z;
}

TEST_F(MpfOpsTest, Fixed256MatchesBigIntegerArithmetic) {
  WordSource src;
  for (int i = 0; i < 3000; ++i) {
    const uint64_t wp = 1 + src.next() % 250;
    const mpz_class a = random_signed(src, 1 + src.next() % 4);
    const mpz_class b = random_signed(src, 1 + src.next() % 4);
    const Fixed256 fa = *fixed256_from_big_int(a);
    const Fixed256 fb = *fixed256_from_big_int(b);
    EXPECT_EQ(fixed256_to_big_int(fa), a);

    mpz_class prod = a * b;
    mpz_fdiv_q_2exp(prod.get_mpz_t(), prod.get_mpz_t(), wp);
    const std::optional<Fixed256> fp = fixed256_mul(fa, fb, wp);
    const bool fits = mpz_sizeinbase(prod.get_mpz_t(), 2) <= 256;
    ASSERT_EQ(fp.has_value(), fits) << i;
    if (fits) {
      EXPECT_EQ(fixed256_to_big_int(*fp), prod) << i;
      EXPECT_FALSE(fp->is_zero() && fp->negative);
    }

    const mpz_class sum = a + b;
    const std::optional<Fixed256> fs = fixed256_add(fa, fb);
    ASSERT_EQ(fs.has_value(), mpz_sizeinbase(sum.get_mpz_t(), 2) <= 256) << i;
    if (fs) {
      EXPECT_EQ(fixed256_to_big_int(*fs), sum) << i;
    }

    const uint64_t d = 1 + src.next() % 700000;
    mpz_class q;
    mpz_tdiv_q_ui(q.get_mpz_t(), a.get_mpz_t(), d);
    const Fixed256 fq = fixed256_div_small(fa, d);
    EXPECT_EQ(fixed256_to_big_int(fq), q) << i;
    EXPECT_FALSE(fq.is_zero() && fq.negative);
  }
  EXPECT_FALSE(fixed256_from_big_int(mpz_class(1) << 256).has_value());
  EXPECT_TRUE(fixed256_from_big_int((mpz_class(1) << 256) - 1).has_value());
}

}  // namespace
}  // namespace ov::pympf
