// The methods of compiled patterns, matches, symbolic expressions and polynomials through
// call_method, and the refusal of methods on the kinds that have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/pympf/mpf.h"
#include "ov/pyre/regex.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

using sym::SymExpr;

// Renders a result as the value's repr, or as "!" followed by the formatted error kind, so each
// case's expected text says at once whether it expects a value or an error.
std::string outcome(const PyResult& r) { return r ? value_repr(*r) : "!" + fmt_err_kind(r.error()); }

// One call to check: the receiver, the method name, the positional arguments and the expected
// outcome text.
struct Case {
  PyValue receiver;
  const char* method;
  std::vector<PyValue> args;
  std::string want;
};

// Each case goes through call_method and is compared with EXPECT_EQ, so every case runs even after
// one fails; the message shows the receiver, the method and the arguments as a tuple repr.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(outcome(call_method(c.receiver, c.method, c.args)), c.want)
        << value_repr(c.receiver) << "." << c.method << " with " << value_repr(PyValue::new_tuple(c.args));
}

// A pattern that fails to compile records a non-fatal failure and becomes None, so the test goes
// on and the cases built on it fail against their own expected text.
PyValue pattern(const char* text) {
  PyResult p = pyre::re_compile(text);
  if (!p) ADD_FAILURE() << text << ": " << fmt_err_kind(p.error());
  return p ? *p : PyValue::none();
}

// The denominator defaults to 1, so num(2) is the integer 2 and num(1, 2) is one half.
SymExpr num(long n, long d = 1) { return SymExpr::number(mpq_class(n, d)); }
SymExpr sym_x() { return SymExpr::symbol("x"); }
SymExpr sym_y() { return SymExpr::symbol("y"); }
// A sum in canonical order, built directly: these tests must not depend on the operators.
SymExpr sum(std::vector<SymExpr> terms) {
  // A stable sort keeps terms that compare equal in the order they were given.
  std::stable_sort(terms.begin(), terms.end(),
                   [](const SymExpr& a, const SymExpr& b) { return sym::expr_cmp(a, b) == sym::ExprOrder::Less; });
  return SymExpr::add_direct(std::move(terms));
}
PyValue V(SymExpr e) { return sym::expr_into_value(std::move(e)); }

// coeffs[i] multiplies x^i, as the cases below show: poly({1, 2}) is 2*x + 1, its value at 3 is 7,
// and its monic form is x + 1/2. The empty third member leaves the rational coefficients in use.
PyValue poly(std::vector<mpq_class> coeffs) {
  return sym::poly_into_value(sym::Poly{std::move(coeffs), std::make_shared<const std::string>("x"), {}});
}

// A second argument to match or search is a start position: True counts as 1, so match finds 'b'
// at (1, 2) and search from 2 in "abcb" finds the 'b' at (3, 4). An int after the text of split
// limits the splits to one.
TEST(PatternMethods, ArgumentsAreCheckedThenMatched) {
  run_cases({
      {pattern("b"), "match", {S("ab"), B(true)}, "<re.Match object; span=(1, 2), match='b'>"},
      {pattern("b"), "match", {S("ab")}, "None"},
      {pattern("b"), "search", {S("abcb"), I(2)}, "<re.Match object; span=(3, 4), match='b'>"},
      {pattern("\\d"), "split", {S("a1b2c")}, "['a', 'b', 'c']"},
      {pattern("\\d"), "split", {S("a1b2c"), I(1)}, "['a', 'b2c']"},
      {pattern("(\\d)"), "sub", {S("<\\1>"), S("a1b2")}, "'a<1>b<2>'"},
      {pattern("b"), "fullmatch", {S("b")}, "!Unsupported('re.fullmatch')"},
      {pattern("b"), "match", {}, "!Type('match()')"},
      {pattern("b"), "match", {I(5)}, "!Type('a str is required')"},
      {pattern("b"), "search", {S("b"), F(1.0)}, "!Type('an integer is required')"},
      {pattern("b"), "split", {}, "!Type('split()')"},
      {pattern("b"), "sub", {S("x")}, "!Type('sub()')"},
      {pattern("b"), "sub", {S("x"), I(1)}, "!Type('a str is required')"},
  });
}

TEST(PatternMethods, MatchMethodsAreHandedOn) {
  PyResult m = call_method(pattern("a(b)?"), "match", std::vector<PyValue>{S("ab")});
  // ASSERT stops the test here, since the cases below dereference m.
  ASSERT_TRUE(m.has_value() && m->is(Tag::Match));
  run_cases({
      {*m, "group", {I(1)}, "'b'"},
      {*m, "span", {}, "(0, 2)"},
      {*m, "expand", {}, "!Unsupported('Match.expand')"},
  });
}

// A value counts when it occurs anywhere, the whole expression included. A str naming a symbol is
// not a symbol. With no arguments the answer is False. With several arguments one hit is enough: z
// is absent and 1 is not symbolic, but x is present.
TEST(ExprMethods, HasLooksThroughEveryPart) {
  const PyValue x_plus_y = V(sum({sym_x(), sym_y()}));
  const PyValue sin_x_squared = V(SymExpr::pow_direct(SymExpr::func_direct(sym::FuncKind::Sin, sym_x()), num(2)));
  run_cases({
      {x_plus_y, "has", {V(sym_y())}, "True"},
      {x_plus_y, "has", {V(sum({sym_x(), sym_y()}))}, "True"},
      {x_plus_y, "has", {S("x")}, "False"},
      {x_plus_y, "has", {}, "False"},
      {x_plus_y, "has", {V(SymExpr::symbol("z")), I(1), V(sym_x())}, "True"},
      {sin_x_squared, "has", {V(sym_x())}, "True"},
      {sin_x_squared, "has", {V(num(2))}, "True"},
      {sin_x_squared, "has", {I(2)}, "False"},  // only symbolic values can occur
      {V(num(3)), "has", {V(num(3))}, "True"},
  });
}

// Two shapes that are costly to walk: 20000 nested sin calls, and a product graph whose tree has
// 2^100 leaves. A walk that visited every leaf could not answer False for y on the second one.
TEST(ExprMethods, HasStaysCheapOnDeepAndSharedExpressions) {
  // Nested deeply (the expression's own destructor recurses, which bounds the depth here).
  SymExpr deep = sym_x();
  for (int i = 0; i < 20000; ++i) deep = SymExpr::func_direct(sym::FuncKind::Sin, std::move(deep));
  // Each level holds the one below twice, so the tree has 2^100 leaves but the graph 100 levels.
  SymExpr doubled = sym_x();
  for (int i = 0; i < 100; ++i) doubled = SymExpr::mul_direct({doubled, doubled});
  run_cases({
      {V(deep), "has", {V(sym_x())}, "True"},
      {V(deep), "has", {V(sym_y())}, "False"},
      {V(doubled), "has", {V(sym_y())}, "False"},
  });
}

// Two forms give the same result: a dict, or a variable and its value. A str key names a symbol. A
// float value becomes the exact 1/2. A symbol that does not occur, or an empty dict, leaves x as
// it is. A lone non-dict argument, a non-variable key and a list value are refused with Type
// errors.
TEST(ExprMethods, SubsTakesADictOrAPair) {
  const PyValue x = V(sym_x());
  const PyValue x_plus_1 = V(sum({sym_x(), num(1)}));
  run_cases({
      {x, "subs", {D({{x, I(2)}})}, "2"},
      {x, "subs", {x, I(2)}, "2"},
      {x, "subs", {S("x"), F(0.5)}, "1/2"},
      {x, "subs", {S("y"), I(2)}, "x"},
      {x, "subs", {D({})}, "x"},
      {x, "subs", {}, "!Type('.subs() missing an argument')"},
      {x, "subs", {I(2)}, "!Type('subs() arguments')"},
      {x, "subs", {I(2), I(3)}, "!Type('a variable is expected')"},
      {x, "subs", {D({{I(5), I(1)}})}, "!Type('a variable is expected')"},
      {x, "subs", {x, L({})}, "!Type('cannot use list as an expression')"},
  });
  // The same substitution in both forms must give the same outcome on x + 1.
  const std::vector<PyValue> by_dict = {D({{x, I(2)}})};
  const std::vector<PyValue> by_pair = {x, I(2)};
  EXPECT_EQ(outcome(call_method(x_plus_1, "subs", by_dict)), outcome(call_method(x_plus_1, "subs", by_pair)));
}

// diff of x gives 1 with respect to x and 0 with respect to another symbol; with 2 after the
// variable, x gives 0. evalf of a free symbol gives nan rather than an error. Method names it does
// not know are refused as Unsupported.
TEST(ExprMethods, DiffEvalfAndExpandGoToTheSymbolicOperations) {
  const PyValue x = V(sym_x());
  const PyValue half = V(num(1, 2));
  run_cases({
      {x, "diff", {x}, "1"},
      {x, "diff", {S("y")}, "0"},
      {x, "diff", {S("x"), I(2)}, "0"},
      {x, "diff", {}, "!Type('diff() needs a variable')"},
      {x, "diff", {I(5)}, "!Type('a variable is expected')"},
      {half, "evalf", {}, "0.5"},
      {half, "evalf", {I(50)}, "0.5"},  // a precision argument is not passed on
      {x, "evalf", {}, "nan"},
      {x, "expand", {}, "x"},
      {x, "simplify", {}, "!Unsupported('expression method .simplify')"},
      {x, "subs_all", {}, "!Unsupported('expression method .subs_all')"},
  });
}

// The zero polynomial has degree -inf and stays 0 under monic. monic divides by the leading
// coefficient: 2*x + 1 becomes x + 1/2. diff differentiates in x even when asked for y: 3*x^2 +
// 2*x + 1 gives 6*x + 2.
TEST(PolyMethods, DegreeMonicAndDiff) {
  run_cases({
      {poly({1, 2}), "degree", {}, "1"},
      {poly({5}), "degree", {}, "0"},
      {poly({}), "degree", {}, "-inf"},
      {poly({1, 2}), "monic", {}, "Poly(x + 1/2, x, domain='QQ')"},
      {poly({}), "monic", {}, "Poly(0, x, domain='QQ')"},
      {poly({1, 2, 3}), "diff", {S("y")}, "Poly(6*x + 2, x, domain='QQ')"},
      {poly({1, 2}), "roots", {}, "!Unsupported('polynomial method .roots')"},
  });
}

TEST(PolyMethods, EvalIsExactForRationalPointsAndBinary64ForFloats) {
  // 2^80 does not fit an int64, so eval takes it as a big int: 1 + 2*2^80 =
  // 2417851639229258349412353.
  const PyValue big = value_from_big_int(mpz_class(1) << 80);
  // A coefficient of 10*2^1100 lies past the largest double, so evaluating at 1.0 in binary64
  // gives inf rather than an error.
  const PyValue huge_coefficient = poly({1, mpq_class(mpz_class(10) * (mpz_class(1) << 1100))});
  // At exact points the sum stays exact: True counts as 1, so 1 + 2 = 3, and 1/4 gives 1 + 1/2 =
  // 3/2. At float points it is binary64, where 1 + 2*0.1 prints as 1.2.
  run_cases({
      {poly({1, 2}), "eval", {I(3)}, "7"},
      {poly({1, 2}), "eval", {B(true)}, "3"},
      {poly({1, 2}), "eval", {PyValue::new_fraction(mpq_class(1, 4))}, "3/2"},
      {poly({1, 2}), "eval", {V(num(-1, 2))}, "0"},
      {poly({1, 2}), "eval", {big}, "2417851639229258349412353"},
      {poly({1, 2}), "eval", {F(3.0)}, "7.0"},
      {poly({1, 2}), "eval", {F(0.1)}, "1.2"},
      {poly({}), "eval", {F(2.0)}, "0.0"},
      {huge_coefficient, "eval", {F(1.0)}, "inf"},
      {poly({1, 2}), "eval", {S("a")}, "!Type('a number is required')"},
      {poly({1, 2}), "eval", {V(sym_x())}, "!Type('Cannot convert expression to float')"},
      {poly({1, 2}), "eval", {}, "!Type('eval() needs a point')"},
  });
  // An exact point gives a symbolic number, not an int.
  PyResult seven = call_method(poly({1, 2}), "eval", std::vector<PyValue>{I(3)});
  ASSERT_TRUE(seven.has_value());
  // The repr "7" would also fit an int; the tag shows the result is symbolic.
  EXPECT_TRUE(seven->is(Tag::Sym));
}

// With no rational coefficients, the third member holds pi, 0 and 1 for x^0 to x^2, so the degree
// is 2. Every other method names the irrational coefficients in its refusal.
TEST(PolyMethods, IrrationalCoefficientsAnswerOnlyDegree) {
  sym::Poly p{{}, std::make_shared<const std::string>("x"), std::vector<SymExpr>{SymExpr::pi(), num(0), num(1)}};
  const PyValue irrational = sym::poly_into_value(std::move(p));
  run_cases({
      {irrational, "degree", {}, "2"},
      {irrational, "monic", {}, "!Unsupported('method .monic of a polynomial with irrational coefficients')"},
      {irrational, "eval", {I(1)}, "!Unsupported('method .eval of a polynomial with irrational coefficients')"},
      {irrational, "roots", {}, "!Unsupported('method .roots of a polynomial with irrational coefficients')"},
  });
}

// Each kind here has no methods, and its refusal names the method asked for, whatever the kind or
// the arguments.
TEST(CallMethod, KindsWithoutMethodsNameTheMethod) {
  run_cases({
      {F(1.5), "hex", {}, "!Unsupported('method .hex')"},
      {I(7), "bit_length", {}, "!Unsupported('method .bit_length')"},
      {B(true), "real", {}, "!Unsupported('method .real')"},
      {PyValue::none(), "get", {S("a")}, "!Unsupported('method .get')"},
      {PyValue::from_complex(1, 2), "conjugate", {}, "!Unsupported('method .conjugate')"},
      {PyValue::new_fraction(mpq_class(1, 3)), "limit_denominator", {}, "!Unsupported('method .limit_denominator')"},
      {value_from_big_int(mpz_class(1) << 70), "bit_length", {}, "!Unsupported('method .bit_length')"},
      {PyValue::new_function([](std::span<const PyValue>) -> PyResult { return PyValue::none(); }),
       "__call__",
       {},
       "!Unsupported('method .__call__')"},
      {pympf::new_mpf_value(pympf::mpf_from_text("1.5", 64)), "sqrt", {}, "!Unsupported('method .sqrt')"},
  });
}

}  // namespace
}  // namespace ov::py
