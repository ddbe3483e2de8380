// Function applications with their exact values and sign rules, and the printed text of
// canonical values.
#include <gtest/gtest.h>

#include "expr_builders.h"

namespace ov::sym {
namespace {

using namespace testing;

struct Case {
  Ex value;
  const char* want;
};

void expect_texts(const std::vector<Case>& cases) {
  // On a mismatch the stored structure is streamed as well, so a failure shows both the printer's
  // reordered text and the order of terms actually held.
  for (const Case& c : cases) EXPECT_EQ(text(c.value), c.want) << structure(c.value);
}

// These functions are not in expr_builders.h; like sin and cos there, each goes through f and so
// expr_func, and therefore gets the same evaluation rules.
Ex sec(Ex a) { return f(FuncKind::Sec, std::move(a)); }
Ex csc(Ex a) { return f(FuncKind::Csc, std::move(a)); }
Ex cot(Ex a) { return f(FuncKind::Cot, std::move(a)); }
Ex asin(Ex a) { return f(FuncKind::Asin, std::move(a)); }
Ex acos(Ex a) { return f(FuncKind::Acos, std::move(a)); }
Ex atan(Ex a) { return f(FuncKind::Atan, std::move(a)); }
Ex sinh(Ex a) { return f(FuncKind::Sinh, std::move(a)); }
Ex cosh(Ex a) { return f(FuncKind::Cosh, std::move(a)); }
Ex tanh(Ex a) { return f(FuncKind::Tanh, std::move(a)); }

// Exact values appear only at the angles the table lists, and pi/12 or a plain number stays
// unevaluated with just its sign pulled out; as a check on the large angle, 101/3 less 32 is 5/3,
// and sin(5*pi/3) is -sqrt(3)/2.
TEST(ExprFunc, TrigonometryAtRationalMultiplesOfPi) {
  expect_texts({
      {sin(0), "0"},
      {cos(0), "1"},
      {tan(0), "0"},
      {sec(0), "1"},
      {csc(0), "zoo"},
      {cot(0), "zoo"},
      {sin(pi / 6), "1/2"},
      {sin(5 * pi / 6), "1/2"},
      {sin(7 * pi / 6), "-1/2"},
      {sin(-pi / 6), "-1/2"},
      {cos(pi / 3), "1/2"},
      {cos(pi), "-1"},
      {sin(pi), "0"},
      {sin(pi / 4), "sqrt(2)/2"},
      {tan(pi / 4), "1"},
      {tan(pi / 3), "sqrt(3)"},
      {tan(pi / 2), "zoo"},
      {cot(pi / 2), "0"},
      {cos(5 * pi / 4), "-sqrt(2)/2"},
      {sec(pi / 3), "2"},
      {csc(pi / 4), "sqrt(2)"},
      {sin(101 * pi / 3), "-sqrt(3)/2"},
      {sin(pi / 12), "sin(pi/12)"},
      {sin(-pi / 12), "-sin(pi/12)"},
      {sin(2), "sin(2)"},
      {sin(-2), "-sin(2)"},
  });
  // The exact value is stored as the product of 1/2 and 2**(1/2), not as a quotient; the division
  // in the printed sqrt(2)/2 comes from the printer.
  EXPECT_EQ(structure(sin(pi / 4)), "*[1/2, (2)**(1/2)]");
  EXPECT_EQ(structure(tan(pi / 3)), "(3)**(1/2)");
}

// Odd functions pull a leading minus out of the argument and even ones drop it, while acos does
// neither; 1 - x counts as negative because it prints as -x + 1, so sin(1 - x) becomes -sin(x -
// 1).
TEST(ExprFunc, SignRulesOfOddAndEvenFunctions) {
  expect_texts({
      {sin(-x), "-sin(x)"},
      {cos(-x), "cos(x)"},
      {tan(-x), "-tan(x)"},
      {sec(-x), "sec(x)"},
      {sin(1 - x), "-sin(x - 1)"},
      {sinh(-x), "-sinh(x)"},
      {cosh(-x), "cosh(x)"},
      {asin(-x), "-asin(x)"},
      {asin(q(-1, 2)), "-asin(1/2)"},
      {acos(-x), "acos(-x)"},
      {acos(q(-1, 2)), "acos(-1/2)"},
  });
  // Both a and -a look negative: only the greater of the two gives up its sign.
  const Ex a = -s("a") * s("b") + s("c") * s("d");
  // The test asks expr_cmp which of the pair is greater instead of fixing it, so it holds
  // whichever way the canonical order ranks a and -a.
  const Ex minus_a = -a;
  ASSERT_TRUE(looks_negative(a.e) && looks_negative(minus_a.e));
  const bool a_greater = expr_cmp(a.e, minus_a.e) == ExprOrder::Greater;
  const Ex& smaller = a_greater ? minus_a : a;
  const Ex& greater = a_greater ? a : minus_a;
  // The smaller of the two keeps its sign inside the function.
  EXPECT_EQ(structure(sin(smaller)), "sin(" + structure(smaller) + ")");
  // Compared by structure, not text, so the stored order of the terms of the negated sum must
  // match too.
  EXPECT_EQ(structure(sin(greater)), structure(-sin(smaller)));
}

// zoo and nan pass through some functions and not others (sin(zoo) is nan but log(zoo) and
// Abs(zoo) stay zoo); Abs is dropped only where the argument cannot be negative, as with x**2, and
// log(-1) stays unevaluated.
TEST(ExprFunc, InverseHyperbolicExpLogAndAbsValues) {
  expect_texts({
      {asin(1), "pi/2"},
      {asin(-1), "-pi/2"},
      {asin(0), "0"},
      {acos(0), "pi/2"},
      {acos(1), "0"},
      {acos(-1), "pi"},
      {atan(1), "pi/4"},
      {atan(-1), "-pi/4"},
      {atan(0), "0"},
      {sinh(0), "0"},
      {tanh(0), "0"},
      {cosh(0), "1"},
      {exp(0), "1"},
      {exp(1), "E"},
      {exp(log(x)), "x"},
      {exp(-x), "exp(-x)"},
      {log(1), "0"},
      {log(0), "zoo"},
      {log(E), "1"},
      {log(exp(x)), "x"},
      {log(-1), "log(-1)"},
      {abs_(-3), "3"},
      {abs_(q(-2, 3)), "2/3"},
      {abs_(-x), "Abs(x)"},
      {abs_(pw(x, 2)), "x**2"},
      {abs_(abs_(x)), "Abs(x)"},
      {abs_(pw(x, 3)), "Abs(x**3)"},
      {abs_(2 * x), "Abs(2*x)"},
      {sin(zoo), "nan"},
      {exp(zoo), "nan"},
      {log(zoo), "zoo"},
      {abs_(zoo), "zoo"},
      {cos(nan), "nan"},
      {log(nan), "nan"},
  });
}

TEST(ExprPrint, CanonicalValuesThroughTheConstructors) {
  // Factors with negative exponents print as a denominator and exponent 1/2 prints as sqrt; for
  // example 2**(-1/2) becomes sqrt(2)/2, and a sum or product used as a base or exponent gets
  // parentheses.
  expect_texts({
      {3, "3"},
      {-3, "-3"},
      {q(3, 2), "3/2"},
      {q(-1, 2), "-1/2"},
      {x - 1, "x - 1"},
      {1 - x, "-x + 1"},
      {pw(x, 2) + 2 * x + 1, "x**2 + 2*x + 1"},
      {pw(x, 2) - x, "x**2 - x"},
      {-x - y, "-x - y"},
      {y - x, "y - x"},
      {x * y - 2, "x*y - 2"},
      {pi + 1, "pi + 1"},
      {sin(x) + 1, "sin(x) + 1"},
      {x + 1 / x, "x + 1/x"},
      {1 + 1 / x, "1 + 1/x"},
      {2 * x / 3, "2*x/3"},
      {-x / 2, "-x/2"},
      {x / (2 * y), "x/(2*y)"},
      {x / pw(y, 2), "x/y**2"},
      {x / (y + 1), "x/(y + 1)"},
      {2 / x, "2/x"},
      {-1 / x, "-1/x"},
      {1 / (x * y), "1/(x*y)"},
      {3 / sqrt(x), "3/sqrt(x)"},
      {pw(2, q(-1, 2)), "sqrt(2)/2"},
      {pi / 4, "pi/4"},
      {-pi / 4, "-pi/4"},
      {2 * pi, "2*pi"},
      {y * pw(x, 2), "y*x**2"},
      {2 * x * (x + 1), "2*x*(x + 1)"},
      {pw(q(3, 2), q(1, 2)), "sqrt(3)/sqrt(2)"},
      {pw(2 * x, -1), "1/(2*x)"},
      {pw(x, 2), "x**2"},
      {pw(x, -2), "x**(-2)"},
      {pw(x, q(1, 3)), "x**(1/3)"},
      {pw(x, -1), "1/x"},
      {pw(x + 1, -1), "1/(x + 1)"},
      {sqrt(x), "sqrt(x)"},
      {sqrt(x + 1), "sqrt(x + 1)"},
      {pw(x, q(-1, 2)), "1/sqrt(x)"},
      {pw(-8, q(1, 3)), "(-8)**(1/3)"},
      {pw(-1, q(1, 2)), "sqrt(-1)"},
      {pw(q(1, 2), x), "(1/2)**x"},
      {pw(2, x), "2**x"},
      {pw(x + 1, 2), "(x + 1)**2"},
      {pw(x * y, q(1, 3)), "(x*y)**(1/3)"},
      {pw(x, y), "x**y"},
      {pw(x, y + 1), "x**(y + 1)"},
      {pw(x, 2 * y), "x**(2*y)"},
      {pw(x, sin(y)), "x**(sin(y))"},
      {pw(sin(x), 2), "sin(x)**2"},
      {pw(abs_(x), 3), "Abs(x)**3"},
      {exp(2 * x), "exp(2*x)"},
      {pw(E, 2), "exp(2)"},
      {exp(1), "E"},
      {0 * zoo, "nan"},
      {Ex(1) / 0, "zoo"},
      // A denominator is the power to the negated exponent, so its own rules apply.
      {y * pw(pw(x, 2), q(-1, 2)), "y/Abs(x)"},
      {x * pw(y, q(-2, 3)), "x/y**(2/3)"},
  });
}

}  // namespace
}  // namespace ov::sym
