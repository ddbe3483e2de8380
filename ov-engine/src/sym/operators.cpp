// The runtime's binary operators on expression and polynomial values: polynomial arithmetic
// while both operands are polynomials in one generator over the rationals, else the
// expression constructors.
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using py::PyValue;
using py::Tag;

// The same exponent bound that poly_coeffs accepts for a Pow, so both paths refuse the same
// powers.
constexpr unsigned long MAX_POLY_POWER = 512;

// A whole number from 0 to 512, read exactly from an int, a float, a bool or a number value.
std::optional<uint32_t> poly_power(const PyValue& b) {
  std::optional<SymExpr> e = value_to_expr(b);
  // Only a number with denominator 1 from 0 to 512 passes: 3 gives 3, while 5/2, -1 and 513 give
  // nothing.
  if (!e || !e->is_number() || e->num.get_den() != 1 || sgn(e->num) < 0 || e->num > MAX_POLY_POWER) return std::nullopt;
  // The range check above makes get_ui exact.
  return static_cast<uint32_t>(e->num.get_num().get_ui());
}

SymExpr expr_operation(SymExpr a, SymExpr b, py::BinOp op) {
  switch (op) {
    case py::BinOp::Add: return expr_add2(std::move(a), std::move(b));
    case py::BinOp::Sub: return expr_sub2(std::move(a), std::move(b));
    case py::BinOp::Mul: return expr_mul2(std::move(a), std::move(b));
    case py::BinOp::Div:
      // This answers before expr_div, so 0/0 and NaN/0 also give complex infinity, where the
      // product a * 0**-1 would give NaN.
      if (b.is_number(0)) return SymExpr::complex_infinity();
      return expr_div(std::move(a), std::move(b));
    case py::BinOp::Pow: return expr_pow(std::move(a), std::move(b));
    case py::BinOp::Or: break;
  }
  py::internal_failure("expr_operation: | is no operator of expressions");
}

py::PyResult poly_result(const LimitScope& scope, Poly p) {
  if (std::optional<py::PyErr> err = scope.failure()) return std::unexpected(std::move(*err));
  return poly_into_value(std::move(p));
}

}  // namespace

py::HandOff<PyValue> sym_binop(const PyValue& a, const PyValue& b, py::BinOp op) {
  const bool a_poly = a.is(Tag::Poly), b_poly = b.is(Tag::Poly);
  // Neither operand is a polynomial or expression, so the operator is left to other handlers.
  if (!a_poly && !b_poly && !a.is(Tag::Sym) && !b.is(Tag::Sym)) return py::NOT_MINE;
  LimitScope scope;
  if (a_poly || b_poly) {
    // The generator comes from the left operand when it is a polynomial, else from the right.
    const SymName& g = (a_poly ? a : b).box_as<PolyBox>().poly.generator;
    if (op == py::BinOp::Add || op == py::BinOp::Sub || op == py::BinOp::Mul) {
      std::optional<Poly> pa = value_to_poly(g, a);
      // b is converted only after a converts.
      std::optional<Poly> pb = pa ? value_to_poly(g, b) : std::nullopt;
      if (pa && pb) {
        if (op == py::BinOp::Add) return poly_result(scope, poly_add(*pa, pb->coeffs));
        if (op == py::BinOp::Sub) return poly_result(scope, poly_add(*pa, poly_neg(*pb).coeffs));
        return poly_result(scope, poly_mul(*pa, pb->coeffs));
      }
    } else if (op == py::BinOp::Pow && a_poly && !a.box_as<PolyBox>().poly.non_rational) {
      if (std::optional<uint32_t> n = poly_power(b)) return poly_result(scope, poly_pow(a.box_as<PolyBox>().poly, *n));
    }
    // Division, failed conversions and refused powers end here; expr_result then checks the noted
    // bound, depth and size.
    SymExpr ea = OV_TRY(value_as_expr(a));
    SymExpr eb = OV_TRY(value_as_expr(b));
    return expr_result(expr_operation(std::move(ea), std::move(eb), op));
  }
  std::optional<SymExpr> ea = value_to_expr(a);
  std::optional<SymExpr> eb = ea ? value_to_expr(b) : std::nullopt;
  if (!ea || !eb) return py::unsupported_operand(py::binop_text(op));
  return expr_result(expr_operation(std::move(*ea), std::move(*eb), op));
}

}  // namespace ov::sym
