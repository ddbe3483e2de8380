// Special functions of the mpmath module against mpmath 1.3 and exact rational evaluation:
// zeta, orthogonal polynomials, the beta log-gamma step, E1 and the incomplete gamma function.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/special.h"

namespace ov::pympf {
namespace {

using py::PyErrKind;
using py::PyValue;

class SpecialTest : public ::testing::Test {
 protected:
  // The mp_prec reset matters because several cases change the shared precision and must not leak
  // it into later cases.
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

void expect_rel_near(double got, double want, double rel) {
  // The tolerance scales with want, so a want of 0 would demand an exact match.
  EXPECT_NEAR(got, want, std::fabs(want) * rel) << "got " << got << " want " << want;
}

// The exact value man × 2^exp, as mpmath's _mpf_ tuple gives it.
MpfNum exact_mpf(const char* man, long exp) {
  mpz_class m(man);
  // The precision is at least the mantissa's bit length, so setting the value involves no
  // rounding.
  MpfNum n(static_cast<uint64_t>(std::max<size_t>(64, mpz_sizeinbase(m.get_mpz_t(), 2))));
  mpfr_set_z_2exp(n.get(), m.get_mpz_t(), exp, MPFR_RNDN);
  return n;
}

TEST_F(SpecialTest, ZetaMatchesMpmath) {
  struct Case {
    double s, want;
  };
  const Case cases[] = {
      {2, 1.6449340668482264},
      {3, 1.2020569031595942},
      {1.5, 2.612375348685488},
      {4.5, 1.0547075107614543},
      {10, 1.000994575127818},
      {30, 1.0000000009313275},
      {1.0000001, 10000000.571377},
      {61, 1.0},
      {100, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    py::Result<double> z = mp_zeta(c.s);
    ASSERT_TRUE(z.has_value());
    // Each value must agree to 1e-14 relative, including s just above the pole, where zeta is
    // about 10⁷.
    expect_rel_near(*z, c.want, 1e-14);
  }
  // Above 60 only 1 + 2^−s + 3^−s is summed.
  EXPECT_EQ(*mp_zeta(61), (std::pow(2.0, -61) + 1.0) + std::pow(3.0, -61));
  // NaN passes through as NaN instead of raising an error.
  EXPECT_TRUE(std::isnan(*mp_zeta(NAN)));
}

TEST_F(SpecialTest, ZetaRefusesThePoleAndTheLeftHalf) {
  EXPECT_EQ(mp_zeta(1.0).error(), (py::PyErr{PyErrKind::Value, "zeta(1) is a pole"}));
  // Every s below 1, down to −inf, is refused as Unsupported, while s = 1 itself is a ValueError.
  for (double s : {0.5, 0.0, -2.0, -HUGE_VAL}) {
    EXPECT_EQ(mp_zeta(s).error(), (py::PyErr{PyErrKind::Unsupported, "mpmath.zeta for s <= 1"})) << s;
  }
}

TEST_F(SpecialTest, OrthogonalPolynomialsAreExactThenRoundedOnce) {
  struct Case {
    OrthoPoly which;
    uint64_t n;
    double x, want;  // want: Python's Fraction recurrence, correctly rounded
  };
  const Case cases[] = {
      {OrthoPoly::Legendre, 2, 0.5, -0.125},
      {OrthoPoly::ChebyshevT, 3, 0.5, -1.0},
      {OrthoPoly::Legendre, 0, 123.5, 1.0},
      {OrthoPoly::ChebyshevT, 0, -7.0, 1.0},
      {OrthoPoly::ChebyshevT, 1, 0.25, 0.25},
      {OrthoPoly::Legendre, 10, 0.3, 0.2514763495160156},
      {OrthoPoly::Legendre, 50, -0.7, -0.014572731645892786},
      {OrthoPoly::Legendre, 200, 0.999, -0.08228633696193599},
      {OrthoPoly::ChebyshevT, 7, 0.9, -0.9998784000000001},
      {OrthoPoly::ChebyshevT, 100, 0.1, -0.8298462974575953},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // mpq_class(c.x) is the exact value of the double, so 0.3 means its binary value, not 3/10.
    // Exact equality checks that only the final result is rounded.
    mpq_class x(c.x);
    // For example, P₂(0.5) = (3·0.25 − 1)/2 = −0.125, and T₃(0.5) = 4·0.125 − 3·0.5 = −1.
    EXPECT_EQ(orthopoly_eval(c.which, c.n, x), c.want);
  }
  // Beyond the binary64 range the value is NaN.
  EXPECT_TRUE(std::isnan(orthopoly_eval(OrthoPoly::ChebyshevT, 400, mpq_class(1e3))));
}

TEST_F(SpecialTest, OrthogonalPolynomialsOfTheHighestDegree) {
  // Degree 5000 near zero: the exact values are those at zero, rounded.
  EXPECT_EQ(orthopoly_eval(OrthoPoly::ChebyshevT, 5000, mpq_class(5e-324)), 1.0);
  EXPECT_EQ(orthopoly_eval(OrthoPoly::Legendre, 5000, mpq_class(std::ldexp(1.0, -100))),
            0.011283227495479843);  // C(5000, 2500) / 2^5000
  // Points that are not binary fractions take the general reduction.
  EXPECT_EQ(orthopoly_eval(OrthoPoly::Legendre, 3, mpq_class(1, 3)), -0.4074074074074074);
  EXPECT_EQ(orthopoly_eval(OrthoPoly::ChebyshevT, 4, mpq_class(2, 3)), -0.9753086419753086);
}

TEST_F(SpecialTest, BetaLogGamma) {
  // lgamma(1) and lgamma(2) are both exactly 0, and lgamma(0.5) is ln √π.
  EXPECT_EQ(*beta_lgamma(1.0), 0.0);
  EXPECT_EQ(*beta_lgamma(2.0), 0.0);
  expect_rel_near(*beta_lgamma(0.5), 0.5723649429247004, 1e-15);
  // The poles at 0 and −3 are refused with a Value error.
  for (double x : {0.0, -3.0}) EXPECT_EQ(beta_lgamma(x).error(), (py::PyErr{PyErrKind::Value, "beta"})) << x;
}

TEST_F(SpecialTest, E1AtTheDefaultPrecisionIsAFloat) {
  struct Case {
    double x, want;
  };
  const Case cases[] = {
      {1, 0.21938393439552029},       {0.5, 0.5597735947761608},   {3, 0.013048381094197037},
      {19.99, 9.939125927593098e-11}, {20, 9.835525290649882e-11}, {50, 3.783264029550459e-24},
      {1e-10, 22.448635265138925},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    py::PyResult r = mp_e1(PyValue::from_float(c.x));
    ASSERT_TRUE(r.has_value());
    // At the default 53 bits the result is a plain Float, not an mpf.
    ASSERT_TRUE(r->is(py::Tag::Float));
    expect_rel_near(r->as_float(), c.want, 4e-16);
  }
}

TEST_F(SpecialTest, E1FollowsTheWorkingPrecision) {
  struct Case {
    double x;
    const char* man;
    long exp;
  };
  // mpmath.e1 at mp.prec = 100, as (signed mantissa, exponent).
  const Case cases[] = {
      {1, "1112408704467647105136409835309", -102},   {19.99, "135284371830665897606039050555", -130},
      {20, "267748466065047437420370339057", -131},   {50, "724729406900549102815573933735", -177},
      {0.001, "501636229707240724729414844751", -96},
  };
  py::py_context().mp_prec = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    py::PyResult r = mp_e1(PyValue::from_float(c.x));
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->is(py::Tag::Mpf));
    const MpfNum want = exact_mpf(c.man, c.exp);
    // The difference is taken at 200 bits, above the operands' precision, so the subtraction and
    // the ratio add almost no error of their own.
    MpfNum diff(200);
    mpfr_sub(diff.get(), mpf_of(*r).get(), want.get(), MPFR_RNDN);
    mpfr_div(diff.get(), diff.get(), want.get(), MPFR_RNDN);
    // 2⁻⁹⁸ allows a relative error of a few units in the last of the 100 bits.
    EXPECT_LE(std::fabs(mpf_to_f64(diff)), std::ldexp(1.0, -98));
  }
  py::py_context().mp_prec = 300;
  py::PyResult r = mp_e1(PyValue::from_int(2));
  ASSERT_TRUE(r.has_value());
  const MpfNum want =
      exact_mpf("199224199146900548417145358346537486218744457284188881873343655613991782236288836350392999", -301);
  MpfNum diff(400);
  mpfr_sub(diff.get(), mpf_of(*r).get(), want.get(), MPFR_RNDN);
  mpfr_div(diff.get(), diff.get(), want.get(), MPFR_RNDN);
  // At 300 bits the bound tightens to 2⁻²⁹⁷.
  EXPECT_LE(std::fabs(mpf_to_f64(diff)), std::ldexp(1.0, -297));
}

TEST_F(SpecialTest, E1SpecialArgumentsAndRefusals) {
  // 301 bits is above the limit, but the special arguments below are still answered there.
  for (uint64_t prec : {53u, 100u, 301u}) {
    SCOPED_TRACE(prec);
    py::py_context().mp_prec = prec;
    // Zero, NaN and +inf are answered at any precision, as float or mpf.
    py::PyResult at_zero = mp_e1(PyValue::from_float(0.0));
    ASSERT_TRUE(at_zero.has_value());
    // The value is an mpf exactly when the precision is above 53 bits, and a Float otherwise.
    EXPECT_EQ(at_zero->is(py::Tag::Mpf), prec > 53);
    EXPECT_EQ(py::value_to_float(*at_zero).value(), INFINITY);
    EXPECT_EQ(py::value_to_float(*mp_e1(PyValue::from_float(INFINITY))).value(), 0.0);
    EXPECT_TRUE(std::isnan(py::value_to_float(*mp_e1(PyValue::from_float(NAN))).value()));
    for (double x : {-1.0, -HUGE_VAL}) {
      EXPECT_EQ(mp_e1(PyValue::from_float(x)).error(),
                (py::PyErr{PyErrKind::Unsupported, "mpmath.e1 of a negative argument (complex)"}));
    }
    EXPECT_EQ(mp_e1(PyValue::new_str("1")).error(), (py::PyErr{PyErrKind::Type, "e1 of a non-number"}));
  }
  // The loop leaves the precision at 301 bits, so the ordinary argument 1 is refused.
  EXPECT_EQ(mp_e1(PyValue::from_int(1)).error(), (py::PyErr{PyErrKind::Unsupported, "mpmath.e1 above 300 bits"}));
}

TEST_F(SpecialTest, IncompleteGammaMatchesMpmath) {
  struct Case {
    double z, a, want;
  };
  const Case cases[] = {
      {1, 0, 1.0},
      {2, 1, 0.7357588823428847},
      {3.5, 2, 2.5914740071910742},
      {0.5, 10, 1.3726266235449858e-05},
      {5, 0.1, 23.999998159727596},
      {10, 30, 2.5843409530985166},
      {2.5, 0, 1.329340388179137},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << ", " << c.a);
    // The order is given first and the lower bound second. With a = 0 the result is the full
    // gamma: Γ(1) = 1 and Γ(2.5) ≈ 1.3293.
    py::Result<double> g = mp_gammainc(c.z, c.a);
    ASSERT_TRUE(g.has_value());
    expect_rel_near(*g, c.want, 1e-13);
  }
}

TEST_F(SpecialTest, IncompleteGammaRefusals) {
  // NaN fails the order check along with 0 and −1, so it is refused the same way.
  for (double z : {0.0, -1.0, std::nan("")}) {
    EXPECT_EQ(mp_gammainc(z, 1).error(), (py::PyErr{PyErrKind::Unsupported, "mpmath.gammainc of an order <= 0"}));
  }
  // Γ(200) is beyond the binary64 range, so it is reported as Overflow.
  EXPECT_EQ(mp_gammainc(200, 1).error().kind, PyErrKind::Overflow);
}

TEST_F(SpecialTest, RegularisedGammaAtTheEnds) {
  for (double a : {0.5, 3.0, 100.0}) {
    // The pair is (P, Q), where x ≤ 0 gives (0, 1) and x = ∞ gives (1, 0).
    EXPECT_EQ(gamma_pq(a, 0.0), std::make_pair(0.0, 1.0));
    EXPECT_EQ(gamma_pq(a, -2.0), std::make_pair(0.0, 1.0));
    EXPECT_EQ(gamma_pq(a, INFINITY), std::make_pair(1.0, 0.0));
  }
  // Both branches sum to one: the series below a + 1, the continued fraction above.
  for (double x : {0.5, 10.0}) {
    // With a = 3, x = 0.5 lies below a + 1 = 4 and x = 10 lies above it, so each branch is run
    // once.
    const auto [p, q] = gamma_pq(3.0, x);
    EXPECT_NEAR(p + q, 1.0, 1e-15);
  }
}

TEST_F(SpecialTest, PolyrootsKeywords) {
  // Only maxsteps and extraprec are known, and any other name, such as cleanup, makes the whole
  // list unknown.
  EXPECT_TRUE(polyroots_keywords_known({}));
  std::vector<KeywordArg> kw = {{"maxsteps", PyValue::from_int(10)}, {"extraprec", PyValue::from_int(20)}};
  EXPECT_TRUE(polyroots_keywords_known(kw));
  kw.push_back({"cleanup", PyValue::from_bool(true)});
  EXPECT_FALSE(polyroots_keywords_known(kw));
}

}  // namespace
}  // namespace ov::pympf
