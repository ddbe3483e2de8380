// The permissive binary64 value of an expression, which the symbolic functions N and sign and
// the evaluators at a point use: infinities and NaN are values, and only a division by zero, an
// undefined part or a value that is not real is a failure.
#pragma once

#include <expected>

#include "ov/sym/sym_api.h"

namespace ov::pysym {

// Each symbol's value from the lookup (Undefined when it has none).
std::expected<double, sym::EvalFailure> sym_eval_f64(const sym::SymExpr& e, const sym::ValueLookup& lookup);

}  // namespace ov::pysym
