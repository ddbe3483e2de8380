// Evaluators at a point: derivatives from Taylor series, the function values that stand for an
// expression, their registry, and mpmath's diff on them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "ov/pympf/mpf.h"
#include "ov/pysym/diff_root.h"
#include "ov/pysym/point_eval.h"
#include "ov/pysym/sym_eval.h"

namespace ov::pysym {
namespace {

using py::PyErr;
using py::PyErrKind;
using py::PyValue;
using sym::FuncKind;
using sym::SymExpr;
using sym::SymName;

// Tests evaluators at a point built from symbolic expressions. derivative_at_point takes partial
// derivatives of a SymExpr at a point from Taylor series. make_point_evaluator turns an expression
// and its parameter names into a callable PyValue, which computes in binary64 or at the context's
// mpf precision. A bounded registry maps live evaluators back to their expression, so mp_diff can
// differentiate such a function from its expression instead of by Ridders' method. The helpers
// build expressions with the *_direct constructors over the symbols x and y.
SymExpr num(long n, long d = 1) { return SymExpr::number(mpq_class(n, d)); }
const SymExpr X = SymExpr::symbol("x"), Y = SymExpr::symbol("y");
SymExpr mul(std::vector<SymExpr> f) { return SymExpr::mul_direct(std::move(f)); }
SymExpr pow(SymExpr b, SymExpr p) { return SymExpr::pow_direct(std::move(b), std::move(p)); }
SymExpr fn(FuncKind k, SymExpr a) { return SymExpr::func_direct(k, std::move(a)); }
SymName name(const char* n) { return std::make_shared<const std::string>(n); }
// The name order fixes the parameter order: a point's first value is x and its second is y.
const std::vector<SymName> XY = {name("x"), name("y")};
const std::vector<SymName> JUST_X = {name("x")};

// Builds the value error that evaluation failures are reported as.
PyErr value_error(std::string m) { return PyErr{PyErrKind::Value, std::move(m)}; }

TEST(PointDerivative, OrdersAtAPoint) {
  // x = 2, y = 3.
  const double at23[] = {2, 3};
  struct Case {
    const char* what;
    SymExpr e;
    // orders[i] is the order in the i-th name of XY. For example, {0, 1} on sin(x·y) gives
    // x·cos(x·y) = 2·cos(6) at (2, 3).
    std::vector<uint64_t> orders;
    // A tolerance of 0 means the series must give the value exactly.
    double want, tolerance;
  };
  const Case cases[] = {
      {"d2/dxdy of x*y", mul({X, Y}), {1, 1}, 1, 1e-12},
      {"d/dx of x*y", mul({X, Y}), {1, 0}, 3, 0},
      {"x*y itself", mul({X, Y}), {0, 0}, 6, 0},
      {"d2/dx2 of x^3", pow(X, num(3)), {2, 0}, 12, 0},
      {"d3/dx2dy of x^2 y^2", mul({pow(X, num(2)), pow(Y, num(2))}), {2, 1}, 12, 1e-9},
      {"d/dy of sin(x*y)", fn(FuncKind::Sin, mul({X, Y})), {0, 1}, 2 * std::cos(6.0), 1e-15},
  };
  for (const Case& c : cases) {
    py::Result<double> d = derivative_at_point(c.e, XY, at23, c.orders);
    ASSERT_TRUE(d.has_value()) << c.what;
    EXPECT_NEAR(*d, c.want, c.tolerance) << c.what;
  }
}

TEST(PointDerivative, FailuresBecomeRuntimeErrors) {
  // A first derivative in x, the only parameter in these cases.
  const uint64_t first[] = {1};
  const double zero[] = {0}, minus_one[] = {-1};
  struct Case {
    const char* what;
    SymExpr e;
    std::span<const double> point;
    PyErr want;
  };
  const Case cases[] = {
      {"a symbol that is no parameter", mul({X, Y}), zero,
       value_error("the expression is not defined there (ValueError)")},
      {"log at 0", fn(FuncKind::Log, X), zero, PyErr{PyErrKind::ZeroDivision, {}}},
      {"log at -1", fn(FuncKind::Log, X), minus_one, value_error("the expression is not real there")},
      {"a huge power", pow(X, SymExpr::number(mpq_class(mpz_class("9999999999")))), zero,
       value_error("the expression is not defined there (OverflowError)")},
  };
  for (const Case& c : cases) {
    // Names are JUST_X, so y in the first case has no value.
    py::Result<double> d = derivative_at_point(c.e, JUST_X, c.point, first);
    ASSERT_FALSE(d.has_value()) << c.what;
    EXPECT_EQ(d.error(), c.want) << c.what;
  }
  const double at[] = {1, 1, 1, 1, 1, 1, 1};
  const uint64_t seven[] = {1, 1, 1, 1, 1, 1, 1};
  const std::vector<SymName> many = {name("a"), name("b"), name("c"), name("d"), name("f"), name("g"), name("h")};
  // Seven parameters, each differentiated once, are refused as unsupported even for the constant
  // 1.
  EXPECT_EQ(derivative_at_point(num(1), many, at, seven).error().kind, PyErrKind::Unsupported);
}

TEST(PointDerivative, MultiIndicesInOrder) {
  using MI = std::vector<std::vector<uint64_t>>;
  // Every split of the total order 2 across 2 places, in ascending lexicographic order.
  EXPECT_EQ(enumerate_multi_indices(2, 2), (MI{{0, 2}, {1, 1}, {2, 0}}));
  // With total order 1 over three places, the 1 moves from the last place to the first.
  EXPECT_EQ(enumerate_multi_indices(3, 1), (MI{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(enumerate_multi_indices(1, 4), (MI{{4}}));
}

TEST(PointEvaluator, RefusesWhatItCannotEvaluate) {
  // y is not among the names, so the evaluator is refused when it is built, not when it is called.
  EXPECT_EQ(make_point_evaluator(SymExpr::add_direct({X, Y}), JUST_X).error(), value_error("unexpected variable y"));
  EXPECT_EQ(make_point_evaluator(mul({X, SymExpr::complex_infinity()}), JUST_X).error(),
            value_error("cannot evaluate ComplexInfinity"));
  // ComplexInfinity and NaN anywhere in the expression are refused at build time too.
  EXPECT_EQ(make_point_evaluator(pow(X, SymExpr::nan()), JUST_X).error(), value_error("cannot evaluate NaN"));
}

TEST(PointEvaluator, CallsInBinary64AndMultiPrecision) {
  const PyValue root = *make_point_evaluator(pow(X, num(1, 2)), JUST_X);
  const PyValue inverse = *make_point_evaluator(pow(X, num(-1)), JUST_X);
  // Calls with a single argument.
  auto call = [](const PyValue& f, PyValue arg) { return py::py_call(f, std::span(&arg, 1)); };

  // An int argument is accepted, and sqrt(4) is exactly 2.0.
  EXPECT_EQ(call(root, PyValue::from_int(4))->as_float(), 2.0);
  EXPECT_EQ(call(root, PyValue::from_float(-4)).error(), value_error("the expression is not real there"));
  // The underlying error's kind shows only in parentheses; the raised kind is Value.
  EXPECT_EQ(call(inverse, PyValue::from_float(0)).error(),
            value_error("the expression is not defined there (ZeroDivisionError)"));
  // A call with no arguments leaves x without a value.
  EXPECT_EQ(py::py_call(root, {}).error(), value_error("the expression is not defined there (ValueError)"));
  EXPECT_EQ(call(root, PyValue::new_str("abc")).error().kind, PyErrKind::Type);

  pympf::PrecisionRestore restore;
  // Above 53 bits the evaluator returns an mpf computed at this precision.
  py::py_context().mp_prec = 100;
  const py::PyResult r = call(root, PyValue::from_int(2));
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  pympf::MpfNum want(100);
  mpfr_sqrt_ui(want.get(), 2, MPFR_RNDN);
  // It must equal sqrt(2) correctly rounded at 100 bits.
  EXPECT_EQ(mpfr_cmp(pympf::mpf_of(*r).get(), want.get()), 0);
  EXPECT_EQ(call(root, PyValue::new_str("abc")).error(), (PyErr{PyErrKind::Type, "a number is required"}));
  EXPECT_EQ(call(root, PyValue::from_int(-2)).error(), value_error("the expression is not real there"));
}

// A call at binary64 and the symbolic N of the expression at the same point are one walk: an
// exponent past 32 bits keeps its parity, a number past binary64 is infinite, log(0) is -inf.
TEST(PointEvaluator, CallsAgreeWithNAtThePoint) {
  // 2**40 does not fit in 32 bits, and its parity decides the sign of (−1)**n.
  const mpz_class two_40 = mpz_class(1) << 40;
  // 2**2000 is beyond binary64, so the product with −1 is −inf.
  const SymExpr huge = SymExpr::number(mpq_class(mpz_class(1) << 2000));
  struct Case {
    const char* what;
    SymExpr e;
    double x;
  };
  const Case cases[] = {
      {"x**(2**40) at -1", pow(X, SymExpr::number(mpq_class(two_40))), -1.0},
      {"x**(2**40 + 1) at -1", pow(X, SymExpr::number(mpq_class(two_40 + 1))), -1.0},
      {"2**2000 * x at -1", mul({huge, X}), -1.0},
      {"log(x) at 0", fn(FuncKind::Log, X), 0.0},
      {"x**-1 at 1e-310", pow(X, num(-1)), 1e-310},
  };
  for (const Case& c : cases) {
    const PyValue f = *make_point_evaluator(c.e, JUST_X);
    PyValue arg = PyValue::from_float(c.x);
    const py::PyResult called = py::py_call(f, std::span(&arg, 1));
    ASSERT_TRUE(called.has_value()) << c.what;
    // N at the same point, with x as the only name it resolves.
    std::expected<double, sym::EvalFailure> n = sym_eval_f64(c.e, [&](std::string_view s) -> std::optional<double> {
      return s == "x" ? std::optional<double>(c.x) : std::nullopt;
    });
    ASSERT_TRUE(n.has_value()) << c.what;
    // Bit patterns are compared, so the sign of an infinity or of a zero must match too.
    EXPECT_EQ(std::bit_cast<uint64_t>(called->as_float()), std::bit_cast<uint64_t>(*n)) << c.what;
  }
  const PyValue parity = *make_point_evaluator(pow(X, SymExpr::number(mpq_class(two_40))), JUST_X);
  PyValue minus_one = PyValue::from_float(-1.0);
  // An even exponent gives exactly 1.0 at −1.
  EXPECT_EQ(py::py_call(parity, std::span(&minus_one, 1))->as_float(), 1.0);
}

TEST(PointEvaluator, RegistryKnowsLiveEvaluatorsOnly) {
  std::vector<PyValue> live;
  // Fills the registry to exactly its bound with live evaluators.
  for (size_t i = 0; i < EVALUATOR_REGISTRY_MAX; ++i) live.push_back(*make_point_evaluator(X, JUST_X));
  EXPECT_EQ(evaluator_registry_size(), EVALUATOR_REGISTRY_MAX);
  const PyValue extra = *make_point_evaluator(mul({X, X}), JUST_X);
  // A full registry does not record the new evaluator.
  EXPECT_FALSE(registered_expression(extra).has_value());
  const PyValue arg = PyValue::from_float(3);
  EXPECT_EQ(py::py_call(extra, std::span(&arg, 1))->as_float(), 9.0);  // unregistered, it still works
  ASSERT_TRUE(registered_expression(live.front()).has_value());
  EXPECT_TRUE(sym::expr_eq(registered_expression(live.front())->expr, X));

  live.resize(10);  // the released function values' entries are purged at the next registration
  const PyValue again = *make_point_evaluator(Y, XY);
  // The ten live entries plus the new one; the released ones are gone.
  EXPECT_EQ(evaluator_registry_size(), 11u);
  // The registry keeps both names, x and y, not only the ones the expression uses.
  EXPECT_EQ(registered_expression(again)->names.size(), 2u);
  // A value that is no evaluator has no entry.
  EXPECT_FALSE(registered_expression(PyValue::from_int(1)).has_value());
}

TEST(PointEvaluator, MpmathDiffUsesTheExpression) {
  const PyValue square = *make_point_evaluator(mul({X, X}), JUST_X);
  const PyValue product = *make_point_evaluator(mul({X, Y}), XY);
  const PyValue one[] = {square, PyValue::from_float(3)};
  EXPECT_EQ(mp_diff(one)->as_float(), 6.0);  // exact from the series, not Ridders' 6.00000000000001
  const PyValue two[] = {product, PyValue::new_list({PyValue::from_float(2), PyValue::from_float(3)})};
  // The derivative in x of x·y at (2, 3) is y, which is 3.
  EXPECT_EQ(mp_diff(two)->as_float(), 3.0);
  const PyValue bad[] = {*make_point_evaluator(fn(FuncKind::Log, X), JUST_X), PyValue::from_float(-1)};
  // The failure of the series at −1 comes back as the evaluator's own error.
  EXPECT_EQ(mp_diff(bad).error(), value_error("the expression is not real there"));

  pympf::PrecisionRestore restore;
  py::py_context().mp_prec = 100;
  const PyValue identity[] = {*make_point_evaluator(X, JUST_X), PyValue::from_float(5)};
  const py::PyResult d = mp_diff(identity);
  ASSERT_TRUE(d.has_value());
  // The derivative of x is 1 at any point.
  EXPECT_EQ(pympf::mpf_to_f64(pympf::mpf_of(*d)), 1.0);
  const py::PyResult d2 = mp_diff(one);  // the symbolic derivative 2*x evaluated at 3
  ASSERT_TRUE(d2.has_value());
  EXPECT_EQ(pympf::mpf_to_f64(pympf::mpf_of(*d2)), 6.0);
}

}  // namespace
}  // namespace ov::pysym
