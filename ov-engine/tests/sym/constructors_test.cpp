// The canonical constructors of sums, products and powers: what each builds, shown as the
// stored structure (+[...] sums, *[...] products, (b)**(p) powers) or the printed text.
#include <gtest/gtest.h>

#include "expr_builders.h"

namespace ov::sym {
namespace {

using namespace testing;

// One row: a label printed on mismatch, an expression built through the Ex operators and canonical
// constructors, and the expected structure text.
struct Case {
  const char* what;
  Ex value;
  const char* want;
};

// EXPECT per row, so every mismatch in a table is reported, not just the first.
void expect_structures(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(structure(c.value), c.want) << c.what;
}

TEST(ExprAdd, CollectsLikeTermsAndNumbers) {
  // Like terms merge by their non-numeric rest: 2*x*y and 3*y*x share x*y and give 5*x*y; a
  // coefficient reaching 1 drops, as x/2 + x/2 gives x, and one reaching 0 removes the term. The
  // stored-order row shows the number first, then symbols, products and powers.
  expect_structures({
      {"empty", expr_add({}), "0"},
      {"one", expr_add({(x * y).e}), "*[x, y]"},
      {"x + x", x + x, "*[2, x]"},
      {"x - x", x - x, "0"},
      {"x/2 + x/2", x / 2 + x / 2, "x"},
      {"1 + x + 2", 1 + x + 2, "+[3, x]"},
      {"1 - 1", Ex(1) - 1, "0"},
      {"numbers cancel", (x + 1) + (y - 1), "+[x, y]"},
      {"flattened then collected", (x + 1) + (x - 1), "*[2, x]"},
      {"shared rest", 2 * x * y + 3 * y * x, "*[5, x, y]"},
      {"pi + pi", pi + pi, "*[2, pi]"},
      {"E + exp(1)", E + exp(1), "*[2, E]"},
      {"stored order", 1 + pw(x, 2) + 2 * x + y, "+[1, y, *[2, x], (x)**(2)]"},
      {"zoo + 1", zoo + 1, "zoo"},
      {"zoo + zoo", zoo + zoo, "nan"},
      {"zoo - zoo", zoo - zoo, "nan"},
      {"nan + x", nan + x, "nan"},
  });
}

// scale_term multiplies a term by a rational: 0 gives 0, 1 returns the term, a number is
// multiplied out, a sum is scaled term by term, and a product takes the coefficient in front.
TEST(ExprAdd, ScaleTermDistributesOverSums) {
  EXPECT_EQ(structure(scale_term(0, x.e)), "0");
  EXPECT_EQ(structure(scale_term(3, SymExpr::number(1))), "3");
  EXPECT_EQ(structure(scale_term(1, x.e)), "x");
  EXPECT_EQ(structure(scale_term(2, (x + y).e)), "+[*[2, x], *[2, y]]");
  EXPECT_EQ(structure(scale_term(mpq_class(1, 2), (x * y).e)), "*[1/2, x, y]");
}

TEST(ExprMul, CombinesPowersOfOneBase) {
  // Factors of one base add exponents, so x*x gives x^2 and x/x gives 1; a number times a sum
  // distributes while a symbol times a sum stays a product; E counts as exp(1), so E*exp(x) gives
  // exp(1 + x). In the last row the two (x*y)^(1/2) factors combine to x*y, whose x and y then sit
  // beside the other x unmerged.
  expect_structures({
      {"empty", expr_mul({}), "1"},
      {"one sum stays", expr_mul({(x + y).e}), "+[x, y]"},
      {"2*3", Ex(2) * 3, "6"},
      {"2*x*3", 2 * x * 3, "*[6, x]"},
      {"1/2*2", q(1, 2) * 2, "1"},
      {"x*1", x * 1, "x"},
      {"0*x", 0 * x, "0"},
      {"0*zoo", 0 * zoo, "nan"},
      {"zoo*x", zoo * x, "zoo"},
      {"nan*0", nan * 0, "nan"},
      {"x*x", x * x, "(x)**(2)"},
      {"x/x", x * pw(x, -1), "1"},
      {"2*(x + y)", 2 * (x + y), "+[*[2, x], *[2, y]]"},
      {"-(x + y)", -(x + y), "+[*[-1, x], *[-1, y]]"},
      {"x*(x + y)", x * (x + y), "*[x, +[x, y]]"},
      {"sqrt(2)*sqrt(2)", sqrt(2) * sqrt(2), "2"},
      {"2*sqrt(2)", 2 * sqrt(2), "*[2, (2)**(1/2)]"},
      {"sqrt(2)*sqrt(3)", sqrt(2) * sqrt(3), "*[(2)**(1/2), (3)**(1/2)]"},
      {"exp(x)*exp(-x)", exp(x) * exp(-x), "1"},
      {"E*exp(x)", E * exp(x), "exp(+[1, x])"},
      {"pi*pi", pi * pi, "(pi)**(2)"},
      {"(2*x)*(3*y)", (2 * x) * (3 * y), "*[6, x, y]"},
      {"y*x**2", y * pw(x, 2), "*[y, (x)**(2)]"},
      {"x**zoo*x**zoo", pw(x, zoo) * pw(x, zoo), "nan"},
      {"combined product not merged again", expr_mul({pw(x * y, q(1, 2)).e, pw(x * y, q(1, 2)).e, x.e}), "*[x, x, y]"},
  });
}

TEST(ExprPow, SpecialBasesAndExponents) {
  // Zero exponents give 1 for every base but nan; 1 to any power is 1; zoo to a positive number
  // stays zoo, to a negative one gives 0, to a symbol nan; 0 to a negative power is zoo, to a
  // positive one 0, to a symbol stays unevaluated. E to an exponent becomes exp, with E**1 kept as
  // E.
  expect_structures({
      {"x**0", pw(x, 0), "1"},
      {"0**0", pw(0, 0), "1"},
      {"zoo**0", pw(zoo, 0), "1"},
      {"pi**0", pw(pi, 0), "1"},
      {"nan**0", pw(nan, 0), "nan"},
      {"x**1", pw(x, 1), "x"},
      {"1**x", pw(1, x), "1"},
      {"1**zoo", pw(1, zoo), "1"},
      {"E**x", pw(E, x), "exp(x)"},
      {"E**2", pw(E, 2), "exp(2)"},
      {"E**1", pw(E, 1), "E"},
      {"E**0", pw(E, 0), "1"},
      {"zoo**2", pw(zoo, 2), "zoo"},
      {"zoo**-1", pw(zoo, -1), "0"},
      {"zoo**x", pw(zoo, x), "nan"},
      {"0**-1", pw(0, -1), "zoo"},
      {"0**(-1/2)", pw(0, q(-1, 2)), "zoo"},
      {"0**(1/2)", pw(0, q(1, 2)), "0"},
      {"0**x", pw(0, x), "(0)**(x)"},
  });
}

TEST(ExprPow, ExactPowersAndRootsOfNumbers) {
  // Integer roots take out perfect powers: 12 = 2^2 * 3 gives 2*3^(1/2), 72 = 6^2 * 2 gives
  // 6*2^(1/2), and 2^(-1/2) becomes (1/2)*2^(1/2). A rational base is split into numerator and
  // denominator roots, and a negative base under a fractional exponent stays unevaluated.
  expect_structures({
      {"2**10", pw(2, 10), "1024"},
      {"(2/3)**-2", pw(q(2, 3), -2), "9/4"},
      {"(-2)**3", pw(-2, 3), "-8"},
      {"8**(1/3)", pw(8, q(1, 3)), "2"},
      {"8**(2/3)", pw(8, q(2, 3)), "4"},
      {"12**(1/2)", pw(12, q(1, 2)), "*[2, (3)**(1/2)]"},
      {"72**(1/2)", pw(72, q(1, 2)), "*[6, (2)**(1/2)]"},
      {"2**(3/2)", pw(2, q(3, 2)), "*[2, (2)**(1/2)]"},
      {"2**(-1/2)", pw(2, q(-1, 2)), "*[1/2, (2)**(1/2)]"},
      {"(1/4)**(1/2)", pw(q(1, 4), q(1, 2)), "1/2"},
      {"(1/2)**(1/2)", pw(q(1, 2), q(1, 2)), "(2)**(-1/2)"},
      {"(3/2)**(1/2)", pw(q(3, 2), q(1, 2)), "*[(3)**(1/2), (2)**(-1/2)]"},
      {"(-8)**(1/3)", pw(-8, q(1, 3)), "(-8)**(1/3)"},
      {"(-1)**(1/2)", pw(-1, q(1, 2)), "(-1)**(1/2)"},
      {"2**(1/2)", sqrt(2), "(2)**(1/2)"},
      {"(1/2)**(-3)", pw(q(1, 2), -3), "8"},
      // The sign of a negative base moves to the numerator of an inverted power.
      {"(-2/3)**(-3)", pw(q(-2, 3), -3), "-27/8"},
      {"(-2/3)**(-2)", pw(q(-2, 3), -2), "9/4"},
      {"(-3)**(-1)", pw(-3, -1), "-1/3"},
      {"(-6/35)**3", pw(q(-6, 35), 3), "-216/42875"},
  });
  // 100003 lies beyond the trial divisors, and 2 * 100003**2 is no perfect square.
  const mpz_class n = mpz_class(2) * 100003 * 100003;
  // n = 2 * 100003^2 = 20001200018, so the expected text is (20001200018)**(1/2), the whole
  // radicand kept rather than split into 100003 * 2^(1/2).
  EXPECT_EQ(structure(pw(SymExpr::number(mpq_class(n)), q(1, 2))), "(" + n.get_str() + ")**(1/2)");
  // A perfect power beyond the trial divisors is still found by the final root.
  const mpz_class square = mpz_class(100003) * 100003;
  // 100003^2 = 10000600009, and its exact square root 100003 must come out as a plain number.
  EXPECT_EQ(structure(pw(SymExpr::number(mpq_class(square)), q(1, 2))), "100003");
}

// perfect_power_split(x, q) returns s and t with x = s^q * t: 72 = 6^2 * 2, 96 = 2^5 * 3, and 1024
// = 2^10 has no 40th-power factor beyond 1, so t keeps all of it.
TEST(ExprPow, PerfectPowerSplit) {
  struct Split {
    long x;
    unsigned long q;
    long s, t;
  };
  for (const Split& c : std::vector<Split>{{72, 2, 6, 2},
                                           {8, 3, 2, 1},
                                           {1, 2, 1, 1},
                                           {7, 2, 1, 7},
                                           {96, 5, 2, 3},
                                           {1024, 40, 1, 1024},
                                           {1, 1000000, 1, 1}}) {
    // The last row checks that x = 1 with a q of a million still returns 1 and 1.
    auto [s, t] = perfect_power_split(mpz_class(c.x), c.q);
    EXPECT_EQ(s, c.s) << c.x << " " << c.q;
    EXPECT_EQ(t, c.t) << c.x << " " << c.q;
  }
}

TEST(ExprPow, PowersOfPowersProductsAndAbs) {
  // An even power under a square root comes out through Abs unless the halved exponent is even:
  // sqrt(x^2) gives Abs(x), sqrt(x^4) gives x^2, sqrt(x^6) gives Abs(x)^3. An odd power, a power
  // of pi and (x^2)^(1/3) stay nested, while a product raised to an integer distributes over its
  // factors, as (2x)^3 gives 8x^3.
  expect_structures({
      {"sqrt(x**2)", sqrt(pw(x, 2)), "Abs(x)"},
      {"sqrt(x**4)", sqrt(pw(x, 4)), "(x)**(2)"},
      {"sqrt(x**6)", sqrt(pw(x, 6)), "(Abs(x))**(3)"},
      {"sqrt(x**3)", sqrt(pw(x, 3)), "((x)**(3))**(1/2)"},
      {"sqrt(pi**2)", sqrt(pw(pi, 2)), "((pi)**(2))**(1/2)"},
      {"Abs(x)**2", pw(abs_(x), 2), "(x)**(2)"},
      {"Abs(x)**3", pw(abs_(x), 3), "(Abs(x))**(3)"},
      {"(x**2)**3", pw(pw(x, 2), 3), "(x)**(6)"},
      {"(x**2)**(1/3)", pw(pw(x, 2), q(1, 3)), "((x)**(2))**(1/3)"},
      {"(x**(1/2))**2", pw(sqrt(x), 2), "x"},
      {"exp(x)**2", pw(exp(x), 2), "exp(*[2, x])"},
      {"(x*y)**2", pw(x * y, 2), "*[(x)**(2), (y)**(2)]"},
      {"(2*x)**-1", pw(2 * x, -1), "*[1/2, (x)**(-1)]"},
      {"(2*x)**3", pw(2 * x, 3), "*[8, (x)**(3)]"},
      {"(x + 1)**2", pw(x + 1, 2), "(+[1, x])**(2)"},
      {"(x*y)**(1/2)", pw(x * y, q(1, 2)), "(*[x, y])**(1/2)"},
      {"x**y", pw(x, y), "(x)**(y)"},
      {"x**zoo", pw(x, zoo), "(x)**(zoo)"},
  });
}

}  // namespace
}  // namespace ov::sym
