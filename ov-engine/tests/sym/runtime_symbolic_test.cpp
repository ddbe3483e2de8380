// Symbolic values in the runtime: the operators on expressions and polynomials, the function
// Poly and the other functions reached by name, and the polynomial methods.
#include <gtest/gtest.h>

#include <cmath>

#include "../test_values.h"
#include "expr_builders.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/py/text.h"

namespace ov::sym {
namespace {

using namespace ov::test_values;

using py::PyValue;
using namespace testing;

// Wraps a C string as a runtime str value.
PyValue Str(const char* s) { return PyValue::new_str(s); }
// Boxes an expression into a runtime value, which is how every symbolic operand enters the calls
// under test.
PyValue V(Ex e) { return expr_into_value(std::move(e.e)); }
PyValue X() { return V(x); }

// Renders success as its repr and failure as "!" plus the formatted error kind, so each table row
// compares both outcomes as one string.
std::string outcome(const py::PyResult& r) { return r ? py::value_repr(*r) : "!" + py::fmt_err_kind(r.error()); }
// "not mine" means sym_binop declined the operands; otherwise the handed-off result is rendered
// like any other.
std::string outcome(py::HandOff<PyValue> h) {
  if (!h.is_mine()) return "not mine";
  return outcome(std::move(h).take());
}
// Looks functions up by name through sym_call; the lookup is case-sensitive, so "abs" is refused
// while "Abs" works.
py::PyResult call(std::string_view name, std::vector<PyValue> args) { return sym_call(name, args); }
// On failure this records a test failure and returns None, so the calling test goes on and reports
// its other checks.
PyValue poly_of(Ex e, const char* gen = "x") {
  py::PyResult p = call("Poly", {V(std::move(e)), Str(gen)});
  if (!p) ADD_FAILURE() << py::fmt_err_kind(p.error());
  return p ? *p : PyValue::none();
}
// Gives the type-tag name of a success, or "error", to check which kind of value an operation
// returns.
std::string tag_of(const py::PyResult& r) { return r ? std::string(py::tag_type_name(r->tag())) : "error"; }

// what labels the row in the failure message, got is the rendered outcome and want the text it
// must equal.
struct Case {
  const char* what;
  std::string got;
  const char* want;
};
void expect_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Poly takes degrees up to 512 and refuses 513 with PolynomialError, refuses sin and sqrt, and
// gives coefficients over QQ; a Poly passed back in with the same generator comes out unchanged.
TEST(PolyFunction, CoefficientsOverAGenerator) {
  const PyValue p = poly_of(pw(x, 2) + 2 * x + 1);
  expect_all({
      {"square", py::value_repr(p), "Poly(x**2 + 2*x + 1, x, domain='QQ')"},
      {"zero", py::value_repr(poly_of(0)), "Poly(0, x, domain='QQ')"},
      {"power of a sum", py::value_repr(poly_of(pw(x + 1, 2))), "Poly(x**2 + 2*x + 1, x, domain='QQ')"},
      {"constant", py::value_repr(poly_of(5)), "Poly(5, x, domain='QQ')"},
      {"rational", py::value_repr(poly_of(x / 2 + q(1, 3))), "Poly(x/2 + 1/3, x, domain='QQ')"},
      {"other symbol", py::value_repr(poly_of(x * y)), "Poly(x*y, x, domain='QQ')"},
      {"x**513", outcome(call("Poly", {V(pw(x, 513)), Str("x")})), "!Other('PolynomialError')"},
      {"sin", outcome(call("Poly", {V(sin(x)), Str("x")})), "!Other('PolynomialError')"},
      {"root", outcome(call("Poly", {V(sqrt(x)), Str("x")})), "!Other('PolynomialError')"},
      {"no argument", outcome(call("Poly", {})), "!Type('sympy.Poly() missing an argument')"},
      {"no generator", outcome(call("Poly", {X()})), "!Unsupported('Poly without a generator')"},
      {"bad generator", outcome(call("Poly", {X(), I(1)})), "!Type('a variable is expected')"},
      {"bad value", outcome(call("Poly", {Str("x"), Str("x")})), "!Type('cannot use str as an expression')"},
      {"same generator", outcome(call("Poly", {p, X()})), "Poly(x**2 + 2*x + 1, x, domain='QQ')"},
      {"monic", outcome(py::call_method(poly_of(x / 2 + q(1, 3)), "monic", {})), "Poly(x + 2/3, x, domain='QQ')"},
  });
  // Coefficients are stored lowest degree first; (x + 1)**2 happens to read the same either way.
  EXPECT_EQ(p.box_as<PolyBox>().poly.coeffs, (std::vector<mpq_class>{1, 2, 1}));
  // Degree 512 is accepted and needs 513 coefficients, one per power from 0 to 512.
  EXPECT_EQ(poly_of(pw(x, 512)).box_as<PolyBox>().poly.coeffs.size(), 513u);
  // A coefficient that is not rational, such as y in x*y, moves the whole list into non_rational
  // and leaves coeffs empty.
  const PyValue xy_value = poly_of(x * y);
  const Poly& xy = xy_value.box_as<PolyBox>().poly;
  ASSERT_TRUE(xy.non_rational.has_value());
  EXPECT_TRUE(xy.coeffs.empty());
  EXPECT_EQ(xy.non_rational->size(), 2u);
  // The list has two entries, and the last one, the coefficient of x, is y.
  EXPECT_EQ(text(xy.non_rational->back()), "y");
  // A polynomial in x asked for the generator y is the polynomial in y of its expression.
  py::PyResult in_y = call("Poly", {poly_of(x + 1), Str("y")});
  ASSERT_TRUE(in_y.has_value());
  ASSERT_TRUE(in_y->box_as<PolyBox>().poly.non_rational.has_value());
  EXPECT_EQ(text(in_y->box_as<PolyBox>().poly.non_rational->front()), "x + 1");
}

// Exact arithmetic on rational coefficient lists, with results trimmed so that zero is the empty
// list.
TEST(PolyArithmetic, ExactOnCoefficients) {
  const SymName g = std::make_shared<const std::string>("x");
  const Poly a = poly_make({1, 2}, g);
  const std::vector<mpq_class> minus_a = {-1, -2};
  // The second operand is a bare coefficient vector; a plus minus a cancels to all zeros, which
  // are trimmed away.
  EXPECT_TRUE(poly_add(a, minus_a).coeffs.empty());
  EXPECT_TRUE(poly_mul(a, {}).coeffs.empty());
  // The zero polynomial to the power 0 is taken as 1.
  EXPECT_EQ(poly_pow(poly_make({}, g), 0).coeffs, (std::vector<mpq_class>{1}));
  // Lowest degree first, (1 + 2x)**3 is 1 + 6x + 12x**2 + 8x**3.
  EXPECT_EQ(poly_pow(a, 3).coeffs, (std::vector<mpq_class>{1, 6, 12, 8}));
  // Zeros at the high-degree end are dropped, so 1 + 0x + 0x**2 is the constant 1.
  EXPECT_EQ(poly_make({1, 0, 0}, g).coeffs, (std::vector<mpq_class>{1}));
}

// The result stays a Poly while it is a polynomial in the same generator, with 2.0 and True taken
// as integer exponents; division, negative or fractional powers, exponents above 512 and other
// symbols give an expression instead, as does a Poly in y times one in x.
TEST(SymBinop, PolynomialsStayPolynomialsWhileTheyCan) {
  const PyValue p = poly_of(pw(x, 2) + 1);
  const PyValue px = poly_of(x);
  expect_all({
      {"p + 1", outcome(sym_binop(p, I(1), py::BinOp::Add)), "Poly(x**2 + 2, x, domain='QQ')"},
      {"p - p", outcome(sym_binop(p, p, py::BinOp::Sub)), "Poly(0, x, domain='QQ')"},
      {"p * x", outcome(sym_binop(p, px, py::BinOp::Mul)), "Poly(x**3 + x, x, domain='QQ')"},
      {"1 - x", outcome(sym_binop(I(1), px, py::BinOp::Sub)), "Poly(-x + 1, x, domain='QQ')"},
      {"x**3", outcome(sym_binop(px, I(3), py::BinOp::Pow)), "Poly(x**3, x, domain='QQ')"},
      {"x**2.0", outcome(sym_binop(px, F(2.0), py::BinOp::Pow)), "Poly(x**2, x, domain='QQ')"},
      {"x**True", outcome(sym_binop(px, PyValue::from_bool(true), py::BinOp::Pow)), "Poly(x, x, domain='QQ')"},
      {"x**513", outcome(sym_binop(px, I(513), py::BinOp::Pow)), "x**513"},
      {"x**-1", outcome(sym_binop(px, I(-1), py::BinOp::Pow)), "1/x"},
      {"x**(1/2)", outcome(sym_binop(px, V(q(1, 2)), py::BinOp::Pow)), "sqrt(x)"},
      {"x / 2", outcome(sym_binop(px, I(2), py::BinOp::Div)), "x/2"},
      {"x + y", outcome(sym_binop(px, V(y), py::BinOp::Add)), "x + y"},
      {"x + sin(x)", outcome(sym_binop(px, V(sin(x)), py::BinOp::Add)), "x + sin(x)"},
      {"x + str", outcome(sym_binop(px, Str("a"), py::BinOp::Add)), "!Type('cannot use str as an expression')"},
      {"poly in y + poly in x", outcome(sym_binop(poly_of(y, "y"), px, py::BinOp::Mul)), "x*y"},
  });
  // Runtime addition reaches the symbolic path and keeps the Poly tag, while true division leaves
  // the Poly kind.
  EXPECT_EQ(tag_of(py::py_add(p, I(1))), "Poly");
  EXPECT_EQ(tag_of(py::py_truediv(px, I(2))), "Expr");
}

TEST(SymBinop, ExpressionsWithNumbers) {
  // The exact rational the double 0.1 holds: floats enter as their binary value, not as 1/10.
  const mpq_class tenth = mpq_class(mpz_class(3602879701896397), mpz_class(1) << 55);
  // 0.5 is exact in binary, so it prints as 1/2; beside an expression operand, str, list, None,
  // complex and float nan are all refused as unsupported operands, while division by 0, even of 0,
  // gives zoo rather than an error.
  expect_all({
      {"x + 0.1", outcome(sym_binop(X(), F(0.1), py::BinOp::Add)), ("x + " + tenth.get_str()).c_str()},
      {"x + 0.5", outcome(py::py_add(X(), F(0.5))), "x + 1/2"},
      {"x + str", outcome(sym_binop(X(), Str("a"), py::BinOp::Add)), "!Type('unsupported operand for +')"},
      {"x * list", outcome(sym_binop(X(), PyValue::new_list({}), py::BinOp::Mul)),
       "!Type('unsupported operand for *')"},
      {"None - x", outcome(sym_binop(PyValue::none(), X(), py::BinOp::Sub)), "!Type('unsupported operand for -')"},
      {"x + complex", outcome(sym_binop(X(), PyValue::from_complex(1, 1), py::BinOp::Add)),
       "!Type('unsupported operand for +')"},
      {"x + nan", outcome(sym_binop(X(), F(NAN), py::BinOp::Add)), "!Type('unsupported operand for +')"},
      {"x / 0", outcome(py::py_truediv(X(), I(0))), "zoo"},
      {"0 / 0", outcome(py::py_truediv(V(0), I(0))), "zoo"},
      {"2 ** x", outcome(py::py_pow(I(2), X())), "2**x"},
      {"x - x", outcome(py::py_sub(X(), X())), "0"},
      {"-x", outcome(py::py_neg(V(x + 1))), "-x - 1"},
      {"Fraction * x", outcome(py::py_mul(PyValue::new_fraction(mpq_class(1, 3)), X())), "x/3"},
      {"neither symbolic", outcome(sym_binop(I(1), I(2), py::BinOp::Add)), "not mine"},
  });
}

// sign answers only when the sign is decided: 1 - pi/2 is about 1 - 1.5708, so it is -1, while
// sign(x) is unsupported; N gives nan for free symbols, (nan+nanj) for sqrt(-1) and inf when
// 10**400 overflows a double; prod of an empty list is 1, and it keeps a Poly.
TEST(SymCall, FunctionsByName) {
  expect_all({
      {"sin(pi/6)", outcome(call("sin", {V(pi / 6)})), "1/2"},
      {"log", outcome(call("log", {I(1)})), "0"},
      {"Abs", outcome(call("Abs", {I(-3)})), "3"},
      {"sqrt(8)", outcome(call("sqrt", {I(8)})), "2*sqrt(2)"},
      {"sqrt poly", outcome(call("sqrt", {poly_of(x)})), "sqrt(x)"},
      {"exp no argument", outcome(call("exp", {})), "!Type('sympy.exp() missing an argument')"},
      {"cos str", outcome(call("cos", {Str("x")})), "!Type('cannot use str as an expression')"},
      {"unknown", outcome(call("simplify", {X()})), "!Unsupported('sympy.simplify')"},
      {"case matters", outcome(call("abs", {X()})), "!Unsupported('sympy.abs')"},
      {"sign -3", outcome(call("sign", {I(-3)})), "-1"},
      {"sign 0", outcome(call("sign", {V(0)})), "0"},
      {"sign pi", outcome(call("sign", {V(pi)})), "1"},
      {"sign -pi/2 + 1", outcome(call("sign", {V(1 - pi / 2)})), "-1"},
      {"sign x", outcome(call("sign", {X()})), "!Unsupported('sign')"},
      {"sign str", outcome(call("sign", {Str("a")})), "!Type('sign() of this value')"},
      {"sign poly", outcome(call("sign", {poly_of(x)})), "!Type('sign() of this value')"},
      {"prod empty", outcome(call("prod", {PyValue::new_list({})})), "1"},
      {"prod", outcome(call("prod", {PyValue::new_list({I(2), I(3)})})), "6"},
      {"prod with x", outcome(call("prod", {PyValue::new_tuple({X(), X(), I(2)})})), "2*x**2"},
      {"prod with poly", outcome(call("prod", {PyValue::new_list({I(2), poly_of(x)})})), "Poly(2*x, x, domain='QQ')"},
      {"prod number", outcome(call("prod", {I(3)})), "!Type('object is not iterable')"},
      {"N 2", outcome(call("N", {I(2)})), "2.0"},
      {"N 1/3", outcome(call("N", {V(q(1, 3))})), "0.3333333333333333"},
      {"N sqrt(-1)", outcome(call("N", {V(pw(-1, q(1, 2)))})), "(nan+nanj)"},
      {"N x", outcome(call("N", {X()})), "nan"},
      {"N sin(x)", outcome(call("N", {V(sin(x))})), "nan"},
      {"N big", outcome(call("N", {V(pw(10, 400))})), "inf"},
      {"S 3", outcome(call("S", {I(3)})), "3"},
      {"S poly", outcome(call("S", {poly_of(x)})), "Poly(x, x, domain='QQ')"},
      {"S list", outcome(call("S", {PyValue::new_list({})})), "!Type('cannot use list as an expression')"},
      {"evalf pi", outcome(py::call_method(V(pi), "evalf", {})), "3.141592653589793"},
  });
  // S turns a runtime int into an expression, not an int.
  EXPECT_EQ(tag_of(call("S", {I(3)})), "Expr");
}

// A float count is truncated (2.9 acts as 2), a count of 0 or below returns the input, and True is
// refused as a variable; repeats cut huge counts short, since sin repeats every 4 steps (1000001 =
// 4*250000 + 1, giving cos) and sinh every 2, but exp(2*x) grows a new coefficient each time and
// hits the 10000 limit.
TEST(SymCall, DiffWithCounts) {
  const PyValue cube = V(pw(x, 3));
  expect_all({
      {"count 2", outcome(call("diff", {cube, Str("x"), I(2)})), "6*x"},
      {"count 2.9", outcome(call("diff", {cube, Str("x"), F(2.9)})), "6*x"},
      {"count 0", outcome(call("diff", {cube, Str("x"), I(0)})), "x**3"},
      {"count -1", outcome(call("diff", {cube, Str("x"), I(-1)})), "x**3"},
      {"x then y", outcome(call("diff", {V(x * y), Str("x"), Str("y")})), "1"},
      {"no variable", outcome(call("diff", {V(pw(x, 2))})), "!Type('diff() needs a variable')"},
      {"method", outcome(py::call_method(V(pw(x, 2)), "diff", std::vector<PyValue>{X()})), "2*x"},
      {"method bare", outcome(py::call_method(V(pw(x, 2)), "diff", {})), "!Type('diff() needs a variable')"},
      {"bool is a variable", outcome(call("diff", {cube, Str("x"), PyValue::from_bool(true)})),
       "!Type('a variable is expected')"},
      // Derivatives that come back are not taken again: a huge count ends at once.
      {"sin, a million and one times", outcome(call("diff", {V(sin(x)), Str("x"), I(1000001)})), "cos(x)"},
      {"sinh, a million times", outcome(call("diff", {V(f(FuncKind::Sinh, x)), Str("x"), I(1000000)})), "sinh(x)"},
      {"exp, huge count", outcome(call("diff", {V(exp(x)), Str("x"), F(1e300)})), "exp(x)"},
      {"cube, huge count", outcome(call("diff", {cube, Str("x"), F(1e30)})), "0"},
      {"never settles", outcome(call("diff", {V(exp(2 * x)), Str("x"), I(20000)})),
       "!Unsupported('diff beyond 10000 derivatives')"},
  });
}

// At x = 1 the polynomial is 1 + 2 + 1 = 4; an int point gives the exact 4 and a float point 4.0,
// and the degree of the zero polynomial is -inf.
TEST(PolyMethods, EvalAndDegree) {
  const PyValue p = poly_of(pw(x, 2) + 2 * x + 1);
  expect_all({
      {"eval 1", outcome(py::call_method(p, "eval", std::vector<PyValue>{I(1)})), "4"},
      {"eval 1.0", outcome(py::call_method(p, "eval", std::vector<PyValue>{F(1.0)})), "4.0"},
      {"degree", outcome(py::call_method(p, "degree", {})), "2"},
      {"zero degree", outcome(py::call_method(poly_of(0), "degree", {})), "-inf"},
      {"zero monic", outcome(py::call_method(poly_of(0), "monic", {})), "Poly(0, x, domain='QQ')"},
  });
  // Evaluating gives an expression, not a Poly.
  EXPECT_EQ(tag_of(py::call_method(p, "eval", std::vector<PyValue>{I(1)})), "Expr");
}

}  // namespace
}  // namespace ov::sym
