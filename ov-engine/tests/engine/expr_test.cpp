// The expression evaluators and their analyses over small trees written as definition JSON:
// complex arithmetic rules, the overflow-safe logarithm and magnitude, Lambert W, error bounds.
#include "ov/engine/expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ov/f64/f64.h"
#include "ov/json/json.h"

namespace ov::engine {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Parses JSON and builds an ExprNode. On failure it records a non-fatal failure and returns a NaN
// number node, so the test goes on. The forms used are "s" symbol, "n" number, "q" rational, "c"
// complex [re, im], "f" function with "a" arguments, and "+", "*", "^".
ExprNode node(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  auto r = read_expr_node(v ? *v : json::Value());
  EXPECT_TRUE(r.has_value()) << text;
  return r ? std::move(*r) : ExprNode{ExprNode::Num{std::nan("")}};
}

TEST(ExprEval, FollowsTheComplexRules) {
  const SymbolMap symbols = {{"x", 8.0}, {"m", -8.0}, {"inf", INF}, {"two", 2.0}};
  struct Case {
    std::string_view expr;
    double re, im;
  };
  // Results are compared with exact equality. A rational exponent gives an exact 2 for 8^(1/3).
  // Empty sums and products give 0 and 1. log(10^400) stays finite at 400·log(10) although 10^400
  // itself overflows. LambertW accepts an imaginary part of 1e-13 as real.
  const Case cases[] = {
      {R"({"^": [{"s": "x"}, {"q": [1, 3]}]})", 2.0, 0.0},  // cube root
      {R"({"^": [{"s": "x"}, {"q": [-1, 3]}]})", 0.5, 0.0},
      {R"({"*": [{"s": "inf"}, {"s": "two"}]})", INF, 0.0},  // no NaN imaginary part
      {R"({"*": []})", 1.0, 0.0},
      {R"({"+": []})", 0.0, 0.0},
      {R"({"f": "log", "a": [{"^": [{"n": 10}, {"n": 400}]}]})", 400 * f64::f64_log(10), 0.0},
      {R"({"f": "exp", "a": [{"n": 1000}]})", INF, 0.0},
      {R"({"f": "sinh", "a": [{"c": [0, 1]}]})", 0.0, 0.0},  // the imaginary part is not used
      {R"({"^": [{"n": 0}, {"n": -0.5}]})", INF, 0.0},
      {R"({"^": [{"n": 0}, {"n": 0}]})", 1.0, 0.0},
      {R"({"f": "Abs", "a": [{"c": [3e300, 4e300]}]})", 5e300, 0.0},     // no overflow in the modulus
      {R"({"f": "Abs", "a": [{"c": [3e-310, 4e-310]}]})", 5e-310, 0.0},  // nor underflow
      {R"({"f": "expm1", "a": [{"n": 1e-10}]})", f64::f64_expm1(1e-10), 0.0},
      {R"({"f": "LambertW", "a": [{"c": [1, 1e-13]}]})", 0.5671432904097838, 0.0},
  };
  for (const Case& c : cases) {
    EvalResult<CValue> v = eval_expr_node(node(c.expr), symbols);
    ASSERT_TRUE(v.has_value()) << c.expr << ": " << v.error();
    EXPECT_EQ(v->re, c.re) << c.expr;
    EXPECT_EQ(v->im, c.im) << c.expr;
  }
  // A negative base of a cube root takes the principal complex root.
  EvalResult<CValue> root = eval_expr_node(node(R"({"^": [{"s": "m"}, {"q": [1, 3]}]})"), symbols);
  ASSERT_TRUE(root.has_value());
  EXPECT_NEAR(root->re, 1.0, 1e-12);
  EXPECT_NEAR(root->im, std::sqrt(3.0), 1e-12);
  // The same exponent written as a number also goes through the complex power.
  EvalResult<CValue> num = eval_expr_node(node(R"({"^": [{"s": "m"}, {"n": 0.3333333333333333}]})"), symbols);
  ASSERT_TRUE(num.has_value());
  EXPECT_GT(num->im, 1.7);
  // 0 raised to i yields a NaN real part rather than an error.
  EvalResult<CValue> nan_power = eval_expr_node(node(R"({"^": [{"n": 0}, {"c": [0, 1]}]})"), symbols);
  ASSERT_TRUE(nan_power.has_value());
  EXPECT_TRUE(std::isnan(nan_power->re));
}

// Each failing tree must give the same message from both evaluators, no log10_abs, and an
// unreliable verdict. The atan case fails at imaginary part 1e-300, while LambertW fails at 1e-3,
// and the LambertW case above accepted 1e-13.
TEST(ExprEval, FailsWithTheNamedReasons) {
  const SymbolMap symbols = {{"x", 1.0}};
  struct Case {
    std::string_view expr;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"+": [{"s": "x"}, {"s": "y"}]})", "no value for y"},
      {R"({"f": "atan", "a": [{"c": [1, 1e-300]}]})", "complex atan"},
      {R"({"f": "LambertW", "a": [{"c": [1, 1e-3]}]})", "LambertW of a complex number"},
      {R"({"f": "LambertW", "a": [{"n": -0.5}]})", "LambertW below -1/e has no real value"},
      {R"({"f": "LambertW", "a": [{"n": 0}, {"n": -1}]})",
       "the lower branch of LambertW is real only for -1/e <= x < 0"},
      {R"({"f": "sin", "a": []})", "a function call without an argument"},
  };
  for (const Case& c : cases) {
    const ExprNode n = node(c.expr);
    EvalResult<CValue> v = eval_expr_node(n, symbols);
    ASSERT_FALSE(v.has_value()) << c.expr;
    EXPECT_EQ(v.error(), c.message);
    EvalResult<BValue> b = eval_expr_bound(n, symbols);
    ASSERT_FALSE(b.has_value()) << c.expr;
    EXPECT_EQ(b.error(), c.message);
    EXPECT_FALSE(log10_abs(symbols, n).has_value());
    EXPECT_FALSE(is_reliable(symbols, n));
  }
}

TEST(LambertW, BranchesAndTheBranchPoint) {
  // The first argument true selects the lower branch; -0.1 gives -3.577… At -1/e the upper branch
  // is exactly -1.
  EXPECT_EQ(*lambert_w(false, -0.36787944117144233), -1.0);
  EXPECT_NEAR(*lambert_w(true, -0.1), -3.577152063957297, 1e-12);
  EXPECT_NEAR(*lambert_w(false, 1.0), 0.5671432904097838, 1e-15);
  // The logarithmic start converges far out.
  double w = *lambert_w(false, 1e300);
  // Checks w·e^w = 1e300 to a relative 1e-12, with both sides scaled by e^-690.
  EXPECT_NEAR(w * std::exp(w - 690.0), 1e300 / std::exp(690.0), 1e300 / std::exp(690.0) * 1e-12);
  EXPECT_EQ(*lambert_w(false, INF), INF);
  EXPECT_EQ(lambert_w(false, std::nan("")).error(), "LambertW of NaN");
}

TEST(ExprAnalyses, MagnitudeAndSignBeyondTheRange) {
  const SymbolMap none;
  // exp(1000) overflows, but its magnitude is 1000 / ln 10 = 434.294…
  EXPECT_NEAR(*log10_magnitude(node(R"({"f": "exp", "a": [{"n": 1000}]})"), none), 434.29448190325176, 1e-9);
  const ExprNode dominant = node(R"({"+": [{"f": "exp", "a": [{"n": 2000}]}, {"n": 1}]})");
  EXPECT_DOUBLE_EQ(*log10_magnitude(dominant, none), 2000 / 2.302585092994046);
  EXPECT_TRUE(magnitude_reliable(dominant, none));
  // Two exponentials only 10 apart in exponent give no magnitude. The dominant sum just above,
  // exp(2000) + 1, gives 2000 / ln 10.
  EXPECT_FALSE(
      log10_magnitude(node(R"({"+": [{"f": "exp", "a": [{"n": 2000}]}, {"f": "exp", "a": [{"n": 1990}]}]})"), none)
          .has_value());
  EXPECT_DOUBLE_EQ(*log10_magnitude(node(R"({"^": [{"n": 10}, {"n": 400}]})"), none), 400.0);

  struct SignCase {
    std::string_view expr;
    std::optional<double> sign;
  };
  // Odd and even integer powers of -2 give -1 and +1. A fractional power and zero give no sign.
  // Overflowing terms still give a sign through product and sum.
  const SignCase signs[] = {
      {R"({"^": [{"n": -2}, {"n": 3}]})", -1.0},
      {R"({"^": [{"n": -2}, {"n": 2}]})", 1.0},
      {R"({"^": [{"n": -2}, {"n": 0.5}]})", std::nullopt},
      {R"({"*": [{"n": -1}, {"f": "exp", "a": [{"n": 2000}]}]})", -1.0},
      {R"({"+": [{"n": -1}, {"f": "exp", "a": [{"n": 2000}]}]})", 1.0},
      {R"({"n": 0})", std::nullopt},
  };
  for (const SignCase& c : signs) EXPECT_EQ(sign_of(node(c.expr), none), c.sign) << c.expr;

  // log1p is found nested inside a power within a product.
  EXPECT_TRUE(contains_log1p(node(R"({"*": [{"n": 2}, {"^": [{"f": "log1p", "a": [{"n": 1}]}, {"n": 2}]}]})")));
  EXPECT_FALSE(contains_log1p(node(R"({"f": "log", "a": [{"n": 2}]})")));
}

TEST(ExprBound, BoundsGrowWithCancellation) {
  // a − b with a = 1 + 1e-12 cancels nearly all digits: the bound exceeds 1e-5 of the result.
  const SymbolMap symbols = {{"a", 1.0 + 1e-12}, {"b", 1.0}};
  const ExprNode diff = node(R"({"+": [{"s": "a"}, {"*": [{"n": -1}, {"s": "b"}]}]})");
  EvalResult<BValue> d = eval_expr_bound(diff, symbols);
  ASSERT_TRUE(d.has_value());
  EXPECT_GT(d->err / std::fabs(d->re), 1e-5);  // few certain digits left
  EXPECT_TRUE(is_reliable(symbols, diff));     // but still well within half the value
  const SymbolMap equal = {{"a", 1.0}, {"b", 1.0}};
  EXPECT_FALSE(is_reliable(equal, diff));  // zero with a nonzero bound
  // The residual sum binds the asked name in its own copy of the map.
  std::vector<ExprNode> terms;
  terms.push_back(node(R"({"s": "a"})"));
  terms.push_back(node(R"({"s": "z"})"));
  auto sum = eval_residual_sum(terms, equal, "z", 2.0);
  ASSERT_TRUE(sum.has_value());
  EXPECT_EQ(sum->first, 3.0);
  EXPECT_FALSE(equal.contains("z"));
  std::vector<ExprNode> complex_term;
  complex_term.push_back(node(R"({"c": [0, 1]})"));
  EXPECT_FALSE(eval_residual_sum(complex_term, equal, "z", 0.0).has_value());
}

}  // namespace
}  // namespace ov::engine
