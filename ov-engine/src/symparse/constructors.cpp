// Constructors over the symbolic subsystem's runtime entries: operands go in as expression
// values, and the canonical result comes back out of its value.
#include "ov/symparse/constructors.h"

#include "ov/py/error.h"

namespace ov::symparse {
namespace {

using sym::SymExpr;

[[noreturn]] void refused(const py::PyErr& e) {
  py::internal_failure(std::string(MSG_CONSTRUCTOR_REFUSED) + e.message);
}

SymExpr from_result(py::PyResult r) {
  if (!r) refused(r.error());
  py::Result<SymExpr> e = sym::value_as_expr(*r);
  if (!e) refused(e.error());
  return std::move(*e);
}

SymExpr binary(SymExpr a, SymExpr b, std::string_view op) {
  py::HandOff<py::PyValue> r =
      sym::sym_binop(sym::expr_into_value(std::move(a)), sym::expr_into_value(std::move(b)), op);
  if (!r.is_mine()) refused(py::PyErr{py::PyErrKind::Other, "an expression operand was not taken"});
  return from_result(std::move(r).take());
}

SymExpr call(std::string_view name, SymExpr a) {
  const py::PyValue arg = sym::expr_into_value(std::move(a));
  return from_result(sym::sym_call(name, std::span(&arg, 1)));
}

}  // namespace

SymExpr sum_of(SymExpr a, SymExpr b) { return binary(std::move(a), std::move(b), "+"); }
SymExpr product_of(SymExpr a, SymExpr b) { return binary(std::move(a), std::move(b), "*"); }
SymExpr quotient_of(SymExpr a, SymExpr b) { return binary(std::move(a), std::move(b), "/"); }
SymExpr power_of(SymExpr base, SymExpr exponent) { return binary(std::move(base), std::move(exponent), "**"); }
SymExpr sqrt_of(SymExpr a) { return call("sqrt", std::move(a)); }
SymExpr apply_function(sym::FuncKind kind, SymExpr a) { return call(sym::func_kind_name(kind), std::move(a)); }

}  // namespace ov::symparse
