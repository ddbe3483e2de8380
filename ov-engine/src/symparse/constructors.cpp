// Constructors over the symbolic core's own: each builds the canonical form directly and holds
// it to the bounds that the runtime's operators hold their results to.
#include "ov/symparse/constructors.h"

#include "ov/py/error.h"

namespace ov::symparse {
namespace {

using sym::SymExpr;

[[noreturn]] void refused(std::string_view message) {
  py::internal_failure(std::string(MSG_CONSTRUCTOR_REFUSED) + std::string(message));
}

// The result of one construction, which no bound may have stopped: the texts read and the
// series walked are far inside every bound, so passing one is a broken invariant.
SymExpr checked(const sym::LimitScope& scope, SymExpr e) {
  if (std::optional<py::PyErr> err = scope.failure()) refused(err->message);
  if (e.depth > sym::MAX_EXPR_DEPTH) refused(sym::MSG_EXPR_TOO_DEEP);
  if (e.size > sym::MAX_EXPR_SIZE) refused(sym::MSG_EXPR_TOO_LARGE);
  return e;
}

}  // namespace

SymExpr sum_of(SymExpr a, SymExpr b) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_add2(std::move(a), std::move(b)));
}

SymExpr product_of(SymExpr a, SymExpr b) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_mul2(std::move(a), std::move(b)));
}

SymExpr quotient_of(SymExpr a, SymExpr b) {
  // As the runtime's "/": any quotient by an exact zero is complex infinity.
  if (b.is_number(0)) return SymExpr::complex_infinity();
  sym::LimitScope scope;
  return checked(scope, sym::expr_div(std::move(a), std::move(b)));
}

SymExpr power_of(SymExpr base, SymExpr exponent) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_pow(std::move(base), std::move(exponent)));
}

SymExpr sqrt_of(SymExpr a) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_sqrt(std::move(a)));
}

SymExpr apply_function(sym::FuncKind kind, SymExpr a) {
  sym::LimitScope scope;
  return checked(scope, sym::expr_func(kind, std::move(a)));
}

}  // namespace ov::symparse
