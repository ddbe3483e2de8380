// The exact float sum, binomial coefficients and the normal quantile: exactness against exact
// rational and GMP oracles, Python's values, and the failures and work bounds of each.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/num/number_text.h"
#include "ov/py/comb.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/normal_quantile.h"
#include "ov/py/ops.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

// Packs plain doubles into one list value, the iterable that math_fsum takes below.
PyValue floats(const std::vector<double>& xs) { return PyValue::new_float_list(xs); }

// ---- math_fsum ----------------------------------------------------------------------------

std::vector<double> repeated(double x, int n) { return std::vector<double>(static_cast<size_t>(n), x); }

TEST(ExactSum, RoundsTheExactSumOnce) {
  std::vector<double> harmonic, alternating, resize;
  // The harmonic and alternating-harmonic series up to 1000 terms, whose rounding errors pile up
  // under naive summation.
  for (int n = 1; n <= 1000; ++n) {
    harmonic.push_back(1.0 / n);
    alternating.push_back((n % 2 == 0 ? 1.0 : -1.0) / n);
  }
  // Enough partials to grow the array well past its first allocation.
  for (int n = -1074; n < 972; n += 2)
    resize.push_back(std::ldexp(1.0, n) - std::ldexp(1.0, n + 50) + std::ldexp(1.0, n + 52));
  // A large negative last item, which the partials left by the grown array must absorb before the
  // one final rounding.
  resize.push_back(-std::ldexp(1.0, 1022));

  struct Case {
    std::vector<double> items;
    double expected;
  };
  // Above 2^53, doubles are 2 apart, so 2^53 + 1 is an exact tie between neighbours.
  const double two53 = std::ldexp(1.0, 53);
  // Worked ties: 2^53 + 1 + 2^-100 lies just above the tie, so it rounds up to 2^53 + 2 instead of
  // the even 2^53. 2^53 - 0.5 - 2^-54 lies just below the tie between 2^53 - 1 and 2^53, so it
  // goes down.
  const std::vector<Case> cases = {
      {{}, 0.0},
      {{0.0}, 0.0},
      {repeated(0.1, 10), 1.0},
      {{1e100, 1.0, -1e100}, 1.0},
      {{1e100, 1.0, -1e100, 1e-100, 1e50, -1.0, -1e50}, 1e-100},
      // The half-even correction: the partials below the first rounding error break the tie.
      {{1e-16, 1.0, 1e16}, 10000000000000002.0},
      {{two53, -0.5, -std::ldexp(1.0, -54)}, two53 - 1.0},
      {{two53, 1.0, std::ldexp(1.0, -100)}, two53 + 2.0},
      {{two53 + 10.0, 1.0, std::ldexp(1.0, -100)}, two53 + 12.0},
      {{two53 - 4.0, 0.5, std::ldexp(1.0, -54)}, two53 - 3.0},
      {{1e16 - 2.0, 1.0 - std::ldexp(1.0, -53), -(1e16 - 2.0), -(1.0 - std::ldexp(1.0, -53))}, 0.0},
      {harmonic, 0x1.df11f45f4e61ap+2},
      {alternating, -0x1.62a2af1bd3624p-1},
      {resize, 0x1.5555555555555p+970},
  };
  for (const Case& c : cases) {
    PyResult r = math_fsum(floats(c.items));
    ASSERT_TRUE(r && r->is(Tag::Float)) << result_text(r);
    // Exact double equality: each expected value is the sum rounded once.
    EXPECT_EQ(r->as_float(), c.expected) << c.items.size() << " items";
  }
}

TEST(ExactSum, MatchesTheCorrectlyRoundedRationalSum) {
  // A fixed seed makes each trial repeatable.
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> exponent(-80, 80), count(1, 60);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<double> items;
    mpq_class exact = 0;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      // Mixed magnitudes, and now and then an exact negation of an earlier item.
      double x = items.empty() || i % 7 != 3 ? std::ldexp(mantissa(rng), exponent(rng)) : -items[items.size() / 2];
      items.push_back(x);
      exact += mpq_class(x);
    }
    // With exponents of at most 80 and at most 60 items, the exact sum stays finite, so the
    // conversion must succeed.
    std::optional<double> expected = rational_to_f64(exact);
    ASSERT_TRUE(expected);
    PyResult r = math_fsum(floats(items));
    ASSERT_TRUE(r && r->is(Tag::Float));
    // Comparing repr text tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(num::float_repr(r->as_float()), num::float_repr(*expected)) << "trial " << trial;
  }
}

TEST(ExactSum, ConvertsEachItemAndPassesFailuresOn) {
  // A lone zero partial is kept, so the sign of a negative zero survives.
  EXPECT_EQ(result_text(math_fsum(floats({-0.0}))), "float -0.0");
  EXPECT_EQ(result_text(math_fsum(floats({-0.0, -0.0}))), "float -0.0");
  // The big int dominates: 1 + 1/3 + True(1) fall below its spacing, so the float of the big int
  // alone is the answer.
  const PyValue mixed = PyValue::new_tuple({I(1), PyValue::new_fraction(mpq_class(1, 3)), PyValue::from_bool(true),
                                            value_from_big_int(mpz_class("1180591620717411303424"))});
  EXPECT_EQ(result_text(math_fsum(mixed)), "float 1.1805916207174113e+21");
  EXPECT_EQ(result_text(math_fsum(PyValue::new_list({I(1), PyValue::new_str("a")}))), "Type: a number is required");
  EXPECT_EQ(result_text(math_fsum(I(5))), "Type: object is not iterable");
  // 10^400 is past the double range, so converting the item fails with Overflow.
  const PyValue huge = value_from_big_int(mpz_class("1" + std::string(400, '0')));
  EXPECT_EQ(result_text(math_fsum(PyValue::new_list({F(1.0), huge}))), "Overflow");
}

// ---- math_comb ----------------------------------------------------------------------------

TEST(BinomialCoefficient, AgreesWithPython) {
  struct Case {
    PyValue n, k;
    std::string expected;
  };
  // k > n gives 0 without error, and bools count as ints. A result that fits 64 bits comes back as
  // an int, a larger one as a big int. INT64_MAX choose INT64_MAX - 1 equals INT64_MAX choose 1.
  const std::vector<Case> cases = {
      {I(5), I(2), "int 10"},
      {I(5), I(0), "int 1"},
      {I(0), I(0), "int 1"},
      {I(3), I(5), "int 0"},
      {I(5), I(INT64_MAX), "int 0"},
      {PyValue::from_bool(true), PyValue::from_bool(true), "int 1"},
      {I(60), I(30), "int 118264581564861424"},
      {I(100), I(50), "big 100891344545564193334812497256"},
      {I(1000000000000000000), I(1), "int 1000000000000000000"},
      {I(1000000000000000000), I(2), "big 499999999999999999500000000000000000"},
      {I(INT64_MAX), I(1), "int 9223372036854775807"},
      {I(INT64_MAX), I(INT64_MAX - 1), "int 9223372036854775807"},
      {I(INT64_MAX), I(2), "big 42535295865117307919086767873688862721"},  // its last factor is INT64_MAX
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_text(math_comb(c.n, c.k)), c.expected)
        << result_text(PyResult(c.n)) << ", " << result_text(PyResult(c.k));
  }
}

// The pairs 62..70 choose about half straddle the 64-bit limit. For example, 66 choose 33 still
// fits and 68 choose 34 does not, so the tag must switch exactly there.
TEST(BinomialCoefficient, IsExactOnBothSidesOfTheMachinePath) {
  // GMP's own binomial as the oracle, from results that fit 64 bits to ones of 400,000 bits.
  const std::vector<std::pair<uint64_t, uint64_t>> cases = {
      {62, 31},        {66, 33},        {67, 33},         {68, 34},     {70, 35},
      {1000, 500},     {1000, 3},       {1000, 997},      {1000000, 3}, {uint64_t{1} << 62, 2},
      {3000000000, 4}, {100000, 50000}, {400000, 200000},
  };
  for (const auto& [n, k] : cases) {
    mpz_class expected;
    mpz_bin_uiui(expected.get_mpz_t(), n, k);
    PyResult r = math_comb(I(static_cast<int64_t>(n)), I(static_cast<int64_t>(k)));
    ASSERT_TRUE(r) << n << ", " << k << ": " << result_text(r);
    const bool fits = mpz_fits_slong_p(expected.get_mpz_t()) != 0;
    EXPECT_EQ(r->tag(), fits ? Tag::Int : Tag::BigInt) << n << ", " << k;
    // An int result is widened to mpz so both tags compare against the same oracle.
    const mpz_class got = r->is(Tag::Int) ? mpz_class(static_cast<long>(r->as_int())) : r->big_int();
    EXPECT_TRUE(got == expected) << n << ", " << k;
  }
}

TEST(BinomialCoefficient, RefusesBadArgumentsAndOversizedResults) {
  const std::string beyond = "Unsupported: an integer beyond 64 bits";
  struct Case {
    PyValue n, k;
    std::string expected;
  };
  // 2^64, just past the 64-bit range, for either argument.
  const PyValue big = value_from_big_int(mpz_class("18446744073709551616"));
  const std::vector<Case> cases = {
      {I(-1), I(0), "Value: n must be a non-negative integer"},
      {I(-1), I(-1), "Value: n must be a non-negative integer"},
      {I(5), I(-1), "Value: k must be a non-negative integer"},
      {I(5), F(2.0), "Type: an integer is required"},
      {F(5.0), I(-1), "Type: an integer is required"},
      {I(-1), F(2.0), "Type: an integer is required"},  // both arguments are read before any check
      {PyValue::new_str("5"), I(2), "Type: an integer is required"},
      {big, I(1), beyond},
      {I(5), big, beyond},
      // More factors than the exact path takes: refused at once, whatever the size of n.
      {I(1000000), I(300000), beyond},
      {I(1000000), I(700000), beyond},
      {I(1000000000000000000), I(500000000000000000), beyond},
      {I(INT64_MAX), I(INT64_MAX / 2), beyond},
      // Few enough factors, but a numerator of about 4.48 million bits.
      {I(1000000000), I(150000), beyond},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_text(math_comb(c.n, c.k)), c.expected)
        << result_text(PyResult(c.n)) << ", " << result_text(PyResult(c.k));
  }
}

// The bounds are inclusive: an empty range like 5..4 gives 1, and a range through zero gives 0,
// even the whole int64 range. 2..1000 must equal GMP's 1000!.
TEST(BinomialCoefficient, ProductRangeMultipliesEveryFactor) {
  EXPECT_EQ(product_range(5, 4), 1);
  EXPECT_EQ(product_range(7, 7), 7);
  EXPECT_EQ(product_range(-3, -1), -6);
  EXPECT_EQ(product_range(-5, 5), 0);
  EXPECT_EQ(product_range(INT64_MIN, INT64_MAX), 0);
  mpz_class factorial;
  mpz_fac_ui(factorial.get_mpz_t(), 1000);
  EXPECT_EQ(product_range(2, 1000), factorial);
  EXPECT_EQ(mpz_class(product_range(1, 16) * 17), product_range(1, 17));  // both sides of the leaf span
}

// ---- normal_inv_cdf -----------------------------------------------------------------------

TEST(NormalQuantile, AgreesWithPythonInEveryRegion) {
  struct Case {
    double p, expected;
  };
  // Python's NormalDist().inv_cdf. 0.075 sits exactly on the central set's edge (q = -0.425),
  // 0.925 just outside it; exp(-25) gives r = 5 exactly, the last point of the near tail.
  const std::vector<Case> cases = {
      {0.975, 1.9599639845400536},
      {0.025, -1.9599639845400538},
      {0.5, 0.0},
      {0.25, -0.6744897501960817},
      {0.1, -1.2815515655446008},
      {0.9, 1.2815515655446008},
      {0.3, -0.5244005127080407},
      {0.7, 0.5244005127080407},
      {0.925, 1.439531470938456},
      {0.075, -1.4395314709384557},
      {0.0750000001, -1.4395314702320186},
      {0.999999, 4.753424308817089},
      {1e-10, -6.361340902404056},
      {0.9999999999, 6.361340889697421},
      {1.3887943864964021e-11, -6.6579046435011024},
      {1e-11, -6.706023155495136},
      {1e-300, -37.0470962993612},
      {5e-324, -38.46740561714434},
      {0.9999999999999999, 8.209536151601386},
  };
  // Comparing repr text checks every digit and the sign of the result.
  for (const Case& c : cases) {
    PyResult r = normal_inv_cdf(F(c.p));
    ASSERT_TRUE(r && r->is(Tag::Float)) << c.p << ": " << result_text(r);
    EXPECT_EQ(num::float_repr(r->as_float()), num::float_repr(c.expected)) << "p = " << c.p;
  }
  // Scales the standard quantile by sigma and shifts it by mu: 10 + 2*1.9599639845400536.
  EXPECT_EQ(normal_quantile(0.975, 10.0, 2.0), 10.0 + 2.0 * 1.9599639845400536);
}

TEST(NormalQuantile, ChecksItsDomain) {
  const std::string domain = "Value: p must be in the range 0.0 < p < 1.0";
  struct Case {
    PyValue p;
    std::string expected;
  };
  // The open interval excludes both ends in any form: 0, 1, -0.0 and True. The fraction 39/40
  // converts to 0.975 and gives that point's quantile.
  const std::vector<Case> cases = {
      {I(0), domain},
      {I(1), domain},
      {F(-0.0), domain},
      {F(-0.5), domain},
      {F(1.5), domain},
      {F(INFINITY), domain},
      {PyValue::from_bool(true), domain},
      {F(NAN), "float nan"},  // NaN passes the range test
      {PyValue::new_fraction(mpq_class(39, 40)), "float 1.9599639845400536"},
      {PyValue::new_str("0.5"), "Type: a number is required"},
  };
  for (const Case& c : cases) EXPECT_EQ(result_text(normal_inv_cdf(c.p)), c.expected);
}

}  // namespace
}  // namespace ov::py
