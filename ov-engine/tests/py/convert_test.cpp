// Conversions of values to machine integers, binary64 (correctly rounded for big integers and
// fractions, subnormals included), complex pairs and exact rationals.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <limits>

#include "ov/py/convert.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

// Exact power of two 2^e as a GMP integer.
mpz_class pow2(unsigned long e) { return mpz_class(1) << e; }

PyValue big(const mpz_class& z) { return value_from_big_int(z); }
PyValue frac(const mpz_class& n, const mpz_class& d) { return PyValue::new_fraction(mpq_class(n, d)); }
// A symbolic expression holding the exact rational n/d.
PyValue sym_number(long n, long d) { return sym::expr_into_value(sym::SymExpr::number(mpq_class(n, d))); }

// Sets an mpf number from x with mpfr_set_d under round-to-nearest.
PyValue mpf_value(double x) {
  pympf::MpfNum n(64);
  mpfr_set_d(n.get(), x, MPFR_RNDN);
  return pympf::new_mpf_value(std::move(n));
}

// Bits compared, so -0.0 and +0.0 differ.
void expect_same_double(double got, double want) {
  // Comparing the bit_cast patterns rather than the doubles also tells apart NaNs with different
  // payloads.
  EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << got << " vs " << want;
}

TEST(ConvertToI64, BoolsIntsAndRefusals) {
  // Bools give 0 and 1, and INT64_MIN survives. 2^63 is one past the int64 maximum, so it is
  // Unsupported. An integral float (3.0), a fraction equal to 2, and a numeric str are all refused
  // as non-integers.
  EXPECT_EQ(value_to_i64(PyValue::from_bool(true)), 1);
  EXPECT_EQ(value_to_i64(PyValue::from_bool(false)), 0);
  EXPECT_EQ(value_to_i64(PyValue::from_int(INT64_MIN)), INT64_MIN);
  EXPECT_EQ(value_to_i64(big(pow2(63))), unsupported("an integer beyond 64 bits"));
  EXPECT_EQ(value_to_i64(PyValue::from_float(3.0)), type_error("an integer is required"));
  EXPECT_EQ(value_to_i64(frac(4, 2)), type_error("an integer is required"));
  EXPECT_EQ(value_to_i64(PyValue::new_str("3")), type_error("an integer is required"));
}

TEST(ConvertToFloat, BigIntsRoundToNearestWithTiesToEven) {
  struct Case {
    mpz_class z;
    double want;
  };
  const mpz_class m53 = pow2(53);
  // At 2^153 the spacing of doubles is 2^101. (2^53+1)*2^100 is 2^153 + 0.5 spacing, a tie that
  // goes to even, which is 2^153. (2^53+3)*2^100 is 1.5 spacings, which rounds to 2. For 2^64 +
  // 2^11 + 1 the spacing is 2^12, so the dropped part is just over half and rounds up. For 2^1024
  // - 2^970 - 1, 2^1024 - 2^970 is halfway past the largest double; one below it rounds down.
  const Case cases[] = {
      {(m53 + 1) * pow2(100), 0x1p153},                    // a tie goes to the even neighbour
      {(m53 + 1) * pow2(100) + 1, 0x1.0000000000001p153},  // a sticky bit far below breaks the tie
      {(m53 + 3) * pow2(100), 0x1.0000000000002p153},      // a tie from an odd neighbour rounds up
      {pow2(64) + pow2(11) + 1, 0x1.0000000000001p64},     // the dropped bits of a 65-bit value
      {pow2(63), 0x1p63},
      {-(pow2(64) - 1), -0x1p64},
      {pow2(1023), 0x1p1023},
      {pow2(1024) - pow2(971), 0x1.fffffffffffffp1023},      // the largest binary64
      {pow2(1024) - pow2(970) - 1, 0x1.fffffffffffffp1023},  // just below the halfway point
  };
  for (const Case& c : cases) {
    Result<double> d = value_to_float(big(c.z));
    ASSERT_TRUE(d.has_value()) << c.z.get_str();
    expect_same_double(*d, c.want);
  }
}

TEST(ConvertToFloat, BigIntsBeyondTheRangeOverflow) {
  // 2^1024 - 2^970 is the exact tie above the largest double; ties-to-even rounds it to 2^1024,
  // which overflows, as does anything at or above it. Both value_to_float and big_int_to_f64 must
  // refuse it.
  const mpz_class too_big[] = {pow2(1024) - 1, pow2(1024) - pow2(970), pow2(1024), -pow2(1100), pow2(200000)};
  for (const mpz_class& z : too_big) {
    EXPECT_EQ(value_to_float(big(z)), overflow_error()) << z.get_str(16);
    EXPECT_EQ(big_int_to_f64(z), std::nullopt);
  }
}

TEST(ConvertToFloat, FractionsAreCorrectlyRoundedNotTruncated) {
  struct Case {
    mpz_class n, d;
    double want;
  };
  // Expected values from Python's float(Fraction(n, d)).
  const Case cases[] = {
      {1, 3, 0x1.5555555555555p-2},
      {2, 3, 0x1.5555555555555p-1},
      {1, 10, 0x1.999999999999ap-4},  // truncation would give ...9999p-4
      {-7, 10, -0x1.6666666666666p-1},
      {mpz_class("1000000000000000000000000000001"), mpz_class("12157665459056928801"), 0x1.326a39537b318p+36},
      {pow2(1025) - 1, 4, 0x1p1023},
      {1, pow2(1075), 0.0},                          // half the smallest subnormal: tie to even
      {3, pow2(1076), 0x0.0000000000001p-1022},      // 0.75 of it rounds up
      {5, pow2(1076), 0x0.0000000000001p-1022},      // 1.25 of it rounds down
      {1, 3 * pow2(1070), 0x0.0000000000005p-1022},  // 5.33 units
      {pow2(53) + 1, pow2(1127), 0x0.0000000000001p-1022},
      {-1, mpz_class(10) * pow2(1200), -0.0},
  };
  for (const Case& c : cases) {
    Result<double> d = value_to_float(frac(c.n, c.d));
    ASSERT_TRUE(d.has_value()) << c.n.get_str() << "/" << c.d.get_str();
    expect_same_double(*d, c.want);
  }
  EXPECT_EQ(value_to_float(frac(pow2(1024) - pow2(970), 1)), overflow_error());
  // (2^1025 - 1)/2 is 2^1024 - 1/2, which rounds up to 2^1024 and overflows, just like the integer
  // 2^1024 - 2^970 above.
  EXPECT_EQ(value_to_float(frac(pow2(1025) - 1, 2)), overflow_error());
}

TEST(ConvertToFloat, OtherKinds) {
  EXPECT_EQ(value_to_float(PyValue::from_bool(true)), 1.0);
  // 2^53 + 1 is a tie between 2^53 and 2^53 + 2, and goes to even, 2^53.
  EXPECT_EQ(value_to_float(PyValue::from_int((int64_t{1} << 53) + 1)), 0x1p53);
  EXPECT_EQ(value_to_float(PyValue::from_float(-2.5)), -2.5);
  EXPECT_EQ(value_to_float(sym_number(1, 4)), 0.25);
  EXPECT_EQ(value_to_float(sym::expr_into_value(sym::SymExpr::pi())), 3.141592653589793);
  // A free symbol is refused with its own message, not the generic one.
  EXPECT_EQ(value_to_float(sym::expr_into_value(sym::SymExpr::symbol("x"))),
            type_error("Cannot convert expression to float"));
  EXPECT_EQ(value_to_float(mpf_value(0.1)), 0.1);
  // Refused even when numeric in form: a complex with zero imaginary part, a str, a list, a
  // polynomial.
  const PyValue not_numbers[] = {PyValue::none(), PyValue::from_complex(1, 0), PyValue::new_str("1"),
                                 PyValue::new_list({}), sym::poly_into_value(sym::Poly{{1}, nullptr, {}})};
  for (const PyValue& v : not_numbers) EXPECT_EQ(value_to_float(v), type_error("a number is required"));
}

TEST(ConvertToComplex, NumbersGainAZeroImaginaryPartOthersGiveNothing) {
  using Pair = std::pair<double, double>;
  // Real kinds come back with a zero imaginary part. A failure, the overflow of 2^2000 included,
  // gives nullopt rather than an error.
  EXPECT_EQ(value_to_complex(PyValue::from_complex(1.5, -2)), Pair(1.5, -2));
  EXPECT_EQ(value_to_complex(PyValue::from_int(3)), Pair(3, 0));
  EXPECT_EQ(value_to_complex(frac(1, 2)), Pair(0.5, 0));
  EXPECT_EQ(value_to_complex(mpf_value(2.0)), Pair(2, 0));
  EXPECT_EQ(value_to_complex(sym_number(3, 1)), Pair(3, 0));
  EXPECT_EQ(value_to_complex(big(pow2(2000))), std::nullopt);  // the overflow is dropped
  EXPECT_EQ(value_to_complex(PyValue::new_str("1")), std::nullopt);
  EXPECT_EQ(value_to_complex(sym::expr_into_value(sym::SymExpr::symbol("x"))), std::nullopt);
}

TEST(ConvertToRational, ExactKindsOnly) {
  // Only bools, ints, big ints and fractions convert, with 6/-4 coming back as -3/2. A float, even
  // the exact 0.5, and a symbolic rational give nullopt.
  EXPECT_EQ(value_to_rational(PyValue::from_bool(true)), mpq_class(1));
  EXPECT_EQ(value_to_rational(PyValue::from_int(INT64_MIN)), mpq_class(mpz_class("-9223372036854775808")));
  EXPECT_EQ(value_to_rational(big(pow2(100))), mpq_class(pow2(100)));
  EXPECT_EQ(value_to_rational(frac(6, -4)), mpq_class(-3, 2));
  EXPECT_EQ(value_to_rational(PyValue::from_float(0.5)), std::nullopt);
  EXPECT_EQ(value_to_rational(sym_number(1, 2)), std::nullopt);
}

TEST(FloatAsIntegerRatio, ExactAndReduced) {
  struct Case {
    double x;
    mpq_class want;
  };
  // Ratios are exact and reduced: 0.1 is 3602879701896397 / 2^55, the smallest subnormal is 1 /
  // 2^1074, and -0.0 gives 0.
  const Case cases[] = {
      {0.75, mpq_class(3, 4)},
      {-1.5, mpq_class(-3, 2)},
      {-0.0, mpq_class(0)},
      {0x1p60, mpq_class(pow2(60))},
      {0x0.0000000000001p-1022, mpq_class(mpz_class(1), pow2(1074))},
      {0.1, mpq_class(mpz_class(3602879701896397), pow2(55))},
  };
  for (const Case& c : cases) {
    Result<mpq_class> q = float_as_integer_ratio(c.x);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(*q, c.want) << c.x;
    // The denominator is always positive, so the sign is carried by the numerator, as in -3/2.
    EXPECT_GT(sgn(q->get_den()), 0);
  }
  // NaN is a Value error and an infinity an Overflow error.
  EXPECT_EQ(float_as_integer_ratio(std::nan("")), value_error("cannot convert NaN to integer ratio"));
  EXPECT_EQ(float_as_integer_ratio(-INFINITY), overflow_error());
}

TEST(IntPair, OnlyBoolsAndInts) {
  using Pair = std::pair<int64_t, int64_t>;
  // Both sides must be bools or small ints. A float, even 1.0, or a big int such as 2^64 makes the
  // whole pair nullopt.
  EXPECT_EQ(int_pair(PyValue::from_bool(true), PyValue::from_int(-4)), Pair(1, -4));
  EXPECT_EQ(int_pair(PyValue::from_int(1), PyValue::from_float(1.0)), std::nullopt);
  EXPECT_EQ(int_pair(big(pow2(64)), PyValue::from_int(1)), std::nullopt);
}

}  // namespace
}  // namespace ov::py
