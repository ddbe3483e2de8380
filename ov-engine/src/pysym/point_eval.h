// Evaluators at a point: function values that stand for a symbolic expression with named
// parameters, the per-thread registry through which mpmath's diff recognises them, and the
// derivatives at a point computed from truncated Taylor series.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ov/py/value.h"
#include "ov/sym/sym_api.h"

namespace ov::pysym {

// Registered evaluators per thread; one more still works but is not registered.
inline constexpr size_t EVALUATOR_REGISTRY_MAX = 4096;
// Mixed derivatives fit a polynomial over 2·5^(h-1) directions for h parameters; these bound
// that work for direct callers (mpmath's diff asks for one first derivative).
inline constexpr size_t MIXED_PARAMETERS_MAX = 6;
inline constexpr size_t MIXED_TERMS_MAX = 256;  // unknowns of the fit
inline constexpr uint64_t DERIVATIVE_ORDER_MAX = 64;

// The data of a point evaluator's function value.
struct PointEvaluator {
  std::vector<sym::SymName> names;
  sym::SymExpr expr;
  uint64_t precision = 53;  // the working precision when it was made; used for its numbers
  bool mpmath = true;       // multi-precision above 53 bits and the permissive binary64 walk
};

// ∂^orders f at the point (orders at least as long as names; all zero: the value of f).
py::Result<double> derivative_at_point(const sym::SymExpr& expr, std::span<const sym::SymName> names,
                                       std::span<const double> point, std::span<const uint64_t> orders);

// The k-th derivative of t ↦ f(point + t·direction) at t = 0.
py::Result<double> directional_derivative(const sym::SymExpr& expr, std::span<const sym::SymName> names,
                                          std::span<const double> point, std::span<const double> direction, uint64_t k);

// The multi-indices of h counts with sum s, the first count ascending slowest.
std::vector<std::vector<uint64_t>> enumerate_multi_indices(size_t h, uint64_t s);

// A new function value for the expression with these parameters, registered on this thread.
py::PyResult make_point_evaluator(const sym::SymExpr& expr, std::span<const sym::SymName> names);

// The evaluator's expression at the argument values (missing ones leave their symbol unknown,
// extra ones are ignored).
py::PyResult point_eval_call(const PointEvaluator& evaluator, std::span<const py::PyValue> args);

// A copy of the expression and parameter names of the live registered evaluator that is this
// very function value, or nothing.
struct RegisteredExpression {
  sym::SymExpr expr;
  std::vector<sym::SymName> names;
};
std::optional<RegisteredExpression> registered_expression(const py::PyValue& f);

// The number of live and dead entries in this thread's registry (for tests of its bound).
size_t evaluator_registry_size();

}  // namespace ov::pysym
