// The runtime's interface to symbolic expressions: printing of direct builds, structural
// equality and order, conversions from values, polynomials, evaluation and the shared makers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ov/py/ops.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using py::PyValue;
using py::Tag;

// num(4, -6) printing -2/3 below shows that the sign and common factors are normalized before
// printing.
SymExpr num(long n, long d = 1) { return SymExpr::number(mpq_class(n, d)); }
SymExpr sym(std::string_view n) { return SymExpr::symbol(n); }
// The direct makers store their parts exactly as given, with no reordering or simplification, so
// each table entry here must already be written in canonical order.
SymExpr add(std::vector<SymExpr> t) { return SymExpr::add_direct(std::move(t)); }
SymExpr mul(std::vector<SymExpr> f) { return SymExpr::mul_direct(std::move(f)); }
SymExpr pow(SymExpr b, SymExpr p) { return SymExpr::pow_direct(std::move(b), std::move(p)); }
SymExpr fn(FuncKind k, SymExpr a) { return SymExpr::func_direct(k, std::move(a)); }
// Symbol names are held as shared strings, so equal names may still be separate objects.
SymName name(const char* n) { return std::make_shared<const std::string>(n); }
// Coefficients are lowest degree first, and the last member is left empty.
Poly poly(std::vector<mpq_class> c, const char* gen = "x") { return Poly{std::move(c), name(gen), {}}; }

const SymExpr X = sym("x"), Y = sym("y");

// The resolver knows no symbol, so any free symbol makes the evaluation give nullopt.
std::optional<double> eval(const SymExpr& e) {
  return expr_eval_f64(e, [](std::string_view) -> std::optional<double> { return std::nullopt; });
}

// Sums store the constant first, so add({-1, x}) holds -1 in front, yet the printer moves numbers
// to the end and quotients into a/b form.
TEST(ExprPrint, CanonicalFormsAsSympyPrintsThem) {
  struct Case {
    SymExpr e;
    const char* want;
  };
  const Case cases[] = {
      {num(3), "3"},
      {num(-3), "-3"},
      {num(3, 2), "3/2"},
      {num(-1, 2), "-1/2"},
      {num(4, -6), "-2/3"},
      {SymExpr::pi(), "pi"},
      {SymExpr::e_const(), "E"},
      {SymExpr::complex_infinity(), "zoo"},
      {SymExpr::nan(), "nan"},
      {X, "x"},
      {add({num(-1), X}), "x - 1"},
      {add({num(1), mul({num(-1), X})}), "-x + 1"},
      {add({num(1), mul({num(2), X}), pow(X, num(2))}), "x**2 + 2*x + 1"},
      {add({mul({num(-1), X}), mul({num(-1), Y})}), "-x - y"},
      {add({num(1), SymExpr::pi()}), "pi + 1"},
      {add({num(1), fn(FuncKind::Sin, X)}), "sin(x) + 1"},
      {add({X, pow(X, num(-1))}), "x + 1/x"},
      {mul({num(2, 3), X}), "2*x/3"},
      {mul({num(-1, 2), X}), "-x/2"},
      {mul({num(1, 2), X, pow(Y, num(-1))}), "x/(2*y)"},
      {mul({X, pow(Y, num(-2))}), "x/y**2"},
      {mul({X, pow(add({num(1), Y}), num(-1))}), "x/(y + 1)"},
      {mul({num(-1), pow(X, num(-1))}), "-1/x"},
      {mul({pow(X, num(-1)), pow(Y, num(-1))}), "1/(x*y)"},
      {mul({num(3), pow(X, num(-1, 2))}), "3/sqrt(x)"},
      {mul({num(1, 2), pow(num(2), num(1, 2))}), "sqrt(2)/2"},
      {mul({num(-1, 4), SymExpr::pi()}), "-pi/4"},
      {mul({num(2), X, add({num(1), X})}), "2*x*(x + 1)"},
      {pow(X, num(-2)), "x**(-2)"},
      {pow(X, num(1, 3)), "x**(1/3)"},
      {pow(add({num(1), X}), num(-1)), "1/(x + 1)"},
      {pow(add({num(1), X}), num(1, 2)), "sqrt(x + 1)"},
      {pow(num(2), X), "2**x"},
      {pow(num(-2), num(3)), "(-2)**3"},
      {pow(X, add({num(1), X})), "x**(x + 1)"},
      {fn(FuncKind::Abs, add({num(-1), X})), "Abs(x - 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_print(c.e), c.want);
}

// Equality is structural: rationals compare by value (1/2 equals 2/4), nan equals nan, and the
// same parts in a different order are unequal.
TEST(ExprEq, StructuralByVariant) {
  const SymExpr sum = add({num(1), X});
  struct Case {
    SymExpr a, b;
    bool want;
  };
  const Case cases[] = {
      {num(1, 2), num(2, 4), true},
      {num(1, 2), num(1, 3), false},
      {SymExpr::nan(), SymExpr::nan(), true},
      {SymExpr::pi(), SymExpr::e_const(), false},
      {X, sym("x"), true},
      {X, sym("xy"), false},
      {sum, sum, true},  // one shared list
      {sum, add({num(1), sym("x")}), true},
      {add({num(1), X}), add({X, num(1)}), false},  // no reordering
      {add({num(1), X}), mul({num(1), X}), false},
      {pow(X, num(2)), pow(sym("x"), num(2)), true},
      {pow(X, num(2)), pow(X, num(3)), false},
      {fn(FuncKind::Sin, X), fn(FuncKind::Sin, X), true},
      {fn(FuncKind::Sin, X), fn(FuncKind::Cos, X), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expr_eq(c.a, c.b), c.want) << expr_print(c.a) << " vs " << expr_print(c.b);
    // expr_cmp must report Equal exactly when expr_eq holds.
    EXPECT_EQ(expr_cmp(c.a, c.b) == ExprOrder::Equal, c.want);
  }
}

// Numbers compare by value and symbols by name, while expressions of different variants are
// ordered by variant alone; nan ranks above any number here.
TEST(ExprCmp, CanonicalOrder) {
  EXPECT_EQ(expr_cmp(num(1, 2), num(1, 3)), ExprOrder::Greater);
  EXPECT_EQ(expr_cmp(X, sym("xy")), ExprOrder::Less);
  EXPECT_EQ(expr_cmp(add({num(1), X}), add({num(1), X, Y})), ExprOrder::Less);
  EXPECT_EQ(expr_cmp(mul({num(2), X}), pow(X, num(2))), ExprOrder::Less);  // by variant
  EXPECT_EQ(expr_cmp(SymExpr::nan(), num(1000)), ExprOrder::Greater);
}

// The walk keeps each name once, in first-seen order: y, then x inside sin, then z from the
// exponent, with the second x skipped.
TEST(ExprFreeSymbols, DistinctInFirstSeenOrder) {
  // y*sin(x) + x**z
  const SymExpr e = add({mul({Y, fn(FuncKind::Sin, X)}), pow(X, sym("z"))});
  std::vector<std::string> names;
  for (const SymName& n : expr_free_symbols(e)) names.push_back(*n);
  EXPECT_EQ(names, (std::vector<std::string>{"y", "x", "z"}));
  // A purely numeric expression has no free symbols.
  EXPECT_TRUE(expr_free_symbols(pow(num(2), num(1, 2))).empty());
}

// Floats convert to their exact binary rational, True to 1, a 70-bit int without loss and the
// Fraction 2/6 to 1/3; NaN, infinities, str, None and Poly all give nullopt.
TEST(ValueToExpr, ExactNumbersAndCopies) {
  std::optional<SymExpr> tenth = value_to_expr(PyValue::from_float(0.1));
  ASSERT_TRUE(tenth.has_value());
  EXPECT_EQ(tenth->num, mpq_class(mpz_class(3602879701896397), mpz_class(1) << 55));
  EXPECT_TRUE(expr_eq(*value_to_expr(PyValue::from_bool(true)), num(1)));
  EXPECT_TRUE(expr_eq(*value_to_expr(py::value_from_big_int(mpz_class(1) << 70)),
                      SymExpr::number(mpq_class(mpz_class(1) << 70))));
  EXPECT_TRUE(expr_eq(*value_to_expr(PyValue::new_fraction(mpq_class(2, 6))), num(1, 3)));
  const PyValue sx = expr_into_value(add({num(1), X}));
  std::optional<SymExpr> copy = value_to_expr(sx);
  ASSERT_TRUE(copy.has_value());
  // The comparison is on pointers, so the converted expression shares the boxed term list rather
  // than copying it.
  EXPECT_EQ(copy->terms, sx.box_as<SymBox>().expr.terms);  // a share of the same parts
  for (const PyValue& v : {PyValue::from_float(NAN), PyValue::from_float(INFINITY), PyValue::new_str("x"),
                           PyValue::none(), poly_into_value(poly({1}))})
    EXPECT_EQ(value_to_expr(v), std::nullopt) << static_cast<int>(v.tag());
}

// Unlike value_to_expr, a Poly is accepted here and becomes its expression, and each refusal names
// the runtime type.
TEST(ValueAsExpr, PolysBecomeExpressionsOtherKindsAreNamedInTheRefusal) {
  py::Result<SymExpr> p = value_as_expr(poly_into_value(poly({1, 2, 1})));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(expr_print(*p), "x**2 + 2*x + 1");
  EXPECT_EQ(value_as_expr(PyValue::new_str("x")), py::type_error("cannot use str as an expression"));
  EXPECT_EQ(value_as_expr(PyValue::from_float(NAN)), py::type_error("cannot use float as an expression"));
  EXPECT_EQ(value_as_expr(PyValue::new_list({})), py::type_error("cannot use list as an expression"));
}

// A str gives a new name, and a boxed bare symbol gives back its own shared name; numbers, ints
// and products are refused.
TEST(ValueAsSymbol, StrsAndBareSymbols) {
  py::Result<SymName> from_str = value_as_symbol(PyValue::new_str("t"));
  ASSERT_TRUE(from_str.has_value());
  EXPECT_EQ(**from_str, "t");
  const PyValue sx = expr_into_value(X);
  py::Result<SymName> from_sym = value_as_symbol(sx);
  ASSERT_TRUE(from_sym.has_value());
  // The pointers are compared, not the text, so this checks that no copy is made.
  EXPECT_EQ(*from_sym, X.name);  // the shared name text itself
  for (const PyValue& v : {expr_into_value(num(1)), PyValue::from_int(1), expr_into_value(mul({num(2), X}))})
    EXPECT_EQ(value_as_symbol(v), py::type_error("a variable is expected"));
}

// Keys may be str or symbol values, and each value is converted (0.5 becomes 1/2); symbols without
// a pair stay as they are.
TEST(SubsPairs, BuiltFromDictEntriesInOrderFirstRefusalWins) {
  const std::vector<py::DictEntry> good = {{PyValue::new_str("x"), PyValue::from_int(1)},
                                           {expr_into_value(Y), PyValue::from_float(0.5)}};
  py::Result<SubsPairs> pairs = subs_pairs_from_args(good);
  ASSERT_TRUE(pairs.has_value());
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ(*(*pairs)[1].name, "y");
  EXPECT_TRUE(expr_eq((*pairs)[1].expr, num(1, 2)));
  EXPECT_TRUE(expr_eq(expr_subs(X, *pairs), num(1)));
  EXPECT_TRUE(expr_eq(expr_subs(sym("z"), *pairs), sym("z")));
  // Takes the pairs by move, so they are not used after this.
  drop_subs_pairs(std::move(*pairs));

  const std::vector<py::DictEntry> bad = {{PyValue::from_int(1), PyValue::new_str("v")},
                                          {PyValue::new_str("x"), PyValue::new_str("v")}};
  // The first entry's int key fails before the second entry's str value is looked at, so the key's
  // error is the one reported.
  EXPECT_EQ(subs_pairs_from_args(bad), py::type_error("a variable is expected"));
  const std::vector<py::DictEntry> bad_value = {{PyValue::new_str("x"), PyValue::new_str("v")}};
  EXPECT_EQ(subs_pairs_from_args(bad_value), py::type_error("cannot use str as an expression"));
}

// 2**1100 is refused because it is beyond the double range, about 2**1024, but pi**1000 is
// computed and overflows to infinity; symbols, zoo and nan give nullopt.
TEST(ExprEvalF64, NumbersAndConstantsEvaluateTheRestFailsCleanly) {
  struct Case {
    SymExpr e;
    std::optional<double> want;
  };
  const Case cases[] = {
      {num(1, 3), 1.0 / 3},
      {SymExpr::pi(), 3.141592653589793},
      {SymExpr::e_const(), 2.718281828459045},
      {pow(num(2), num(1, 2)), 1.4142135623730951},
      {mul({num(1, 2), SymExpr::pi()}), 1.5707963267948966},
      {pow(SymExpr::pi(), num(1000)), std::numeric_limits<double>::infinity()},  // no result check
      {SymExpr::number(mpq_class(mpz_class(1) << 1100)), std::nullopt},
      {X, std::nullopt},
      {add({num(1), X}), std::nullopt},
      {fn(FuncKind::Sin, num(1)), std::sin(1.0)},
      {SymExpr::complex_infinity(), std::nullopt},
      {SymExpr::nan(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.e), c.want) << expr_print(c.e);
  auto x_is_two = [](std::string_view n) -> std::optional<double> {
    if (n == "x") return 2.0;
    return std::nullopt;
  };
  // With x = 2, 1 + 1/x is 1 + 0.5 = 1.5.
  EXPECT_EQ(expr_eval_f64(add({num(1), pow(X, num(-1))}), x_is_two), 1.5);
}

// Negation flips numbers, drops a -1 coefficient (-1*x gives x), flips other coefficients and
// negates each term of a sum, so -1 + x becomes -x + 1; zoo stays zoo.
TEST(ExprNeg, NumbersAndSimpleForms) {
  struct Case {
    SymExpr e;
    const char* want;
  };
  const Case cases[] = {
      {num(3, 2), "-3/2"},
      {num(0), "0"},
      {X, "-x"},
      {mul({num(-1), X}), "x"},
      {mul({num(-2), X, Y}), "2*x*y"},
      {mul({num(3), X}), "-3*x"},
      {add({num(-1), X}), "-x + 1"},
      {SymExpr::pi(), "-pi"},
      {SymExpr::complex_infinity(), "zoo"},
  };
  for (const Case& c : cases) EXPECT_EQ(expr_print(expr_neg(c.e)), c.want);
  // Negating twice gives back a structurally equal x.
  EXPECT_TRUE(expr_eq(expr_neg(expr_neg(X)), X));
}

// Coefficients are lowest degree first: {-1/2, 0, 0, 3} is 3*x**3 - 1/2; monic divides by the last
// coefficient, so {1/3, 1/2} gives {2/3, 1}; at -1, {1, 2, 1} gives 1 - 2 + 1 = 0, and at 1/2 it
// gives 1 + 1 + 1/4 = 9/4.
TEST(Polys, ArithmeticAndTheirExpressions) {
  EXPECT_EQ(expr_print(poly_to_expr(poly({1, 2, 1}))), "x**2 + 2*x + 1");
  EXPECT_EQ(expr_print(poly_to_expr(poly({}))), "0");
  EXPECT_EQ(expr_print(poly_to_expr(poly({0, -1}, "t"))), "-t");
  EXPECT_EQ(expr_print(poly_to_expr(poly({mpq_class(-1, 2), 0, 0, 3}))), "3*x**3 - 1/2");
  EXPECT_EQ(poly_neg(poly({1, -2})).coeffs, (std::vector<mpq_class>{-1, 2}));
  EXPECT_EQ(poly_monic(poly({mpq_class(1, 3), mpq_class(1, 2)})).coeffs, (std::vector<mpq_class>{mpq_class(2, 3), 1}));
  EXPECT_TRUE(poly_monic(poly({})).coeffs.empty());
  EXPECT_EQ(poly_diff(poly({1, 2, 3})).coeffs, (std::vector<mpq_class>{2, 6}));
  EXPECT_TRUE(poly_diff(poly({5})).coeffs.empty());
  const std::vector<mpq_class> c = {1, 2, 1};
  EXPECT_TRUE(expr_eq(poly_eval_rational(c, -1), num(0)));
  EXPECT_TRUE(expr_eq(poly_eval_rational(c, mpq_class(1, 2)), num(9, 4)));
  EXPECT_TRUE(expr_eq(poly_eval_rational({}, 7), num(0)));
  PyValue p = poly_into_value(poly({1}));
  EXPECT_TRUE(p.is(Tag::Poly));
  EXPECT_EQ(p.box_as<PolyBox>().poly.coeffs.size(), 1u);
}

// sym_binop takes every operator listed when either operand is an expression or a Poly, on either
// side, and declines when neither is.
TEST(SymBinop, NotMineWithoutASymbolicOperand) {
  EXPECT_FALSE(sym_binop(PyValue::from_int(1), PyValue::from_float(2), py::BinOp::Add).is_mine());
  EXPECT_FALSE(sym_binop(PyValue::new_str("a"), PyValue::new_list({}), py::BinOp::Mul).is_mine());
  const PyValue symbolic[] = {expr_into_value(X), poly_into_value(poly({1}))};
  for (const PyValue& s : symbolic) {
    for (py::BinOp op : {py::BinOp::Add, py::BinOp::Sub, py::BinOp::Mul, py::BinOp::Div, py::BinOp::Pow}) {
      EXPECT_TRUE(sym_binop(s, PyValue::from_int(1), op).is_mine());
      EXPECT_TRUE(sym_binop(PyValue::from_int(1), s, op).is_mine());
    }
  }
}

// N returns a runtime float, NaN for a free symbol instead of an error; diff by y or of a constant
// is 0, counts of 0 or -1.5 return x unchanged, and an int given as the variable is refused.
TEST(SymCall, NAndDiffOfLeavesOtherNamesRefused) {
  auto call = [](std::string_view name, std::vector<PyValue> args) { return sym_call(name, args); };
  py::PyResult two = call("N", {PyValue::from_int(2)});
  ASSERT_TRUE(two.has_value());
  EXPECT_TRUE(two->is(Tag::Float));
  EXPECT_EQ(two->as_float(), 2.0);
  py::PyResult third = call("N", {expr_into_value(num(1, 3))});
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->as_float(), 1.0 / 3);
  py::PyResult free = call("N", {expr_into_value(X)});
  ASSERT_TRUE(free.has_value());
  EXPECT_TRUE(std::isnan(free->as_float()));
  EXPECT_EQ(call("N", {PyValue::new_str("x")}), py::type_error("cannot use str as an expression"));

  struct DiffCase {
    std::vector<PyValue> args;
    const char* want;
  };
  const PyValue sx = expr_into_value(X);
  const DiffCase diffs[] = {
      {{sx, PyValue::new_str("x")}, "1"},
      {{sx, expr_into_value(Y)}, "0"},
      {{sx, PyValue::new_str("x"), PyValue::from_int(0)}, "x"},
      {{sx, PyValue::new_str("x"), PyValue::from_float(-1.5)}, "x"},
      {{sx, PyValue::new_str("x"), PyValue::from_int(2)}, "0"},
      {{PyValue::from_int(7), PyValue::new_str("x")}, "0"},
  };
  for (const DiffCase& d : diffs) {
    py::PyResult r = sym_call("diff", d.args);
    ASSERT_TRUE(r.has_value()) << d.want;
    EXPECT_EQ(expr_print(r->box_as<SymBox>().expr), d.want);
  }
  EXPECT_EQ(call("diff", {sx}), py::type_error("diff() needs a variable"));
  EXPECT_EQ(call("diff", {sx, PyValue::from_int(1)}), py::type_error("a variable is expected"));
  EXPECT_EQ(call("simplify", {sx}), py::unsupported("sympy.simplify"));
}

// Both makers build a Type-kind error carrying the given message.
TEST(SymErrors, SharedMakers) {
  EXPECT_EQ(err_eval_needs_point(), (py::PyErr{py::PyErrKind::Type, "eval() needs a point"}));
  EXPECT_EQ(make_type_error("m"), (py::PyErr{py::PyErrKind::Type, "m"}));
}

}  // namespace
}  // namespace ov::sym
