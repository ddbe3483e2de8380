// Truncated Taylor series of symbolic expressions in binary64 along a line through a point:
// one bottom-up walk in which every node yields its own power series, no symbolic derivative.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/pysym/eval_failure.h"
#include "ov/sym/sym_api.h"

namespace ov::pysym {

// c_0 .. c_N of one subexpression; always N+1 entries.
using Series = std::vector<double>;

// A symbol's value at the point and its rate of change along the line.
struct ValueRate {
  double value = 0.0;
  double rate = 0.0;
};
using SymbolLookup = std::function<std::optional<ValueRate>(std::string_view name)>;

// c_k = f^(k)(0) / k! of t ↦ f(point + t·direction), k = 0 .. n; n = 0 evaluates at the point.
EvalResult<Series> expr_taylor(const sym::SymExpr& expr, const SymbolLookup& lookup, size_t n);

// The primitives, each on series of one order n (the length of the operands).
Series series_const(double v, size_t n);
Series series_mul(const Series& a, const Series& b);
EvalResult<Series> series_recip(const Series& a);
EvalResult<Series> series_pow_real(const Series& a, double e);
// F(a) from F0 = F(a_0) and g, the series of F'(a).
Series series_from_derivative(const Series& a, const Series& g, double f0);
Series series_exp(const Series& a);
// (sin a, cos a), or (sinh a, cosh a).
std::pair<Series, Series> series_sin_cos(const Series& a, bool hyperbolic);
Series series_neg(Series a);
Series series_scale(Series a, double s);

}  // namespace ov::pysym
