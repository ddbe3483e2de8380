// The canonicalising constructors that reading and the Taylor walk use: the symbolic core's
// sums, products, quotients, powers and function applications, as the runtime's operators and
// functions by name build them.
#pragma once

#include <expected>
#include <string>

#include "ov/sym/sym_api.h"

namespace ov::symparse {

// One construction: the canonical form, or the message of the runtime's bound that the form
// would pass. Text of a few hundred characters can still ask for an exact number beyond the
// runtime's integer bound ((((9**64)**64)**64)**64), which is refused as the runtime's own
// operators refuse it, with its size error.
using Constructed = std::expected<sym::SymExpr, std::string>;

Constructed sum_of(sym::SymExpr a, sym::SymExpr b);
Constructed product_of(sym::SymExpr a, sym::SymExpr b);
// a times b raised to -1.
Constructed quotient_of(sym::SymExpr a, sym::SymExpr b);
Constructed power_of(sym::SymExpr base, sym::SymExpr exponent);
Constructed sqrt_of(sym::SymExpr a);
Constructed apply_function(sym::FuncKind kind, sym::SymExpr a);

// What the internal failure says when a construction that cannot pass a bound did.
inline constexpr std::string_view MSG_CONSTRUCTOR_REFUSED = "symbolic constructor refused: ";

// The form of a construction over parts already held to the bounds (the Taylor walk's log of a
// base), where a refusal is a broken invariant.
sym::SymExpr constructed(Constructed c);

}  // namespace ov::symparse
