// Numeric evaluation of the model's expression trees in complex binary64 over SI values by
// symbol, with a first-order error bound, and the analyses that judge a result: reliability,
// decimal magnitude beyond the binary64 range, sign, and a relation's residual sums.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ov/engine/pack.h"

namespace ov::engine {

// The values an expression reads, by symbol (SI values).
using SymbolMap = std::unordered_map<std::string, double>;

struct CValue {
  double re = 0;
  double im = 0;
};

// A value with a bound on the modulus of its absolute error.
struct BValue {
  double re = 0;
  double im = 0;
  double err = 0;
};

// A value, or the message of the first failure met in evaluation order.
template <class T>
using EvalResult = std::expected<T, std::string>;

EvalResult<CValue> eval_expr_node(const ExprNode& node, const SymbolMap& symbols);
EvalResult<BValue> eval_expr_bound(const ExprNode& node, const SymbolMap& symbols);

// The real Lambert W: branch -1 when `lower`, else the principal branch.
EvalResult<double> lambert_w(bool lower, double x);

// The bound is finite and at most half the value's modulus (zero for a zero value).
bool is_reliable(const SymbolMap& symbols, const ExprNode& node);
// log10 of the value's modulus, also where the value leaves the binary64 range; none when it
// cannot be told.
std::optional<double> log10_magnitude(const ExprNode& node, const SymbolMap& symbols);
// log10 of the modulus of a finite nonzero value; none otherwise.
std::optional<double> log10_abs(const SymbolMap& symbols, const ExprNode& node);
// Whether log10_magnitude can be trusted.
bool magnitude_reliable(const ExprNode& node, const SymbolMap& symbols);
// +1 or -1 for a real value, also beyond the binary64 range; none when unknown.
std::optional<double> sign_of(const ExprNode& node, const SymbolMap& symbols);
// The tree calls log1p somewhere.
bool contains_log1p(const ExprNode& node);
// With `name` bound to `value`: the sum of the terms' real values and the sum of their error
// bounds; none when a term fails or is not a finite real.
std::optional<std::pair<double, double>> eval_residual_sum(const std::vector<ExprNode>& terms, const SymbolMap& symbols,
                                                           std::string_view name, double value);

// Complex helpers on principal branches.
CValue expr_pow(CValue z, CValue w);
CValue expr_log(CValue z);
CValue expr_exp(CValue z);
CValue expr_sin(CValue z);
CValue expr_cos(CValue z);
CValue expr_asin(CValue z);
CValue expr_acos(CValue z);
// hypot(x, y) without spurious overflow or underflow.
double expr_abs(double x, double y);

}  // namespace ov::engine
