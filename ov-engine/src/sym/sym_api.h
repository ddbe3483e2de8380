// The symbolic expressions as the runtime sees them: the SymExpr and Poly payloads and the
// operations that the operators, conversions, text forms and methods call.
#pragma once

#include <gmpxx.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/value.h"

namespace ov::sym {

// The function of a symbolic application; the order is the canonical order of applications.
enum class FuncKind : uint8_t { Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Exp, Log, Abs };

// The printed name of a function kind ("sin", ..., "Abs").
std::string_view func_kind_name(FuncKind kind);

struct SymExpr;
using SymPtr = std::shared_ptr<const SymExpr>;  // shared parts; values never cross threads
using SymName = std::shared_ptr<const std::string>;

// Variants, in this order: Num, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN.
// Immutable once built; copies share every part but a number's rational.
struct SymExpr {
  enum class Kind : uint8_t { Num, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };
  Kind kind = Kind::NaN;
  mpq_class num;                                        // Num
  SymName name;                                         // Symbol
  std::shared_ptr<const std::vector<SymExpr>> terms;    // Add terms, Mul factors
  SymPtr base, exponent;                                // Pow
  FuncKind func{};                                      // Func
  SymPtr arg;                                           // Func

  // Leaves.
  static SymExpr number(mpq_class q) {
    SymExpr e;
    e.kind = Kind::Num;
    e.num = std::move(q);
    e.num.canonicalize();
    return e;
  }
  static SymExpr leaf(Kind k) {
    SymExpr e;
    e.kind = k;
    return e;
  }
  static SymExpr pi() { return leaf(Kind::Pi); }
  static SymExpr e_const() { return leaf(Kind::E); }
  static SymExpr complex_infinity() { return leaf(Kind::ComplexInfinity); }
  static SymExpr nan() { return leaf(Kind::NaN); }
  static SymExpr symbol(SymName n) {
    SymExpr e;
    e.kind = Kind::Symbol;
    e.name = std::move(n);
    return e;
  }
  static SymExpr symbol(std::string_view n) { return symbol(std::make_shared<const std::string>(n)); }

  // Direct builds of compound forms, taken as given: the caller supplies canonical parts in
  // canonical order (the constructors of the symbolic subsystem are the normal way in).
  static SymExpr add_direct(std::vector<SymExpr> items) { return list_direct(Kind::Add, std::move(items)); }
  static SymExpr mul_direct(std::vector<SymExpr> items) { return list_direct(Kind::Mul, std::move(items)); }
  static SymExpr pow_direct(SymExpr b, SymExpr p) {
    SymExpr e;
    e.kind = Kind::Pow;
    e.base = std::make_shared<const SymExpr>(std::move(b));
    e.exponent = std::make_shared<const SymExpr>(std::move(p));
    return e;
  }
  static SymExpr func_direct(FuncKind f, SymExpr a) {
    SymExpr e;
    e.kind = Kind::Func;
    e.func = f;
    e.arg = std::make_shared<const SymExpr>(std::move(a));
    return e;
  }

  bool is_number() const { return kind == Kind::Num; }
  bool is_number(long n) const { return kind == Kind::Num && num == n; }

 private:
  static SymExpr list_direct(Kind k, std::vector<SymExpr> items) {
    SymExpr e;
    e.kind = k;
    e.terms = std::make_shared<const std::vector<SymExpr>>(std::move(items));
    return e;
  }
};

// A polynomial in one generator: rational coefficients, or, when some coefficient is not a
// rational number, an empty `coeffs` and the expression coefficients in `non_rational`.
struct Poly {
  std::vector<mpq_class> coeffs;  // lowest degree first, no trailing zeros
  SymName generator;
  std::optional<std::vector<SymExpr>> non_rational;  // coefficients when not over the rationals
};

struct SymBox : py::Box {
  SymExpr expr;
};
struct PolyBox : py::Box {
  Poly poly;
};

using SymbolLookup = std::function<std::optional<double>(std::string_view)>;

// One replacement of `expr_subs`: every symbol of that name becomes the expression.
struct SubsPair {
  SymName name;
  SymExpr expr;
};
using SubsPairs = std::vector<SubsPair>;

// The model: canonical order, structural equality, cloning, free symbols, coefficient split.
enum class ExprOrder : int8_t { Less = -1, Equal = 0, Greater = 1 };
ExprOrder expr_cmp(const SymExpr& a, const SymExpr& b);
bool expr_eq(const SymExpr& x, const SymExpr& y);
SymExpr expr_clone(const SymExpr& e);
std::vector<SymName> expr_free_symbols(const SymExpr& e);
// (coefficient, rest) whose product is e: a number q gives (q, 1), a product led by q gives
// (q, the other factors), anything else (1, e).
std::pair<mpq_class, SymExpr> split_coefficient(const SymExpr& e);

// Text and evaluation.
std::string expr_print(const SymExpr& e);
std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup);

// Runtime values.
py::PyValue expr_into_value(SymExpr e);
py::PyValue poly_into_value(Poly p);
std::optional<SymExpr> value_to_expr(const py::PyValue& v);
py::Result<SymExpr> value_as_expr(const py::PyValue& v);
py::Result<SymName> value_as_symbol(const py::PyValue& v);
py::PyErr make_type_error(std::string_view message);
py::PyErr err_eval_needs_point();

// Operators, rewrites and the functions reached by name.
SymExpr expr_neg(const SymExpr& e);
py::HandOff<py::PyValue> sym_binop(const py::PyValue& a, const py::PyValue& b, std::string_view op);
SymExpr expr_expand(const SymExpr& e);
SymExpr expr_subs(const SymExpr& e, const SubsPairs& pairs);
void drop_subs_pairs(SubsPairs pairs);
py::Result<SubsPairs> subs_pairs_from_args(std::span<const py::DictEntry> entries);
py::PyResult sym_call(std::string_view name, std::span<const py::PyValue> args);

// Polynomials over the rationals.
SymExpr poly_to_expr(const Poly& p);
Poly poly_neg(const Poly& p);
Poly poly_monic(const Poly& p);
Poly poly_diff(const Poly& p);
SymExpr poly_eval_rational(std::span<const mpq_class> coeffs, const mpq_class& x);

}  // namespace ov::sym
