// Point evaluators, their per-thread registry, and derivatives at a point from Taylor series:
// one direction for a single parameter, a least-squares fit over many directions for mixed ones.
#include "ov/pysym/point_eval.h"

#include <cmath>
#include <memory>

#include "ov/py/convert.h"
#include "ov/pympf/mpf.h"
#include "ov/pysym/sym_eval.h"
#include "ov/pysym/taylor.h"
#include "ov/pysym/tree_eval.h"
#include "ov/sym/numeric_derivative.h"

namespace ov::pysym {
namespace {

using sym::SymExpr;
using sym::SymName;
using Kind = SymExpr::Kind;

// The "{}" is replaced by the name of the Python error that a real evaluation would have raised,
// as in "the expression is not defined there (OverflowError)".
constexpr std::string_view MSG_NOT_DEFINED = "the expression is not defined there ({})";
constexpr std::string_view MSG_NOT_REAL = "the expression is not real there";
constexpr std::string_view MSG_UNEXPECTED_VARIABLE = "unexpected variable ";
constexpr std::string_view MSG_CANNOT_EVALUATE = "cannot evaluate ";
constexpr std::string_view MSG_MIXED_TOO_LARGE = "a mixed derivative of too high an order in too many variables";

// Replaces only the first "{}", which the message above has exactly once; the result is always of
// kind Value.
py::PyErr not_defined(std::string_view python_error) {
  std::string m(MSG_NOT_DEFINED);
  m.replace(m.find("{}"), 2, python_error);
  return py::PyErr{py::PyErrKind::Value, std::move(m)};
}
py::PyErr not_real() { return py::PyErr{py::PyErrKind::Value, std::string(MSG_NOT_REAL)}; }

// How the Taylor path reports a series that cannot be formed.
py::PyErr taylor_error(EvalFailure f) {
  // Differs from call_error only for ZeroDivision: the Taylor path raises a real ZeroDivision
  // error with an empty message, while a call reports a Value error that names ZeroDivisionError.
  switch (f) {
    case EvalFailure::ZeroDivision: return py::PyErr{py::PyErrKind::ZeroDivision, {}};
    case EvalFailure::Overflow: return not_defined("OverflowError");
    case EvalFailure::Undefined: return not_defined("ValueError");
    case EvalFailure::NotReal: return not_real();
  }
  // Reached only by an EvalFailure outside the four listed, which falls back to the ValueError
  // form.
  return not_defined("ValueError");
}

// How a call of an evaluator reports a value that cannot be computed.
py::PyErr call_error(EvalFailure f) {
  // Every failure of a call becomes a Value error; see taylor_error for the one case where the two
  // paths differ.
  switch (f) {
    case EvalFailure::ZeroDivision: return not_defined("ZeroDivisionError");
    case EvalFailure::Overflow: return not_defined("OverflowError");
    case EvalFailure::Undefined: return not_defined("ValueError");
    case EvalFailure::NotReal: return not_real();
  }
  return not_defined("ValueError");
}

// ---- The registry --------------------------------------------------------------------------

struct RegistryEntry {
  // The entry holds its own copies of the expression and parameter names, so a lookup can return
  // them after the evaluator is gone.
  SymExpr expr;
  std::weak_ptr<const PointEvaluator> alive;  // expires with the function value
  const void* identity;                       // the function value's box
  std::vector<SymName> names;
};

// The borrow cell guards the entries against being written while a read or write of them is still
// open on the same thread.
struct EvaluatorRegistry {
  py::BorrowCell borrow;
  std::vector<RegistryEntry> entries;
};

EvaluatorRegistry& registry() {
  // One registry per thread, so an evaluator made on one thread is never found by
  // registered_expression on another.
  thread_local EvaluatorRegistry r;
  return r;
}

// ---- Lookups of the Taylor walk ------------------------------------------------------------

// The point's coordinate of a parameter; a point shorter than the parameters is a broken invariant.
double point_coordinate(std::span<const double> values, size_t i) {
  // A missing coordinate is treated as a bug in the caller, not as a Python error.
  if (i >= values.size()) py::internal_failure("a point without a value for every parameter");
  return values[i];
}

SymbolLookup lookup_point_value(std::span<const SymName> names, std::span<const double> point) {
  // The lambda copies only the spans, so the point's storage must outlive every use of the lookup.
  return [=](std::string_view name) -> std::optional<ValueRate> {
    const std::optional<size_t> i = param_position(names, name);
    if (!i) return std::nullopt;
    // A rate of 0 makes each parameter a constant in the series, so coefficient 0 is the plain
    // value at the point.
    return ValueRate{point_coordinate(point, *i), 0.0};
  };
}

SymbolLookup lookup_point_direction(std::span<const SymName> names, std::span<const double> point,
                                    std::span<const double> direction) {
  return [=](std::string_view name) -> std::optional<ValueRate> {
    const std::optional<size_t> i = param_position(names, name);
    if (!i) return std::nullopt;
    // Each parameter moves as point[i] + t·direction[i], so the series is in t along that line.
    return ValueRate{point_coordinate(point, *i), point_coordinate(direction, *i)};
  };
}

// An argument of a call by its parameter's position; nothing past the end of the arguments.
sym::SymbolLookup lookup_param_f64(std::span<const SymName> names, std::span<const double> args) {
  return [=](std::string_view name) -> std::optional<double> {
    const std::optional<size_t> i = param_position(names, name);
    // A parameter with no argument gives nullopt, and the evaluator reports that itself.
    if (!i || *i >= args.size()) return std::nullopt;
    return args[*i];
  };
}

double factorial(uint64_t k) {
  // Exact in binary64 for small k; k of 0 or 1 gives 1.0.
  double f = 1.0;
  for (uint64_t i = 2; i <= k; ++i) f = f * static_cast<double>(i);
  return f;
}

double int_pow(double v, uint64_t a) {
  // An exponent of 0 gives 1 even for v = 0, which the fit rows need for components that do not
  // move.
  double r = 1.0;
  for (uint64_t i = 0; i < a; ++i) r = r * v;
  return r;
}

// M·x = b by Gaussian elimination with partial pivoting (a NaN counts as largest, the later row
// wins a tie); no test for a zero pivot.
std::vector<double> solve_normal_equations(std::vector<std::vector<double>> m, std::vector<double> b) {
  // Works on its own copies of M and b; n = 0 gives an empty result.
  const size_t n = b.size();
  for (size_t j = 0; j < n; ++j) {
    size_t pivot = j;
    double best = std::fabs(m[j][j]);
    for (size_t k = j + 1; k < n; ++k) {
      const double c = std::fabs(m[k][j]);
      // Once a NaN is chosen as best, no later row replaces it, so the first NaN wins over a later
      // NaN or number.
      if (std::isnan(c) || (!std::isnan(best) && c >= best)) {
        pivot = k;
        best = c;
      }
    }
    std::swap(m[j], m[pivot]);
    std::swap(b[j], b[pivot]);
    for (size_t k = j + 1; k < n; ++k) {
      const double f = m[k][j] / m[j][j];
      for (size_t l = j; l < n; ++l) m[k][l] = m[k][l] - f * m[j][l];
      b[k] = b[k] - f * b[j];
    }
  }
  std::vector<double> x(n, 0.0);
  // Back substitution from the last row up; the `i-- > 0` form stops after row 0 without wrapping.
  for (size_t i = n; i-- > 0;) {
    double sum = b[i];
    for (size_t l = i + 1; l < n; ++l) sum = sum - m[i][l] * x[l];
    x[i] = sum / m[i][i];
  }
  return x;
}

}  // namespace

py::Result<double> directional_derivative(const SymExpr& expr, std::span<const SymName> names,
                                          std::span<const double> point, std::span<const double> direction,
                                          uint64_t k) {
  // A direction may be longer than the parameters; only the first names.size() components are
  // read.
  if (direction.size() < names.size()) py::internal_failure("a direction without a component for every parameter");
  EvalResult<Series> s = expr_taylor(expr, lookup_point_direction(names, point, direction), k);
  if (!s) return std::unexpected(taylor_error(s.error()));
  // The k-th coefficient times k! is the k-th derivative along the direction; for example,
  // coefficient 3 at k = 2 gives 6.
  return (*s)[k] * factorial(k);
}

std::vector<std::vector<uint64_t>> enumerate_multi_indices(size_t h, uint64_t s) {
  // With no parameters, there is exactly one empty index for order 0 and none for any other order.
  if (h == 0) return s == 0 ? std::vector<std::vector<uint64_t>>{{}} : std::vector<std::vector<uint64_t>>{};
  if (h == 1) return {{s}};
  std::vector<std::vector<uint64_t>> out;
  // First component ascending, so h = 2, s = 2 gives (0,2), (1,1), (2,0).
  for (uint64_t first = 0; first <= s; ++first)
    for (std::vector<uint64_t>& rest : enumerate_multi_indices(h - 1, s - first)) {
      rest.insert(rest.begin(), first);
      out.push_back(std::move(rest));
    }
  return out;
}

py::Result<double> derivative_at_point(const SymExpr& expr, std::span<const SymName> names,
                                       std::span<const double> point, std::span<const uint64_t> orders) {
  const size_t n = names.size();
  if (orders.size() < n || point.size() < n) py::internal_failure("a point or orders shorter than the parameters");
  uint64_t s = 0;
  std::vector<size_t> selected;
  for (size_t i = 0; i < n; ++i) {
    // Checking each order before adding it keeps the running sum s from wrapping around.
    if (orders[i] > DERIVATIVE_ORDER_MAX || s + orders[i] > DERIVATIVE_ORDER_MAX)
      return py::unsupported("derivatives of order above " + std::to_string(DERIVATIVE_ORDER_MAX));
    s += orders[i];
    if (orders[i] != 0) selected.push_back(i);
  }
  const size_t h = selected.size();
  // Order zero is the value itself: the coefficient of a series with every rate 0.
  if (s == 0) {
    EvalResult<Series> v = expr_taylor(expr, lookup_point_value(names, point), 0);
    if (!v) return std::unexpected(taylor_error(v.error()));
    return (*v)[0];
  }
  // Only one parameter is differentiated, so a single direction along its axis gives the exact
  // answer with no fit.
  if (h == 1) {
    std::vector<double> unit(n, 0.0);
    unit[selected[0]] = 1.0;
    return directional_derivative(expr, names, point, unit, s);
  }
  // m = C(s + h - 1, h - 1) unknowns in the fit.
  double unknowns = 1.0;
  // This is the product over j of (s + j) / j; for h = 2 and s = 3 it gives 4, matching (0,3),
  // (1,2), (2,1) and (3,0). It is computed in double so that the limit is checked before the
  // tuples are listed.
  for (size_t j = 1; j < h; ++j) unknowns = unknowns * static_cast<double>(s + j) / static_cast<double>(j);
  if (h > MIXED_PARAMETERS_MAX || unknowns > static_cast<double>(MIXED_TERMS_MAX))
    return py::unsupported(std::string(MSG_MIXED_TOO_LARGE));

  const std::vector<std::vector<uint64_t>> indices = enumerate_multi_indices(h, s);
  std::vector<uint64_t> wanted;
  for (size_t i : selected) wanted.push_back(orders[i]);
  size_t target = 0;
  while (indices[target] != wanted) ++target;

  const size_t m = indices.size();
  std::vector<std::vector<double>> normal(m, std::vector<double>(m, 0.0));
  std::vector<double> rhs(m, 0.0);
  const double s_factorial = factorial(s);
  size_t directions = 1;
  // Every direction with components in {-2, -1, 0, 1, 2}, written as the base-5 digits of w.
  for (size_t j = 0; j < h; ++j) directions *= 5;
  for (size_t w = 0; w < directions; ++w) {
    std::vector<double> v(h);
    for (size_t j = 0, digits = w; j < h; ++j, digits /= 5) v[j] = static_cast<double>(digits % 5) - 2.0;
    // Keeping only v[0] of 1 or 2 drops the zero vector and each negated direction, whose s-th
    // derivative is only ±1 times that of its opposite; 2·5^(h-1) directions remain.
    if (!(v[0] > 0)) continue;
    std::vector<double> full(n, 0.0);
    for (size_t j = 0; j < h; ++j) full[selected[j]] = v[j];
    const double y = OV_TRY(directional_derivative(expr, names, point, full, s));
    std::vector<double> row(m);
    for (size_t a = 0; a < m; ++a) {
      double r = s_factorial;
      // The s-th derivative along v is the sum over tuples a of s!·∏ v_j^a_j / a_j! times the
      // partial ∂^a. For s = 2 and v = (1,1), the row is 1, 2, 1, so y = f_yy + 2·f_xy + f_xx.
      for (size_t j = 0; j < h; ++j) r = r * int_pow(v[j], indices[a][j]) / factorial(indices[a][j]);
      row[a] = r;
    }
    for (size_t a = 0; a < m; ++a) {
      rhs[a] = rhs[a] + y * row[a];
      for (size_t c = 0; c < m; ++c) normal[a][c] = normal[a][c] + row[a] * row[c];
    }
  }
  // The least-squares solution of the normal equations is accumulated as RᵀR and Rᵀy; only the
  // wanted partial is returned.
  return solve_normal_equations(std::move(normal), std::move(rhs))[target];
}

py::PyResult make_point_evaluator(const SymExpr& expr, std::span<const SymName> names) {
  // Every free symbol must be a parameter, otherwise a ValueError naming the first stray one is
  // raised.
  for (const SymName& s : sym::expr_free_symbols(expr))
    if (!param_position(names, *s)) return py::value_error(std::string(MSG_UNEXPECTED_VARIABLE) + *s);
  // The first node that no walk can evaluate: terms in order, a base before its exponent.
  const auto unevaluable = [](const auto& self, const SymExpr& e) -> std::optional<std::string_view> {
    // The lambda takes itself as a parameter so that it can recurse without a std::function.
    switch (e.kind) {
      case Kind::ComplexInfinity: return "ComplexInfinity";
      case Kind::NaN: return "NaN";
      case Kind::Add:
      case Kind::Mul:
        for (const SymExpr& t : *e.terms)
          if (auto u = self(self, t)) return u;
        return std::nullopt;
      case Kind::Pow:
        if (auto u = self(self, *e.base)) return u;
        return self(self, *e.exponent);
      case Kind::Func: return self(self, *e.arg);
      default: return std::nullopt;
    }
  };
  if (std::optional<std::string_view> u = unevaluable(unevaluable, expr))
    return py::value_error(std::string(MSG_CANNOT_EVALUATE) + std::string(*u));

  // The evaluator keeps the precision current when it was made, and point_eval_call evaluates at
  // that precision.
  auto evaluator = std::make_shared<const PointEvaluator>(
      PointEvaluator{std::vector<SymName>(names.begin(), names.end()), expr, py::py_context().mp_prec, true});
  // The weak pointer is taken before the shared pointer goes into the closure, so it expires when
  // the function value's closure is destroyed.
  std::weak_ptr<const PointEvaluator> alive = evaluator;
  py::PyValue fn = py::PyValue::new_function(
      [evaluator](std::span<const py::PyValue> args) { return point_eval_call(*evaluator, args); });

  EvaluatorRegistry& r = registry();
  py::WriteBorrow borrow(r.borrow);
  // Expired entries are removed only here, when a new evaluator is made.
  std::erase_if(r.entries, [](const RegistryEntry& e) { return e.alive.expired(); });
  // When the registry is full, the function is still returned but is not registered, so mp_diff
  // treats it as an ordinary function.
  if (r.entries.size() < EVALUATOR_REGISTRY_MAX)
    r.entries.push_back(RegistryEntry{expr, std::move(alive), &fn.function(), evaluator->names});
  return fn;
}

py::PyResult point_eval_call(const PointEvaluator& evaluator, std::span<const py::PyValue> args) {
  sym::ValueCursor cursor{args};
  std::optional<py::PyErr> error;
  // The mpf path is chosen by the precision current at the call, but the evaluation runs at the
  // evaluator's own precision.
  if (evaluator.mpmath && py::py_context().mp_prec > 53) {
    std::vector<pympf::MpfNum> values;
    while (std::optional<pympf::MpfNum> v = sym::next_value_as_mpf(cursor, error)) values.push_back(std::move(*v));
    // Any failed conversion becomes the generic TypeError, and the cursor's own error is dropped.
    if (error) return py::type_error(std::string(py::MSG_NUMBER_REQUIRED));
    EvalResult<pympf::MpfNum> r = sym_eval_mpf(evaluator.expr, evaluator.names, values, evaluator.precision);
    if (!r) return std::unexpected(call_error(r.error()));
    return pympf::value_from_mpf(std::move(*r));
  }
  std::vector<double> values;
  while (std::optional<double> v = sym::next_value_as_f64(cursor, error)) values.push_back(*v);
  if (error) return std::unexpected(std::move(*error));
  // The binary64 path keeps the cursor's error unchanged.
  EvalResult<double> r = evaluator.mpmath ? sym_eval_f64(evaluator.expr, lookup_param_f64(evaluator.names, values))
                                          : sym_eval_real(evaluator.expr, evaluator.names, values);
  if (!r) return std::unexpected(call_error(r.error()));
  return py::PyValue::from_float(*r);
}

std::optional<RegisteredExpression> registered_expression(const py::PyValue& f) {
  if (!f.is(py::Tag::Function)) return std::nullopt;
  EvaluatorRegistry& r = registry();
  py::ReadBorrow borrow(r.borrow);
  for (const RegistryEntry& e : r.entries)
    if (e.identity == &f.function() && !e.alive.expired()) return RegisteredExpression{e.expr, e.names};
  return std::nullopt;
}

size_t evaluator_registry_size() {
  EvaluatorRegistry& r = registry();
  py::ReadBorrow borrow(r.borrow);
  // Counts expired entries that are not yet removed as well.
  return r.entries.size();
}

}  // namespace ov::pysym
