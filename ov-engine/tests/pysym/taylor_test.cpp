// Truncated Taylor series of expressions: coefficients along a line, values at a point, and the
// failures where a series cannot be formed.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "ov/pysym/taylor.h"

namespace ov::pysym {
namespace {

using sym::FuncKind;
using sym::SymExpr;

// Exact rational n/d as an expression number; the default denominator makes whole numbers.
SymExpr num(long n, long d = 1) { return SymExpr::number(mpq_class(n, d)); }
const SymExpr X = SymExpr::symbol("x"), Y = SymExpr::symbol("y");
// The direct builders store each node as given, so a case keeps the tree its label names; the
// canonical builders would fold special points.
SymExpr add(std::vector<SymExpr> t) { return SymExpr::add_direct(std::move(t)); }
SymExpr mul(std::vector<SymExpr> f) { return SymExpr::mul_direct(std::move(f)); }
SymExpr pow(SymExpr b, SymExpr p) { return SymExpr::pow_direct(std::move(b), std::move(p)); }
SymExpr fn(FuncKind k, SymExpr a) { return SymExpr::func_direct(k, std::move(a)); }

// x at the value with the rate; every other symbol unknown.
SymbolLookup at(double value, double rate) {
  // The lambda captures value and rate by copy, so the lookup outlives the call to at; y or any
  // other name yields no value, which the unknown-symbol row expects to surface as Undefined.
  return [=](std::string_view name) -> std::optional<ValueRate> {
    if (name == "x") return ValueRate{value, rate};
    return std::nullopt;
  };
}

using Want = std::variant<Series, EvalFailure>;

// One table row: the label printed on failure, the expression, the point and rate given to x, the
// order, and the expected series or failure.
struct Case {
  const char* what;
  SymExpr e;
  double x, rate;
  // The order n yields n + 1 coefficients: order 0 gives only the value, order 3 gives four terms.
  size_t n;
  Want want;
};

void check(const Case& c) {
  // For example, x*x at 3 with rate 1 is (3 + t)^2 = 9 + 6t + t^2, so the order-3 series is {9, 6,
  // 1, 0}.
  EvalResult<Series> got = expr_taylor(c.e, at(c.x, c.rate), c.n);
  // A failure row requires no series and the same failure kind; ASSERT_FALSE returns from check
  // only, so later rows still run.
  if (const EvalFailure* f = std::get_if<EvalFailure>(&c.want)) {
    ASSERT_FALSE(got.has_value()) << c.what;
    EXPECT_EQ(got.error(), *f) << c.what;
    return;
  }
  ASSERT_TRUE(got.has_value()) << c.what;
  // Series are compared with exact equality, so every expected coefficient in the table is written
  // to its last binary digit.
  EXPECT_EQ(*got, std::get<Series>(c.want)) << c.what;
}

TEST(Taylor, CoefficientsAndFailures) {
  // Rate 0 makes x a constant along the line, so only its value matters; the exponent rows expect
  // magnitudes up to 2^32 - 1 to be accepted and 2^32 or -2^32 to report Overflow.
  const Case cases[] = {
      {"x*x + 1 at 3, order 0", add({num(1), mul({X, X})}), 3, 1, 0, Series{10}},
      {"x*x at 3 rate 1", mul({X, X}), 3, 1, 3, Series{9, 6, 1, 0}},
      {"sin x at 0", fn(FuncKind::Sin, X), 0, 1, 5, Series{0, 1, 0, -0.16666666666666666, 0, 0.008333333333333333}},
      {"cos x at 0", fn(FuncKind::Cos, X), 0, 1, 5, Series{1, 0, -0.5, 0, 0.041666666666666664, 0}},
      {"(1 + x)^(1/2) at 0", pow(add({num(1), X}), num(1, 2)), 0, 1, 5,
       Series{1, 0.5, -0.125, 0.0625, -0.0390625, 0.02734375}},
      {"Abs x at -2", fn(FuncKind::Abs, X), -2, 1, 2, Series{2, -1, 0}},
      {"x^0 at 0", pow(X, num(0)), 0, 1, 2, Series{1, 0, 0}},
      {"x^3 at 2", pow(X, num(3)), 2, 1, 3, Series{8, 12, 6, 1}},
      {"x^-1 at 2", pow(X, num(-1)), 2, 1, 2, Series{0.5, -0.25, 0.125}},
      {"exp x at 0", fn(FuncKind::Exp, X), 0, 1, 3, Series{1, 1, 0.5, 0.16666666666666666}},
      {"log x at 1", fn(FuncKind::Log, X), 1, 1, 3, Series{0, 1, -0.5, 0.3333333333333333}},
      {"atan x at 0", fn(FuncKind::Atan, X), 0, 1, 3, Series{0, 1, 0, -0.3333333333333333}},
      {"sinh x at 0", fn(FuncKind::Sinh, X), 0, 1, 3, Series{0, 1, 0, 0.16666666666666666}},
      {"cosh x at 0", fn(FuncKind::Cosh, X), 0, 1, 2, Series{1, 0, 0.5}},
      // sin times 1/cos: c_3 = 1 * 0.5 + (-1/6), rounded once more than 1/3.
      {"tan x at 0", fn(FuncKind::Tan, X), 0, 1, 3, Series{0, 1, 0, 0.33333333333333337}},
      {"acos x at 0", fn(FuncKind::Acos, X), 0, 1, 1, Series{1.5707963267948966, -1}},
      {"pi + E", add({SymExpr::pi(), SymExpr::e_const()}), 0, 0, 1, Series{3.141592653589793 + 2.718281828459045, 0}},
      {"1/3", num(1, 3), 0, 0, 0, Series{0.3333333333333333}},
      {"x^(2^32 - 1) at -1 settles by parity", pow(X, SymExpr::number(mpq_class(mpz_class("4294967295")))), -1, 0, 1,
       Series{-1, 0}},
      {"x^(2^32 - 2) at 1", pow(X, SymExpr::number(mpq_class(mpz_class("4294967294")))), 1, 0, 0, Series{1}},
      {"x^(-2^32 + 1) at 0.5", pow(X, SymExpr::number(mpq_class(mpz_class("-4294967295")))), 0.5, 0, 0,
       EvalFailure::ZeroDivision},
      {"asin x at 1", fn(FuncKind::Asin, X), 1, 1, 0, EvalFailure::NotReal},
      {"acos x at -1", fn(FuncKind::Acos, X), -1, 1, 0, EvalFailure::NotReal},
      {"Abs x at 0", fn(FuncKind::Abs, X), 0, 1, 0, EvalFailure::Undefined},
      {"log x at 0", fn(FuncKind::Log, X), 0, 1, 0, EvalFailure::ZeroDivision},
      {"log x at -1", fn(FuncKind::Log, X), -1, 1, 0, EvalFailure::NotReal},
      {"x^-1 at 0", pow(X, num(-1)), 0, 1, 0, EvalFailure::ZeroDivision},
      {"x^(1/2) at 0", pow(X, num(1, 2)), 0, 1, 0, EvalFailure::ZeroDivision},
      {"x^(1/2) at -1", pow(X, num(1, 2)), -1, 1, 0, EvalFailure::NotReal},
      {"csc x at 0", fn(FuncKind::Csc, X), 0, 1, 0, EvalFailure::ZeroDivision},
      {"cot x at 0", fn(FuncKind::Cot, X), 0, 1, 0, EvalFailure::ZeroDivision},
      {"x^(2^32)", pow(X, SymExpr::number(mpq_class(mpz_class("4294967296")))), 1, 0, 0, EvalFailure::Overflow},
      {"x^(-2^32)", pow(X, SymExpr::number(mpq_class(mpz_class("-4294967296")))), 1, 0, 0, EvalFailure::Overflow},
      {"unknown symbol", add({X, Y}), 1, 0, 0, EvalFailure::Undefined},
      {"zoo", SymExpr::complex_infinity(), 0, 0, 0, EvalFailure::Undefined},
      {"nan inside", mul({X, SymExpr::nan()}), 0, 0, 0, EvalFailure::Undefined},
  };
  for (const Case& c : cases) check(c);
}

TEST(Taylor, AsinRateAndNaNPassThrough) {
  EvalResult<Series> s = expr_taylor(fn(FuncKind::Asin, X), at(0.5, 1), 1);
  ASSERT_TRUE(s.has_value());
  // With rate 1 the first coefficient is the derivative of asin at 0.5, 1/sqrt(1 - 0.25) =
  // 1/sqrt(0.75), about 1.1547.
  EXPECT_EQ((*s)[1], 1.1547005383792515);
  // A NaN constant term is neither zero, negative nor of magnitude 1 or more.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each kind is labelled by func_kind_name so a failing one is identified, and order 1 also
  // builds the rate term from the NaN value.
  for (FuncKind k : {FuncKind::Log, FuncKind::Asin, FuncKind::Abs, FuncKind::Sec}) {
    EvalResult<Series> r = expr_taylor(fn(k, X), at(nan, 1), 1);
    ASSERT_TRUE(r.has_value()) << sym::func_kind_name(k);
    EXPECT_TRUE(std::isnan((*r)[0])) << sym::func_kind_name(k);
  }
}

TEST(Taylor, NonNumericExponentsGoThroughLog) {
  // The base decides the failure here: a negative number base is NotReal, a zero number base
  // Undefined, and x at 0 under a symbolic exponent ZeroDivision.
  const Case cases[] = {
      {"2^x at 1", pow(num(2), X), 1, 1, 0, Series{2}},
      {"(-2)^x", pow(num(-2), X), 1, 1, 0, EvalFailure::NotReal},
      {"0^x", pow(num(0), X), 1, 1, 0, EvalFailure::Undefined},
      {"x^y at x = 0", pow(X, Y), 0, 1, 0, EvalFailure::ZeroDivision},
  };
  for (const Case& c : cases) check(c);
  // 2^x along x: the series of exp(x log 2).
  EvalResult<Series> s = expr_taylor(pow(num(2), X), at(0, 1), 2);
  ASSERT_TRUE(s.has_value());
  // A tolerance of 1e-15 rather than equality, since the coefficients pass through log and exp
  // roundings; ln 2 is about 0.6931 and its square over 2 about 0.2402.
  EXPECT_NEAR((*s)[1], std::log(2.0), 1e-15);
  EXPECT_NEAR((*s)[2], std::log(2.0) * std::log(2.0) / 2, 1e-15);
}

}  // namespace
}  // namespace ov::pysym
