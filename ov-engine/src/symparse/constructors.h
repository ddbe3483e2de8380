// The canonicalising constructors that reading and the Taylor walk use: the symbolic core's
// sums, products, quotients, powers and function applications, as the runtime's operators and
// functions by name build them.
#pragma once

#include "ov/sym/sym_api.h"

namespace ov::symparse {

// What the internal failure says when the symbolic subsystem refuses to construct: the
// constructors cannot fail, so a refusal is a broken invariant.
inline constexpr std::string_view MSG_CONSTRUCTOR_REFUSED = "symbolic constructor refused: ";

sym::SymExpr sum_of(sym::SymExpr a, sym::SymExpr b);
sym::SymExpr product_of(sym::SymExpr a, sym::SymExpr b);
// a times b raised to -1.
sym::SymExpr quotient_of(sym::SymExpr a, sym::SymExpr b);
sym::SymExpr power_of(sym::SymExpr base, sym::SymExpr exponent);
sym::SymExpr sqrt_of(sym::SymExpr a);
sym::SymExpr apply_function(sym::FuncKind kind, sym::SymExpr a);

}  // namespace ov::symparse
