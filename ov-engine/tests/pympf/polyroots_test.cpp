// Polynomial roots in binary64 and in multi-precision: values against mpmath 1.3, the root order,
// cleanup of tiny parts, the degenerate polynomials and the refusals of each finder.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/polyroots.h"
#include "ov/sym/sym_api.h"

namespace ov::pympf {
namespace {

using py::PyErrKind;
using py::PyValue;

class PolyrootsTest : public ::testing::Test {
 protected:
  // Both hooks reset mp_prec to 53 because the precision lives in the shared context, and several
  // cases raise it to 100 or 1001. Resetting before and after keeps a case that fails midway from
  // leaking its precision into the next one.
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

// Coefficients are listed from the highest degree down: {1, -3, 2} is x² − 3x + 2, whose roots are
// 1 and 2.
std::vector<PyValue> ints(std::initializer_list<int64_t> xs) {
  std::vector<PyValue> out;
  for (int64_t x : xs) out.push_back(PyValue::from_int(x));
  return out;
}

// An error result records a failure here and then yields an empty list. The callers' size checks
// then fail cleanly instead of reading a missing value. An empty-list check on an error therefore
// still fails.
std::vector<PyValue> items_of(const py::PyResult& r) {
  EXPECT_TRUE(r.has_value());
  if (!r || !r->is(py::Tag::List)) return {};
  return r->list().items;
}

// Complex roots give both parts. Float and mpf roots go through value_to_float with a zero
// imaginary part, so both finders' outputs can be compared as std::complex<double>.
std::complex<double> as_c64(const PyValue& v) {
  if (v.is(py::Tag::Complex)) return {v.re(), v.im()};
  return {py::value_to_float(v).value(), 0.0};
}

// Both finders: each root's |im| never decreases, and equal |im| come with non-decreasing re.
void expect_root_order(const std::vector<PyValue>& roots) {
  // Each neighbouring pair is checked, so the whole list must be ordered by |im| first and by re
  // among equal |im|.
  for (size_t i = 1; i < roots.size(); ++i) {
    const std::complex<double> a = as_c64(roots[i - 1]), b = as_c64(roots[i]);
    EXPECT_LE(std::fabs(a.imag()), std::fabs(b.imag())) << i;
    if (std::fabs(a.imag()) == std::fabs(b.imag())) {
      EXPECT_LE(a.real(), b.real()) << i;
    }
  }
}

// Every expected root is matched by one answered root within tol.
void expect_same_roots(const std::vector<PyValue>& roots, const std::vector<std::complex<double>>& want, double tol) {
  // The sizes must agree first, so that each answered root can be consumed by exactly one expected
  // root.
  ASSERT_EQ(roots.size(), want.size());
  // Matched roots are marked so that a repeated expected root, such as a double root, needs two
  // distinct answered roots.
  std::vector<bool> used(roots.size(), false);
  for (const std::complex<double>& w : want) {
    bool found = false;
    for (size_t i = 0; i < roots.size() && !found; ++i) {
      // The tolerance is absolute for |w| ≤ 1 and relative above. For example, w = −1.2878 −
      // 0.8579i has |w| ≈ 1.547, so with tol 1e-14 a root within about 1.55e-14 of w matches.
      if (!used[i] && std::abs(as_c64(roots[i]) - w) <= tol * std::max(1.0, std::abs(w))) used[i] = found = true;
    }
    EXPECT_TRUE(found) << "missing root " << w.real() << " + " << w.imag() << "i";
  }
}

MpfNum exact_mpf(const char* man, long exp) {
  mpz_class m(man);
  // The precision is at least 64 bits and at least the mantissa's bit length, so mpfr_set_z_2exp
  // stores man × 2^exp with no rounding. A 30-digit mantissa needs about 100 bits.
  MpfNum n(static_cast<uint64_t>(std::max<size_t>(64, mpz_sizeinbase(m.get_mpz_t(), 2))));
  mpfr_set_z_2exp(n.get(), m.get_mpz_t(), exp, MPFR_RNDN);
  return n;
}

py::PyResult run_mpf(std::span<const PyValue> coefs) {
  py::HandOff<PyValue> r = polyroots_mpf(coefs);
  // A declined hand-off becomes a distinct "declined" error, so a case expecting a real error or
  // an empty list fails visibly if the finder declines instead.
  if (!r.is_mine()) return py::other_error("declined");
  return std::move(r).take();
}

TEST_F(PolyrootsTest, Binary64RealRootsInOrder) {
  struct Case {
    std::vector<PyValue> coefs;
    std::vector<double> want;
  };
  // {2, -4} is 2x − 4 with the single root 2. {1, 0, 0} is x², whose double root 0 must appear
  // twice.
  const Case cases[] = {
      {ints({1, -3, 2}), {1.0, 2.0}},           {ints({1, 0, -1}), {-1.0, 1.0}}, {ints({2, -4}), {2.0}},
      {ints({1, -6, 11, -6}), {1.0, 2.0, 3.0}}, {ints({1, 0, 0}), {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    std::vector<PyValue> roots = items_of(polyroots_f64(c.coefs));
    ASSERT_EQ(roots.size(), c.want.size());
    for (size_t i = 0; i < roots.size(); ++i) {
      // Real roots come back tagged Float, not as Complex values with a zero imaginary part.
      ASSERT_TRUE(roots[i].is(py::Tag::Float)) << i;
      EXPECT_NEAR(roots[i].as_float(), c.want[i], 1e-14) << i;
    }
  }
}

TEST_F(PolyrootsTest, Binary64ConjugatePairKeepsItsStartOrder) {
  // For x² + 1 the roots ±i tie on both |im| and re, so the order rule leaves them free. This case
  // pins −i before +i.
  std::vector<PyValue> roots = items_of(polyroots_f64(ints({1, 0, 1})));
  ASSERT_EQ(roots.size(), 2u);
  for (const PyValue& r : roots) {
    ASSERT_TRUE(r.is(py::Tag::Complex));
    // The real part must be exactly 0.0, so any tiny residue in the real part has been cleared.
    EXPECT_EQ(r.re(), 0.0);
  }
  EXPECT_NEAR(roots[0].im(), -1.0, 1e-15);
  EXPECT_NEAR(roots[1].im(), 1.0, 1e-15);
}

TEST_F(PolyrootsTest, Binary64ComplexRootsMatchMpmath) {
  // [1, 2, 3, 4, 5] and a complex polynomial, roots from mpmath.polyroots at 113 bits.
  std::vector<PyValue> quartic = ints({1, 2, 3, 4, 5});
  // Roots are matched regardless of position, and the order is then checked on its own by
  // expect_root_order.
  std::vector<PyValue> roots = items_of(polyroots_f64(quartic));
  expect_same_roots(roots,
                    {{-1.287815479557648, -0.8578967583284903},
                     {-1.287815479557648, 0.8578967583284903},
                     {0.28781547955764797, 1.416093080171908},
                     {0.28781547955764797, -1.416093080171908}},
                    1e-14);
  expect_root_order(roots);
  // The coefficients are i·x² + 2x + (3 − i), so complex coefficients are accepted by the binary64
  // finder.
  std::vector<PyValue> complex_coefs = {PyValue::from_complex(0, 1), PyValue::from_int(2),
                                        PyValue::from_complex(3, -1)};
  roots = items_of(polyroots_f64(complex_coefs));
  expect_same_roots(roots, {{-1.224744871391589, -0.22474487139158905}, {1.224744871391589, 2.224744871391589}}, 1e-14);
  expect_root_order(roots);
}

TEST_F(PolyrootsTest, Binary64ManyRootsAreSortedStably) {
  // x^25 − 1: the 25th roots of unity, beyond the insertion sort's reach.
  std::vector<PyValue> coefs(26, PyValue::from_int(0));
  coefs.front() = PyValue::from_int(1);
  coefs.back() = PyValue::from_int(-1);
  std::vector<PyValue> roots = items_of(polyroots_f64(coefs));
  ASSERT_EQ(roots.size(), 25u);
  expect_root_order(roots);
  // The root 1 is the only real root, so it has the smallest |im|, comes first, and is a Float.
  ASSERT_TRUE(roots[0].is(py::Tag::Float));
  EXPECT_NEAR(roots[0].as_float(), 1.0, 1e-14);
  // Each root is checked by its residual |r²⁵ − 1| rather than against a table of values.
  for (const PyValue& r : roots) EXPECT_NEAR(std::abs(std::pow(as_c64(r), 25) - 1.0), 0.0, 1e-12);
}

TEST_F(PolyrootsTest, Binary64TripleRootAnswersWithoutConverging) {
  std::vector<PyValue> roots = items_of(polyroots_f64(ints({1, -3, 3, -1})));
  ASSERT_EQ(roots.size(), 3u);
  ASSERT_TRUE(roots[0].is(py::Tag::Float));
  // The single real root comes out exactly 1.0 even though the finder did not converge.
  EXPECT_EQ(roots[0].as_float(), 1.0);
  // Newton steps from the unconverged pair amplify rounding noise near the triple root; the
  // pair ends about 0.009 from 1, as the same steps in Python's binary64 end.
  expect_same_roots({roots[1], roots[2]},
                    {{1.0088823294463924, 0.00024187702265710247}, {0.9911176709104895, -0.00024188358493826214}},
                    1e-12);
  // The pair's |im| values are 2.41877e-4 and 2.41884e-4. The smaller belongs to the root with re
  // ≈ 1.0089, so by the order rule that root must be roots[1].
  EXPECT_GT(roots[1].re(), 1.0);
}

TEST_F(PolyrootsTest, Binary64DegenerateAndRefused) {
  // An empty list, a zero constant and a nonzero constant each have no roots, and the binary64
  // finder answers them with an empty list rather than an error.
  EXPECT_TRUE(items_of(polyroots_f64({})).empty());
  EXPECT_TRUE(items_of(polyroots_f64(ints({0}))).empty());
  EXPECT_TRUE(items_of(polyroots_f64(ints({5}))).empty());
  const py::PyErr zero_poly{PyErrKind::Value, "Input to polyroots must not be the zero polynomial"};
  // A zero leading coefficient before nonzero terms is refused with the zero-polynomial message. A
  // complex −0 + 0i lead is refused the same way.
  EXPECT_EQ(polyroots_f64(ints({0, 1, 2})).error(), zero_poly);
  std::vector<PyValue> complex_zero_lead = {PyValue::from_complex(-0.0, 0.0), PyValue::from_int(1)};
  EXPECT_EQ(polyroots_f64(complex_zero_lead).error(), zero_poly);
  std::vector<PyValue> with_str = {PyValue::from_int(1), PyValue::new_str("2")};
  // The finder returns the string coefficient's conversion error unchanged.
  EXPECT_EQ(polyroots_f64(with_str).error(), py::value_to_float(PyValue::new_str("2")).error());
  std::vector<PyValue> with_nan = {PyValue::from_int(1), PyValue::from_float(NAN)};
  // A NaN coefficient surfaces as a convergence failure, not as a value error.
  EXPECT_EQ(polyroots_f64(with_nan).error(), (py::PyErr{PyErrKind::Unsupported, "polyroots did not converge"}));
}

TEST_F(PolyrootsTest, MultiPrecisionRealRootsMatchMpmathBits) {
  struct Case {
    std::vector<PyValue> coefs;
    // Each pair is the exact value mantissa × 2^exponent. For example, {"1", 1} is 2 and {"3", 0}
    // is 3.
    std::vector<std::pair<const char*, long>> want;  // mpmath's (mantissa, exponent) at 100 bits
  };
  const Case cases[] = {
      {ints({1, -3, 2}), {{"1", 0}, {"1", 1}}},
      {ints({1, -6, 11, -6}), {{"1", 0}, {"1", 1}, {"3", 0}}},
      {ints({1, 0, -2}), {{"-896364335596578238699711011639", -99}, {"896364335596578238699711011639", -99}}},
  };
  // The precision is raised after SetUp, so these finders run at 100 bits.
  py::py_context().mp_prec = 100;
  for (const Case& c : cases) {
    std::vector<PyValue> roots = items_of(run_mpf(c.coefs));
    ASSERT_EQ(roots.size(), c.want.size());
    for (size_t i = 0; i < roots.size(); ++i) {
      ASSERT_TRUE(roots[i].is(py::Tag::Mpf)) << i;
      const MpfNum want = exact_mpf(c.want[i].first, c.want[i].second);
      // Roots are compared bit for bit, not within a tolerance.
      EXPECT_TRUE(mpfr_equal_p(mpf_of(roots[i]).get(), want.get())) << i;
    }
  }
}

TEST_F(PolyrootsTest, MultiPrecisionComplexRootsAreBinary64) {
  py::py_context().mp_prec = 100;
  // Complex roots from the multi-precision finder are binary64 Complex values, while real roots
  // stay mpf.
  std::vector<PyValue> roots = items_of(run_mpf(ints({1, 0, 1})));
  ASSERT_EQ(roots.size(), 2u);
  ASSERT_TRUE(roots[0].is(py::Tag::Complex));
  ASSERT_TRUE(roots[1].is(py::Tag::Complex));
  EXPECT_EQ(as_c64(roots[0]), std::complex<double>(0.0, -1.0));
  EXPECT_EQ(as_c64(roots[1]), std::complex<double>(0.0, 1.0));

  // 2x³ − 4: the real cube root of 2 as an mpf (mpmath's bits), the pair as binary64.
  roots = items_of(run_mpf(ints({2, 0, 0, -4})));
  ASSERT_EQ(roots.size(), 3u);
  ASSERT_TRUE(roots[0].is(py::Tag::Mpf));
  EXPECT_TRUE(mpfr_equal_p(mpf_of(roots[0]).get(), exact_mpf("399284918784854232847914556503", -98).get()));
  expect_same_roots({roots[1], roots[2]},
                    {{-0.6299605249474366, -1.0911236359717214}, {-0.6299605249474366, 1.0911236359717214}}, 4e-16);
  expect_root_order(roots);

  std::vector<PyValue> complex_coefs = {PyValue::from_complex(0, 1), PyValue::from_int(2),
                                        PyValue::from_complex(3, -1)};
  roots = items_of(run_mpf(complex_coefs));
  expect_same_roots(roots, {{-1.224744871391589, -0.22474487139158905}, {1.224744871391589, 2.224744871391589}}, 4e-16);
}

TEST_F(PolyrootsTest, MultiPrecisionComplexLeadOfOneIsUsedAsIs) {
  py::py_context().mp_prec = 100;
  std::vector<PyValue> plain = ints({1, -3, 2});
  std::vector<PyValue> complex_lead = {PyValue::from_complex(1, 0), PyValue::from_int(-3), PyValue::from_int(2)};
  // The lead 1 + 0i must give bit-identical roots to the integer lead 1. Otherwise mpf_of would
  // see different values or types.
  std::vector<PyValue> a = items_of(run_mpf(plain)), b = items_of(run_mpf(complex_lead));
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(mpfr_equal_p(mpf_of(a[i]).get(), mpf_of(b[i]).get()));
}

TEST_F(PolyrootsTest, MultiPrecisionTripleRootDoesNotConverge) {
  py::py_context().mp_prec = 100;
  // Unlike the binary64 finder, which answers the triple root anyway, the mpf finder reports it as
  // an Other "NoConvergence" error.
  EXPECT_EQ(run_mpf(ints({1, -3, 3, -1})).error(), (py::PyErr{PyErrKind::Other, "NoConvergence"}));
}

TEST_F(PolyrootsTest, MultiPrecisionDegenerateAndRefused) {
  py::py_context().mp_prec = 100;
  const py::PyErr zero_poly{PyErrKind::Value, "Input to polyroots must not be the zero polynomial"};
  // In this finder an empty list and [0] are zero-polynomial errors, while a nonzero or NaN
  // constant gives an empty list.
  EXPECT_EQ(run_mpf({}).error(), zero_poly);
  EXPECT_EQ(run_mpf(ints({0})).error(), zero_poly);
  EXPECT_TRUE(items_of(run_mpf(ints({5}))).empty());
  std::vector<PyValue> nan_constant = {PyValue::from_float(NAN)};
  EXPECT_TRUE(items_of(run_mpf(nan_constant)).empty());
  // A zero lead reaches a division here, so it fails as ZeroDivision rather than with the binary64
  // finder's message. The complex zero lead behaves the same.
  EXPECT_EQ(run_mpf(ints({0, 1, 2})).error().kind, PyErrKind::ZeroDivision);
  std::vector<PyValue> complex_zero_lead = {PyValue::from_complex(0, 0), PyValue::from_int(1)};
  EXPECT_EQ(run_mpf(complex_zero_lead).error().kind, PyErrKind::ZeroDivision);
}

TEST_F(PolyrootsTest, MultiPrecisionDeclinesWhatItCannotTake) {
  py::py_context().mp_prec = 100;
  std::vector<PyValue> with_str = {PyValue::from_int(1), PyValue::new_str("2")};
  // Declining leaves the polynomial to another handler: strings and symbolic values are declined,
  // not refused with an error.
  EXPECT_FALSE(polyroots_mpf(with_str).is_mine());
  std::vector<PyValue> with_sym = {PyValue::from_int(1), sym::expr_into_value(sym::SymExpr::pi())};
  EXPECT_FALSE(polyroots_mpf(with_sym).is_mine());
  py::py_context().mp_prec = 1001;
  // At 1001 bits an ordinary quadratic is declined, while at 100 bits it is answered.
  EXPECT_FALSE(polyroots_mpf(ints({1, -3, 2})).is_mine());
  // Degenerate lists are still answered there.
  EXPECT_TRUE(items_of(run_mpf(ints({5}))).empty());
}

TEST_F(PolyrootsTest, DegreeAbove100IsRefusedByBothFinders) {
  auto monomial_minus_one = [](size_t degree) {
    std::vector<PyValue> coefs(degree + 1, PyValue::from_int(0));
    coefs.front() = PyValue::from_int(1);
    coefs.back() = PyValue::from_int(-1);
    return coefs;
  };
  const py::PyErr refused{PyErrKind::Unsupported, "polyroots of a polynomial of degree above 100"};
  // Degree 100 is the largest accepted: x¹⁰⁰ − 1 yields 100 roots, and degree 101 is refused.
  EXPECT_EQ(items_of(polyroots_f64(monomial_minus_one(100))).size(), 100u);
  EXPECT_EQ(polyroots_f64(monomial_minus_one(101)).error(), refused);
  py::py_context().mp_prec = 100;
  // The mpf finder refuses degree 101 with the same error instead of declining, so run_mpf sees
  // the real error.
  EXPECT_EQ(run_mpf(monomial_minus_one(101)).error(), refused);
}

TEST_F(PolyrootsTest, ComplexDivisionAndModulus) {
  auto mpc = [](double re, double im) {
    MpComplex z{MpfNum(64), MpfNum(64)};
    mpfr_set_d(z.re.get(), re, MPFR_RNDN);
    mpfr_set_d(z.im.get(), im, MPFR_RNDN);
    return z;
  };
  // (1 + 2i)(3 + 4i) = −5 + 10i, and |3 − 4i|² = 25, which gives −0.2 + 0.4i after rounding to
  // binary64.
  py::Result<MpComplex> q = mpc_div(mpc(1, 2), mpc(3, -4), 100);  // (1 + 2i)/(3 − 4i) = −0.2 + 0.4i
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(mpf_to_f64(q->re), -0.2);
  EXPECT_EQ(mpf_to_f64(q->im), 0.4);
  // A divisor of 0 − 0i, with a negative zero, is still a ZeroDivision error.
  EXPECT_EQ(mpc_div(mpc(1, 2), mpc(0, -0.0), 100).error().kind, PyErrKind::ZeroDivision);

  EXPECT_EQ(mpf_to_f64(mpc_abs(mpc(3, -4), 100)), 5.0);
  EXPECT_EQ(mpf_to_f64(mpc_abs(mpc(-2.5, 0), 100)), 2.5);
  EXPECT_EQ(mpf_to_f64(mpc_abs(mpc(0, -7), 100)), 7.0);
  // An infinite part gives an infinite modulus even though the other part is finite.
  EXPECT_EQ(mpf_to_f64(mpc_abs(mpc(INFINITY, 1), 100)), INFINITY);
  // A NaN part with a finite other part gives NaN, not infinity.
  EXPECT_TRUE(mpc_abs(mpc(NAN, 1), 100).is_nan());
}

TEST_F(PolyrootsTest, ListMaximumPassesOverLaterNaNs) {
  auto num = [](double v) {
    MpfNum n(64);
    mpfr_set_d(n.get(), v, MPFR_RNDN);
    return n;
  };
  std::vector<MpfNum> xs;
  xs.push_back(num(1));
  xs.push_back(num(NAN));
  xs.push_back(num(3));
  xs.push_back(num(2));
  // The NaN at index 1 is passed over, so the maximum of 1, NaN, 3 and 2 is 3.
  EXPECT_EQ(mpf_to_f64(mpf_list_max(xs)), 3.0);
  xs.front() = num(NAN);
  // A NaN in the first slot makes the result NaN, so only later NaNs are skipped.
  EXPECT_TRUE(mpf_list_max(xs).is_nan());
}

}  // namespace
}  // namespace ov::pympf
