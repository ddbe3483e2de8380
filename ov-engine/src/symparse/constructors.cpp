// Constructors over the symbolic core's own: each builds the canonical form directly and holds
// it to the bounds that the runtime's operators hold their results to.
#include "ov/symparse/constructors.h"

#include "ov/py/error.h"

namespace ov::symparse {
namespace {

using sym::SymExpr;

// The result of one construction, or the message of the first bound it passed.
Constructed checked(const sym::LimitScope& scope, SymExpr e) {
  if (std::optional<py::PyErr> err = scope.failure()) return std::unexpected(std::move(err->message));
  if (e.depth > sym::MAX_EXPR_DEPTH) return std::unexpected(std::string(sym::MSG_EXPR_TOO_DEEP));
  if (e.size > sym::MAX_EXPR_SIZE) return std::unexpected(std::string(sym::MSG_EXPR_TOO_LARGE));
  return e;
}

}  // namespace

Constructed sum_of(SymExpr a, SymExpr b) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_add2(std::move(a), std::move(b)));
}

Constructed product_of(SymExpr a, SymExpr b) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_mul2(std::move(a), std::move(b)));
}

Constructed quotient_of(SymExpr a, SymExpr b) {
  // As the runtime's "/": any quotient by an exact zero is complex infinity.
  if (b.is_number(0)) return SymExpr::complex_infinity();
  sym::LimitScope scope;
  return checked(scope, sym::expr_div(std::move(a), std::move(b)));
}

Constructed power_of(SymExpr base, SymExpr exponent) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_pow(std::move(base), std::move(exponent)));
}

Constructed sqrt_of(SymExpr a) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_sqrt(std::move(a)));
}

Constructed apply_function(sym::FuncKind kind, SymExpr a) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_func(kind, std::move(a)));
}

SymExpr constructed(Constructed c) {
  if (!c) py::internal_failure(std::string(MSG_CONSTRUCTOR_REFUSED) + c.error());
  return std::move(*c);
}

}  // namespace ov::symparse
