// What the constructors share to stay within the runtime's bounds (the bounds themselves and
// the scopes of the entry points are in sym_api.h).
#pragma once

#include "ov/sym/sym_api.h"

namespace ov::sym {

// e itself, or NaN after noting the bound when e is nested too deep or too large.
SymExpr within_bounds(SymExpr e);
// Whether the integer stays within the runtime's integer size bound.
bool integer_fits(const mpz_class& z);
// Whether both parts of q fit; otherwise notes the size error and makes q a small stand-in.
bool rational_fits(mpq_class& q);
void note_size_error();

}  // namespace ov::sym
