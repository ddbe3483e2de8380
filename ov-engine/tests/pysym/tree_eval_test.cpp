// Tree evaluation at named arguments: in multi-precision with every step rounded to the working
// precision, and in binary64 with every domain failure reported as Undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "ov/pysym/tree_eval.h"

namespace ov::pysym {
namespace {

using pympf::MpfNum;
using sym::FuncKind;
using sym::SymExpr;

SymExpr num(long n, long d = 1) { return SymExpr::number(mpq_class(n, d)); }
const SymExpr X = SymExpr::symbol("x"), Y = SymExpr::symbol("y");
SymExpr pow(SymExpr b, SymExpr p) { return SymExpr::pow_direct(std::move(b), std::move(p)); }
SymExpr fn(FuncKind k, SymExpr a) { return SymExpr::func_direct(k, std::move(a)); }
// Argument names by position: values passed to the evaluators are matched by index, x first and y
// second.
const std::vector<sym::SymName> NAMES = {std::make_shared<const std::string>("x"),
                                         std::make_shared<const std::string>("y")};

// A 53-bit value holds any binary64 exactly, so the default conversion loses nothing.
MpfNum mpf(double v, uint64_t bits = 53) {
  MpfNum m(bits);
  mpfr_set_d(m.get(), v, MPFR_RNDN);
  return m;
}

// Evaluates at 100 bits with x, y given as binary64 values.
EvalResult<MpfNum> at100(const SymExpr& e, double x, double y = 0) {
  pympf::PrecisionRestore restore;
  // The context precision is set to the same 100 bits passed explicitly, so the two agree during
  // the call.
  py::py_context().mp_prec = 100;
  // x and y enter at 53 bits and are then evaluated at 100, so every test input is an exact
  // binary64.
  const MpfNum values[] = {mpf(x), mpf(y)};
  return sym_eval_mpf(e, NAMES, values, 100);
}

// The binary64 walk over the same positional names, with no precision to set.
EvalResult<double> real(const SymExpr& e, double x, double y = 0) {
  const double values[] = {x, y};
  return sym_eval_real(e, NAMES, values);
}

using Want = std::variant<double, EvalFailure>;

// The binary64 nearest to the multi-precision answer, or its failure.
Want as_want(const EvalResult<MpfNum>& r) {
  // A failure passes through unchanged, so both evaluators yield the same variant and compare with
  // one helper.
  if (!r) return r.error();
  return pympf::mpf_to_f64(*r);
}
Want as_want(const EvalResult<double>& r) {
  if (!r) return r.error();
  return *r;
}

TEST(TreeEval, BothEvaluatorsCaseByCase) {
  const double inf = std::numeric_limits<double>::infinity();
  // 10^20 exceeds 2^64 (about 1.8 * 10^19); both evaluators are expected to report this exponent
  // as Overflow.
  const SymExpr big = SymExpr::number(mpq_class(mpz_class("100000000000000000000")));
  // Each row lists two outcomes because the multi-precision walk gives -inf, NaN or NotReal where
  // the binary64 walk reports Undefined, as for log at 0, sin at infinity or sqrt at -2.
  struct Case {
    const char* what;
    SymExpr e;
    double x, y;
    Want mpf, real;
  };
  const Case cases[] = {
      {"sqrt x at -2", pow(X, num(1, 2)), -2, 0, EvalFailure::NotReal, EvalFailure::Undefined},
      {"x^-1 at 0", pow(X, num(-1)), 0, 0, EvalFailure::ZeroDivision, EvalFailure::ZeroDivision},
      {"x^y at 0, 0", pow(X, Y), 0, 0, 1.0, 1.0},
      {"x^y at 0, 3.5", pow(X, Y), 0, 3.5, 0.0, 0.0},
      {"x^y at 0, -1", pow(X, Y), 0, -1, EvalFailure::ZeroDivision, EvalFailure::ZeroDivision},
      {"log x at 0", fn(FuncKind::Log, X), 0, 0, -inf, EvalFailure::Undefined},
      {"log x at -1", fn(FuncKind::Log, X), -1, 0, EvalFailure::NotReal, EvalFailure::Undefined},
      {"csc x at 0", fn(FuncKind::Csc, X), 0, 0, EvalFailure::ZeroDivision, EvalFailure::ZeroDivision},
      {"cot x at 0", fn(FuncKind::Cot, X), 0, 0, EvalFailure::ZeroDivision, EvalFailure::ZeroDivision},
      {"x^(10^20) at 2", pow(X, big), 2, 0, EvalFailure::Overflow, EvalFailure::Overflow},
      {"x^(1/3) at -8", pow(X, num(1, 3)), -8, 0, EvalFailure::NotReal, EvalFailure::Undefined},
      {"x^y at -2, 3", pow(X, Y), -2, 3, -8.0, -8.0},
      {"x^y at -2, 0.5", pow(X, Y), -2, 0.5, EvalFailure::NotReal, EvalFailure::Undefined},
      {"asin x at 1.5", fn(FuncKind::Asin, X), 1.5, 0, EvalFailure::NotReal, EvalFailure::Undefined},
      {"asin x at 1", fn(FuncKind::Asin, X), 1, 0, 1.5707963267948966, 1.5707963267948966},
      {"Abs x at -inf", fn(FuncKind::Abs, X), -inf, 0, inf, inf},
      {"log x at inf", fn(FuncKind::Log, X), inf, 0, inf, inf},
      {"sin x at inf", fn(FuncKind::Sin, X), inf, 0, std::nan(""), EvalFailure::Undefined},
      {"unknown symbol", SymExpr::symbol("z"), 0, 0, EvalFailure::Undefined, EvalFailure::Undefined},
      {"nan", SymExpr::nan(), 0, 0, EvalFailure::Undefined, EvalFailure::Undefined},
      {"x + y", SymExpr::add_direct({X, Y}), 0.25, 0.5, 0.75, 0.75},
      {"pi * x", SymExpr::mul_direct({SymExpr::pi(), X}), 2, 0, 6.283185307179586, 6.283185307179586},
  };
  // Index first, so a value never equals a failure; NaN is compared by isnan because NaN != NaN
  // would fail the sin at infinity row.
  auto same = [](const Want& a, const Want& b) {
    if (a.index() != b.index()) return false;
    if (const double* d = std::get_if<double>(&a)) {
      const double e = std::get<double>(b);
      return (std::isnan(*d) && std::isnan(e)) || *d == e;
    }
    return std::get<EvalFailure>(a) == std::get<EvalFailure>(b);
  };
  // EXPECT rather than ASSERT, so every row and both evaluators are checked even after a mismatch.
  for (const Case& c : cases) {
    EXPECT_TRUE(same(as_want(at100(c.e, c.x, c.y)), c.mpf)) << c.what;
    EXPECT_TRUE(same(as_want(real(c.e, c.x, c.y)), c.real)) << c.what;
  }
}

TEST(TreeEval, MultiPrecisionRoundsToTheWorkingPrecision) {
  EvalResult<MpfNum> r = at100(pow(X, num(1, 2)), 2);
  ASSERT_TRUE(r.has_value());
  MpfNum want(100);
  mpfr_sqrt_ui(want.get(), 2, MPFR_RNDN);
  // The half power must match bit for bit the correctly rounded 100-bit square root of 2.
  EXPECT_EQ(mpfr_cmp(r->get(), want.get()), 0);
  // The binary64 walk gives the nearest double to the square root of 2.
  EXPECT_EQ(*real(pow(X, num(1, 2)), 2), 1.4142135623730951);

  // exp(1000) overflows binary64 only.
  EvalResult<MpfNum> e = at100(fn(FuncKind::Exp, X), 1000);
  ASSERT_TRUE(e.has_value());
  // mpfr_number_p is true only for a finite, non-NaN value.
  EXPECT_TRUE(mpfr_number_p(e->get()));
  EXPECT_EQ(real(fn(FuncKind::Exp, X), 1000).error(), EvalFailure::Overflow);

  // cos of the binary64 nearest to pi/2 is not 0, so sec is large and finite.
  EvalResult<double> sec = real(fn(FuncKind::Sec, X), 1.5707963267948966);
  ASSERT_TRUE(sec.has_value());
  // cos(1.5707963267948966) is about 6.12 * 10^-17, so sec is about 1.63 * 10^16, well above
  // 10^15.
  EXPECT_GT(*sec, 1e15);
}

TEST(TreeEval, NumbersUseTheCreationPrecision) {
  pympf::PrecisionRestore restore;
  // The context asks for 200 bits while the call passes 53; the number below must follow the
  // call's 53.
  py::py_context().mp_prec = 200;
  // No values are needed because the expression has no symbols.
  EvalResult<MpfNum> third = sym_eval_mpf(num(1, 3), NAMES, {}, 53);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(pympf::mpf_to_f64(*third), 1.0 / 3.0);
  MpfNum wide(200);
  mpfr_set_ui(wide.get(), 1, MPFR_RNDN);
  mpfr_div_ui(wide.get(), wide.get(), 3, MPFR_RNDN);
  EXPECT_NE(mpfr_cmp(third->get(), wide.get()), 0);  // 53 bits of 1/3, not 200
  // A numerator beyond 64 bits goes through its decimal text.
  const mpz_class huge("123456789012345678901234567890");
  // huge is about 1.23 * 10^29, past 2^64, and needs about 97 bits, so at 200 bits the conversion
  // is exact and must equal mpfr_set_z.
  EvalResult<MpfNum> h = sym_eval_mpf(SymExpr::number(mpq_class(huge)), NAMES, {}, 200);
  ASSERT_TRUE(h.has_value());
  MpfNum want(200);
  mpfr_set_z(want.get(), huge.get_mpz_t(), MPFR_RNDN);
  EXPECT_EQ(mpfr_cmp(h->get(), want.get()), 0);
}

}  // namespace
}  // namespace ov::pysym
