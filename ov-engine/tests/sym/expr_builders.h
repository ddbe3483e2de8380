// Test builders of canonical expressions through the constructors: an Ex wraps a SymExpr, so
// that the tables read as the values they name (x + x, sqrt(2) * sqrt(3), sin(-x)).
#pragma once

#include <string>

#include "ov/sym/sym_api.h"

namespace ov::sym::testing {

struct Ex {
  SymExpr e;
  Ex(SymExpr x) : e(std::move(x)) {}     // NOLINT: implicit on purpose, so tables stay short
  Ex(long n) : e(SymExpr::number(n)) {}  // NOLINT
};

inline Ex q(long n, long d) { return SymExpr::number(mpq_class(n, d)); }
inline Ex s(const char* name) { return SymExpr::symbol(name); }
inline Ex operator+(Ex a, Ex b) { return expr_add2(std::move(a.e), std::move(b.e)); }
inline Ex operator-(Ex a, Ex b) { return expr_sub2(std::move(a.e), std::move(b.e)); }
inline Ex operator-(Ex a) { return expr_neg(a.e); }
inline Ex operator*(Ex a, Ex b) { return expr_mul2(std::move(a.e), std::move(b.e)); }
inline Ex operator/(Ex a, Ex b) { return expr_div(std::move(a.e), std::move(b.e)); }
inline Ex pw(Ex b, Ex p) { return expr_pow(std::move(b.e), std::move(p.e)); }
inline Ex sqrt(Ex x) { return expr_sqrt(std::move(x.e)); }
inline Ex f(FuncKind k, Ex a) { return expr_func(k, std::move(a.e)); }
inline Ex sin(Ex a) { return f(FuncKind::Sin, std::move(a)); }
inline Ex cos(Ex a) { return f(FuncKind::Cos, std::move(a)); }
inline Ex tan(Ex a) { return f(FuncKind::Tan, std::move(a)); }
inline Ex exp(Ex a) { return f(FuncKind::Exp, std::move(a)); }
inline Ex log(Ex a) { return f(FuncKind::Log, std::move(a)); }
inline Ex abs_(Ex a) { return f(FuncKind::Abs, std::move(a)); }

inline const Ex x = s("x"), y = s("y"), z = s("z");
inline const Ex pi = SymExpr::pi(), E = SymExpr::e_const(), zoo = SymExpr::complex_infinity(), nan = SymExpr::nan();

inline std::string text(const Ex& a) { return expr_print(a.e); }

// The stored structure, without the printer's reordering: [a, b, ...] for sums and products,
// (base)**(exponent) for powers, f(...) for functions.
inline std::string structure(const SymExpr& e) {
  using Kind = SymExpr::Kind;
  switch (e.kind) {
    case Kind::Add:
    case Kind::Mul: {
      std::string out = e.kind == Kind::Add ? "+[" : "*[";
      for (size_t i = 0; i < e.terms->size(); ++i) out += (i ? ", " : "") + structure((*e.terms)[i]);
      return out + "]";
    }
    case Kind::Pow: return "(" + structure(*e.base) + ")**(" + structure(*e.exponent) + ")";
    case Kind::Func: return std::string(func_kind_name(e.func)) + "(" + structure(*e.arg) + ")";
    default: return expr_print(e);
  }
}
inline std::string structure(const Ex& a) { return structure(a.e); }

}  // namespace ov::sym::testing
