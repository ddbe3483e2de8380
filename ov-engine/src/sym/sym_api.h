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

enum class FuncKind : uint8_t;  // defined by the symbolic subsystem

struct SymExpr;
using SymPtr = std::shared_ptr<const SymExpr>;  // shared parts; values never cross threads
using SymName = std::shared_ptr<const std::string>;

// Variants, in this order: Num, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN.
struct SymExpr {
  enum class Kind : uint8_t { Num, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };
  Kind kind = Kind::NaN;
  mpq_class num;                                        // Num
  SymName name;                                         // Symbol
  std::shared_ptr<const std::vector<SymExpr>> terms;    // Add terms, Mul factors
  SymPtr base, exponent;                                // Pow
  FuncKind func{};                                      // Func
  SymPtr arg;                                           // Func

  static SymExpr number(mpq_class q) {
    SymExpr e;
    e.kind = Kind::Num;
    e.num = std::move(q);
    return e;
  }
  bool is_number() const { return kind == Kind::Num; }
};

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

std::string expr_print(const SymExpr& e);
SymExpr poly_to_expr(const Poly& p);
SymExpr expr_clone(const SymExpr& e);
std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup);
std::vector<SymName> expr_free_symbols(const SymExpr& e);
py::PyValue expr_into_value(SymExpr e);
SymExpr expr_neg(const SymExpr& e);
py::HandOff<py::PyValue> sym_binop(const py::PyValue& a, const py::PyValue& b, std::string_view op);
bool expr_eq(const SymExpr& x, const SymExpr& y);
std::optional<SymExpr> value_to_expr(const py::PyValue& v);
Poly poly_neg(const Poly& p);
py::PyValue poly_into_value(Poly p);

}  // namespace ov::sym
