// Evaluation of expressions to binary64 (the strict and the permissive walk, bit for bit
// against the runtime's own functions), and the runtime's bounds on symbolic results.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "expr_builders.h"
#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/py/text.h"
#include "ov/pymath/math_module.h"
#include "ov/pysym/sym_eval.h"

namespace ov::sym {
namespace {

using py::PyValue;
using namespace testing;

constexpr double INF = std::numeric_limits<double>::infinity();

// Failures as their names, values as their shortest text.
std::string strict(const Ex& e, std::optional<double> at = std::nullopt) {
  auto lookup = [at](std::string_view n) -> std::optional<double> { return n == "x" ? at : std::nullopt; };
  std::expected<double, EvalFailure> r = expr_eval_f64_why(e.e, lookup);
  if (r) return py::value_repr(PyValue::from_float(*r));
  return r.error() == EvalFailure::NotReal ? "NotReal" : r.error() == EvalFailure::Undefined ? "Undefined" : "other";
}
std::string permissive(const Ex& e, std::optional<double> at = std::nullopt) {
  auto lookup = [at](std::string_view n) -> std::optional<double> { return n == "x" ? at : std::nullopt; };
  std::expected<double, EvalFailure> r = pysym::sym_eval_f64(e.e, lookup);
  if (r) return py::value_repr(PyValue::from_float(*r));
  switch (r.error()) {
    case EvalFailure::ZeroDivision: return "ZeroDivision";
    case EvalFailure::NotReal: return "NotReal";
    case EvalFailure::Undefined: return "Undefined";
    default: return "other";
  }
}

TEST(EvalF64, StrictAndPermissiveWalks) {
  struct Case {
    Ex e;
    std::optional<double> at;
    const char* strict_want;
    const char* permissive_want;
  };
  const std::vector<Case> cases = {
      {x, {}, "Undefined", "Undefined"},
      {x + 1, {}, "Undefined", "Undefined"},
      {sin(x), {}, "Undefined", "Undefined"},
      {pi, {}, "3.141592653589793", "3.141592653589793"},
      {sqrt(2), {}, "1.4142135623730951", "1.4142135623730951"},
      {pw(x, -1), 0.0, "Undefined", "ZeroDivision"},
      {pw(x, q(-1, 3)), 0.0, "Undefined", "ZeroDivision"},
      {sqrt(x), -4.0, "NotReal", "NotReal"},
      {pw(x, q(1, 3)), -8.0, "NotReal", "NotReal"},
      {pw(x, 3), -2.0, "-8.0", "-8.0"},
      {log(x), 0.0, "Undefined", "-inf"},
      {log(x), -1.0, "NotReal", "NotReal"},
      {f(FuncKind::Asin, x), 1.5, "NotReal", "NotReal"},
      {f(FuncKind::Cot, x), 0.0, "Undefined", "ZeroDivision"},
      {f(FuncKind::Csc, x), 0.0, "Undefined", "ZeroDivision"},
      {f(FuncKind::Sec, x), 0.0, "1.0", "1.0"},
      {pw(pi, 1000), {}, "inf", "inf"},
      {pw(pi, 1000) + 1, {}, "Undefined", "inf"},
      {exp(x), 1000.0, "Undefined", "inf"},
      {zoo, {}, "Undefined", "Undefined"},
      {nan, {}, "Undefined", "Undefined"},
      {pw(x, 5000000000LL), 1.0, "Undefined", "1.0"},  // beyond 32 bits: saturated
      {pw(x, x), 0.0, "1.0", "1.0"},
      {pw(x, pi), -1.0, "NotReal", "NotReal"},
      {Ex(SymExpr::number(mpq_class(mpz_class(1) << 1100))), {}, "Undefined", "inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strict(c.e, c.at), c.strict_want) << text(c.e);
    EXPECT_EQ(permissive(c.e, c.at), c.permissive_want) << text(c.e);
  }
}

TEST(EvalF64, FunctionsAgreeBitForBitWithTheMathModule) {
  const char* names[] = {"sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "exp", "log"};
  const FuncKind kinds[] = {FuncKind::Sin,  FuncKind::Cos,  FuncKind::Tan,  FuncKind::Asin,
                            FuncKind::Acos, FuncKind::Atan, FuncKind::Sinh, FuncKind::Cosh,
                            FuncKind::Tanh, FuncKind::Exp,  FuncKind::Log};
  const double points[] = {0.1, 0.5, 0.7853981633974483, 0.999, 1.25, 3.0, 17.5, 300.0};
  for (size_t k = 0; k < std::size(kinds); ++k) {
    for (double p : points) {
      py::PyResult want = pymath::math_call(names[k], PyValue::from_float(p));
      auto lookup = [p](std::string_view) -> std::optional<double> { return p; };
      // Built directly: the constructor would fold special points.
      const SymExpr e = SymExpr::func_direct(kinds[k], SymExpr::symbol("x"));
      std::expected<double, EvalFailure> got = pysym::sym_eval_f64(e, lookup);
      if (!want) {
        EXPECT_TRUE(!got || std::isnan(*got) || std::isinf(*got)) << names[k] << " " << p;
        continue;
      }
      ASSERT_TRUE(got.has_value()) << names[k] << " " << p;
      EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(want->as_float())) << names[k] << " " << p;
      if (std::optional<double> s = expr_eval_f64(e, lookup)) {
        EXPECT_EQ(*s, *got);
      }
    }
  }
  // A float power of the runtime's own ** and the expression's power are the same bits.
  auto at = [](std::string_view) -> std::optional<double> { return 1.7; };
  py::PyResult want = py::py_pow(PyValue::from_float(1.7), PyValue::from_float(2.3));
  ASSERT_TRUE(want.has_value());
  EXPECT_EQ(*pysym::sym_eval_f64(pw(x, q(23, 10)).e, at), f64::f64_pow(1.7, 2.3));
  EXPECT_EQ(want->as_float(), f64::f64_pow(1.7, 2.3));
}

TEST(EvalF64, RuntimeFloatAndJsonUseTheStrictWalk) {
  EXPECT_EQ(py::value_repr(*py::call_method(expr_into_value(sin(1).e), "evalf", {})), "0.8414709848078965");
  EXPECT_EQ(py::value_to_float(expr_into_value(x.e)), py::type_error("Cannot convert expression to float"));
  EXPECT_EQ(py::value_to_float(expr_into_value(log(2).e)), std::log(2.0));
}

// ---- bounds ----------------------------------------------------------------------------

std::string outcome(const py::PyResult& r) { return r ? py::value_repr(*r) : "!" + py::fmt_err_kind(r.error()); }
PyValue V(Ex e) { return expr_into_value(std::move(e.e)); }

TEST(SymBounds, ExactPowersStayWithinTheIntegerBound) {
  const std::string size_error = "!Unsupported('an integer beyond 64 bits')";
  EXPECT_EQ(outcome(py::py_pow(V(2), PyValue::from_int(10000000))), size_error);
  EXPECT_EQ(outcome(py::py_pow(V(q(1, 3)), PyValue::from_int(-10000000))), size_error);
  EXPECT_EQ(outcome(py::py_pow(V(3), V(q(20000001, 2)))), size_error);
  // Powers of 1 and -1, and roots, stay cheap whatever the exponent.
  EXPECT_EQ(outcome(py::py_pow(V(-1), PyValue::from_int(INT64_MAX))), "-1");
  EXPECT_EQ(outcome(py::py_pow(V(2), V(q(1, 4000000000)))), "2**(1/4000000000)");
  // A symbolic power is no number yet; substituting a number makes it one, and is refused.
  const PyValue big = V(pw(x, 10000000));
  EXPECT_EQ(outcome(big), "x**10000000");
  EXPECT_EQ(outcome(py::call_method(big, "subs", std::vector<PyValue>{V(x), PyValue::from_int(3)})), size_error);
  EXPECT_EQ(outcome(py::call_method(big, "subs", std::vector<PyValue>{V(x), PyValue::from_int(1)})), "1");
  // Coefficients that multiply past the bound.
  const PyValue huge = py::value_from_big_int(mpz_class(1) << 3000000);
  PyValue hx = *py::py_mul(huge, V(x));
  EXPECT_EQ(outcome(py::py_mul(hx, huge)), size_error);
  const sym::Poly hp = poly_make({mpq_class(mpz_class(1) << 3000000), 1}, std::make_shared<const std::string>("x"));
  EXPECT_EQ(outcome(py::py_pow(poly_into_value(hp), PyValue::from_int(2))), size_error);
  const sym::Poly square = poly_make({0, 0, 1}, std::make_shared<const std::string>("x"));
  EXPECT_EQ(outcome(py::call_method(poly_into_value(square), "eval", std::vector<PyValue>{huge})), size_error);
  // The next operation starts afresh.
  EXPECT_EQ(outcome(py::py_mul(V(x), PyValue::from_int(2))), "2*x");
}

TEST(SymBounds, DeepWideAndHugeExpressionsAreRefused) {
  // Nesting: each call wraps one more level until the runtime's bound.
  PyValue e = V(x);
  py::PyResult r = e;
  int levels = 0;
  while (r && levels < 5000) {
    e = *r;
    r = sym_call("sin", std::vector<PyValue>{e});
    ++levels;
  }
  EXPECT_EQ(outcome(r), "!Other('maximum recursion depth exceeded')");
  EXPECT_EQ(levels, static_cast<int>(MAX_EXPR_DEPTH));
  EXPECT_EQ(py::value_repr(e).size(), 4 * (MAX_EXPR_DEPTH - 1) + 1 + (MAX_EXPR_DEPTH - 1));  // at the bound
  EXPECT_EQ(outcome(sym_call("N", std::vector<PyValue>{e})), "nan");

  // A tree that doubles at each step while its shared graph stays small.
  PyValue g = V(x + 1);
  py::PyResult h = g;
  for (int i = 0; i < 64 && h; ++i) {
    g = *h;
    h = py::py_add(g, *sym_call("exp", std::vector<PyValue>{g}));
  }
  EXPECT_EQ(outcome(h), "!Unsupported('an expression beyond 4194304 parts')");

  // Expansion that would multiply out too many products.
  Ex wide = 0;
  for (int i = 0; i < 300; ++i) wide = wide + s(("v" + std::to_string(i)).c_str());
  EXPECT_EQ(outcome(py::call_method(V(pw(wide, 2)), "expand", {})),
            "!Unsupported('an expansion beyond 65536 products')");

  // Polynomials: products beyond the coefficient bound.
  const PyValue p = *sym_call("Poly", std::vector<PyValue>{V(pw(x, 512) + 1), PyValue::new_str("x")});
  py::PyResult pp = p;
  for (int i = 0; i < 4 && pp; ++i) pp = py::py_mul(*pp, *pp);
  EXPECT_EQ(outcome(pp), "!Unsupported('a polynomial beyond 4096 coefficients')");
}

// Inputs the fuzz target over runtime operations found slow or large, as the operations they
// come down to: each answers at once, within its bound.
TEST(SymBounds, FoundSlowAndLargeInputsStayBounded) {
  const PyValue gx = PyValue::new_str("x");
  auto poly = [&](Ex e) { return outcome(sym_call("Poly", std::vector<PyValue>{V(std::move(e)), gx})); };
  const std::string too_wide = "!Unsupported('an expansion beyond 65536 products')";
  const std::string too_large = "!Unsupported('an expression beyond 4194304 parts')";

  // A power of the generator took one expression product per coefficient and step.
  EXPECT_EQ(poly(pw(x, 448)), "Poly(x**448, x, domain='QQ')");
  const std::string dense = poly(pw(x + 1, 512));
  EXPECT_TRUE(dense.starts_with("Poly(x**512 + 512*x**511 + 130816*x**510")) << dense.substr(0, 80);
  // A power of a polynomial with a long coefficient (found slow): by squaring, the same
  // coefficients as the conversion of the expression's power, which multiplies step by step.
  const Ex long_number = SymExpr::number(mpq_class(mpz_class(7) << 64) + 1);
  const PyValue base = *sym_call("Poly", std::vector<PyValue>{V(x + long_number), gx});
  const std::string squared = outcome(py::py_pow(base, PyValue::from_int(203)));
  EXPECT_TRUE(squared.starts_with("Poly(x**203 + ")) << squared.substr(0, 80);
  EXPECT_EQ(squared, poly(pw(x + long_number, 203)));
  EXPECT_EQ(outcome(py::py_pow(base, PyValue::from_int(0))), "Poly(1, x, domain='QQ')");
  // The product bound holds for a whole conversion and a whole expansion, not for each step.
  EXPECT_EQ(poly(pw(x + y, 512)), too_wide);
  const std::string within = poly(pw(x + y, 100));
  EXPECT_TRUE(within.starts_with("Poly(100*x*y**99 + 100*y*x**99 + ")) << within.substr(0, 80);
  EXPECT_EQ(outcome(py::call_method(V(pw(x + y + 1, 64)), "expand", {})), too_wide);
  EXPECT_FALSE(outcome(py::call_method(V(pw(x + y + 1, 20)), "expand", {})).starts_with("!"));

  // Terms with coefficients near the integer bound: every product would have been built (about
  // 1.6 GB) before the sum found the result too large.
  const Ex big = SymExpr::number(mpq_class(mpz_class(1) << 100000));
  Ex in_x = 0, in_y = 0;
  for (int i = 1; i <= 200; ++i) {
    in_x = in_x + big * pw(x, i);
    in_y = in_y + big * pw(y, i);
  }
  EXPECT_EQ(outcome(py::call_method(V(in_x * in_y), "expand", {})), too_large);
  // The same for polynomials: 3002 coefficients each the size of the large one.
  const auto gen = std::make_shared<const std::string>("x");
  std::vector<mpq_class> long_coeffs(3001, mpq_class(1));
  const Poly wide_poly = poly_make(std::move(long_coeffs), gen);
  const Poly large_poly = poly_make({mpq_class(mpz_class(1) << 2000000), mpq_class(1)}, gen);
  EXPECT_EQ(outcome(py::py_mul(poly_into_value(large_poly), poly_into_value(wide_poly))), too_large);
  // Well inside the bounds the same products are made.
  const std::string inside = outcome(py::call_method(V((big * x + 1) * (y + 1)), "expand", {}));
  EXPECT_FALSE(inside.starts_with("!")) << inside.substr(0, 80);
}

TEST(SymRelease, LongChainsFreeWithoutRecursion) {
  SymExpr chain = SymExpr::symbol("x");
  for (int i = 0; i < 500000; ++i) chain = SymExpr::func_direct(FuncKind::Sin, std::move(chain));
  SymExpr sums = SymExpr::symbol("x");
  for (int i = 0; i < 300000; ++i) sums = SymExpr::add_direct({SymExpr::number(1), std::move(sums)});
  {
    const PyValue held = expr_into_value(chain);  // a share: freeing it frees nothing yet
  }
  EXPECT_EQ(chain.depth, 500001u);
  chain = SymExpr::nan();  // the whole chain goes here
  sums = SymExpr::nan();
  EXPECT_EQ(text(chain), "nan");
}

}  // namespace
}  // namespace ov::sym
