// Derivatives, substitution and expansion, by their printed results.
#include <gtest/gtest.h>

#include "expr_builders.h"

namespace ov::sym {
namespace {

using namespace testing;

// Pairs a result with the text it must print as.
struct Case {
  Ex value;
  const char* want;
};

// Differentiates with respect to the symbol named x only, so y and other symbols act as constants
// and d(sin(y)) is 0.
Ex d(Ex e) { return sym_diff(e.e, "x"); }
// asin is not among the shared builders, so it is made here through f.
Ex asin(Ex a) { return f(FuncKind::Asin, std::move(a)); }

// Results are canonical, so d(x*y + x**3/3) comes back as x**2 + y, with the power term first.
TEST(SymDiff, DerivativesInX) {
  const std::vector<Case> cases = {
      {d(3), "0"},
      {d(y), "0"},
      {d(x), "1"},
      {d(pw(x, 2)), "2*x"},
      {d(pw(x, -1)), "-1/x**2"},
      {d(sqrt(x)), "1/(2*sqrt(x))"},
      {d(pw(2, x)), "2**x*log(2)"},
      {d(pw(x, x)), "(log(x) + 1)*x**x"},
      {d(exp(2 * x)), "2*exp(2*x)"},
      {d(log(x)), "1/x"},
      {d(sin(x) * cos(x)), "-sin(x)**2 + cos(x)**2"},
      {d(tan(x)), "tan(x)**2 + 1"},
      {d(abs_(x)), "x/Abs(x)"},
      {d(asin(x)), "1/sqrt(-x**2 + 1)"},
      {d(zoo), "nan"},
      {d(sin(y)), "0"},
      {d(x * y + pw(x, 3) / 3), "x**2 + y"},
      {d(f(FuncKind::Cot, x)), "-cot(x)**2 - 1"},
      {d(f(FuncKind::Csc, x)), "-csc(x)*cot(x)"},
      {d(f(FuncKind::Sec, x)), "tan(x)*sec(x)"},
      {d(f(FuncKind::Acos, x)), "-1/sqrt(-x**2 + 1)"},
      {d(f(FuncKind::Atan, x)), "1/(x**2 + 1)"},
      {d(f(FuncKind::Tanh, 2 * x)), "-2*tanh(2*x)**2 + 2"},
      {d(f(FuncKind::Cosh, x)), "sinh(x)"},
  };
  // Only the printed text is checked here; the structure checks below fix the stored form.
  for (const Case& c : cases) EXPECT_EQ(text(c.value), c.want);
  // The stored form of the derivative of x**-1 is the product [-1, x**-2].
  EXPECT_EQ(structure(d(pw(x, -1))), "*[-1, (x)**(-2)]");
  // The asin derivative is stored as the power (1 - x**2)**(-1/2); the 1/sqrt form exists only in
  // the printer.
  EXPECT_EQ(structure(d(asin(x))), "(+[1, *[-1, (x)**(2)]])**(-1/2)");
  EXPECT_EQ(structure(d(abs_(x))), "*[x, (Abs(x))**(-1)]");
}

// Each name gets its own shared string, and the pairs keep the order of the list, which matters
// because the first pair for a name wins.
SubsPairs pairs(std::vector<std::pair<const char*, Ex>> list) {
  SubsPairs out;
  for (auto& [name, e] : list) out.push_back(SubsPair{std::make_shared<const std::string>(name), e.e});
  return out;
}

// Substitution is simultaneous, so swapping x and y gives y - x rather than collapsing to 0, and
// the results are canonicalized again, so 1/x at x = 0 becomes zoo.
TEST(ExprSubs, SimultaneousAndCanonical) {
  const std::vector<Case> cases = {
      {expr_subs((x - y).e, pairs({{"x", y}, {"y", x}})), "y - x"},
      {expr_subs((1 / x).e, pairs({{"x", 0}})), "zoo"},
      {expr_subs(sin(x).e, pairs({{"x", pi}})), "0"},
      {expr_subs((x + y).e, pairs({{"x", y}})), "2*y"},
      {expr_subs((x + y).e, pairs({{"x", 1}, {"y", 2}})), "3"},
      {expr_subs(pw(x, 2).e, pairs({{"x", sqrt(2)}})), "2"},
      {expr_subs(exp(x).e, pairs({{"x", log(y)}})), "y"},
      {expr_subs(x.e, pairs({{"x", y}, {"x", z}})), "y"},  // the first pair of a name wins
      {expr_subs(pi.e, pairs({{"x", y}})), "pi"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.value), c.want);
}

// Only products and positive integer powers of sums are multiplied out: exponent 65 is left alone
// while 64 is expanded, negative and fractional powers stay, function arguments are expanded, and
// the exponent of 2**((x + 1)**2) is not.
TEST(ExprExpand, ProductsAndPositiveIntegerPowersOfSums) {
  const std::vector<Case> cases = {
      {expr_expand(pw(x + 1, 2).e), "x**2 + 2*x + 1"},
      {expr_expand(((x + 1) * (x - 1)).e), "x**2 - 1"},
      {expr_expand(pw(x + 1, 65).e), "(x + 1)**65"},
      {expr_expand(pw(x + 1, -2).e), "(x + 1)**(-2)"},
      {expr_expand(pw(x + 1, q(1, 2)).e), "sqrt(x + 1)"},
      {expr_expand(sin(pw(x + 1, 2)).e), "sin(x**2 + 2*x + 1)"},
      {expr_expand(pw(2, pw(x + 1, 2)).e), "2**((x + 1)**2)"},
      {expr_expand((2 * x * (x + y)).e), "2*x*y + 2*x**2"},
      {expr_expand((pw(x + 1, 2) + pw(x - 1, 2)).e), "2*x**2 + 2"},
      {expr_expand(x.e), "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.value), c.want);
  // (x + 1)**64 multiplies out to 65 terms with the binomial coefficients.
  Ex big = expr_expand(pw(x + 1, 64).e);
  ASSERT_EQ(big.e.kind, SymExpr::Kind::Add);
  EXPECT_EQ(big.e.terms->size(), 65u);
  // At x = 1 each term is a binomial coefficient C(64, k), and their sum is 2**64, the shifted
  // mpz_class compared here.
  EXPECT_EQ(text(expr_subs(big.e, pairs({{"x", 1}}))), mpz_class(mpz_class(1) << 64).get_str());
}

}  // namespace
}  // namespace ov::sym
