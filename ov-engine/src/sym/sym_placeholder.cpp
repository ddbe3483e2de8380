// Stand-ins for the symbolic operations that need the canonical constructors, which do not
// exist yet: they answer exactly for numbers, constants and symbols, and otherwise refuse with
// "symbolic expressions are not available" (or, where the interface cannot fail, keep the
// expression's structure as it is). The symbolic subsystem replaces this file.
#include <cmath>
#include <limits>

#include "ov/py/convert.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;
using py::PyValue;
using py::Tag;

// Shared refusal message for every operation that needs the symbolic constructors; sym_diff_call,
// sym_binop and sym_call all return it.
constexpr std::string_view MSG_NOT_AVAILABLE = "symbolic expressions are not available";

// The names that sym_call will know once the symbolic functions exist.
constexpr std::string_view SYMBOLIC_FUNCTIONS[] = {"sin",  "cos",  "tan",  "sec",  "csc",  "cot",  "asin",
                                                   "acos", "atan", "sinh", "cosh", "tanh", "exp",  "log",
                                                   "Abs",  "sqrt", "Poly", "sign", "prod", "S"};

// Linear scan over the twenty names; sym_call uses it to tell a known symbolic function, refused
// with the shared message, from an unknown name, refused under its own name.
bool is_symbolic_function(std::string_view name) {
  for (std::string_view n : SYMBOLIC_FUNCTIONS)
    if (n == name) return true;
  return false;
}

// v**k by binary powering, k a 32-bit integer.
double int_power(double v, int64_t k) {
  // The loop works on the magnitude's bits, and the sign is applied only at the end. Trace for
  // v=2, k=5: m=5 gives result=2; then v=4, m=2 (even, skipped); then v=16, m=1, result=32.
  uint64_t m = k < 0 ? static_cast<uint64_t>(-k) : static_cast<uint64_t>(k);
  double result = (m & 1) ? v : 1.0;
  while (m > 1) {
    v = v * v;
    m /= 2;
    if (m & 1) result = result * v;
  }
  // A negative exponent takes the reciprocal, so v=2, k=-2 gives 1/4; the Pow case refuses a zero
  // base with a negative k before calling here.
  return k < 0 ? 1.0 / result : result;
}

// An infinity or nan becomes "no value", so an evaluation that overflows fails instead of yielding
// a non-finite number.
std::optional<double> finite_or_fail(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

// The derivative of a leaf; nothing for compound forms, which need the constructors.
std::optional<SymExpr> leaf_diff(const SymExpr& e, const std::string& x) {
  // Numbers, pi and e give 0; a symbol gives 1 only when its name equals x; zoo and nan give nan.
  switch (e.kind) {
    case Kind::Num:
    case Kind::Pi:
    case Kind::E: return SymExpr::number(0);
    case Kind::Symbol: return SymExpr::number(*e.name == x ? 1 : 0);
    case Kind::ComplexInfinity:
    case Kind::NaN: return SymExpr::nan();
    default: return std::nullopt;
  }
}

// The count after a variable of diff: truncated toward zero, negative or NaN as 0.
uint64_t diff_count(double c) {
  // The negated test also catches nan, which compares false with everything: 2.9 gives 2, while -1
  // and nan give 0.
  if (!(c > 0)) return 0;
  // 2**64 and above saturate to the largest count instead of overflowing the cast; the loop in
  // sym_diff_call stops far earlier once the derivative settles.
  if (c >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(c);
}

// Reads diff(expr, var, [count], var, [count], ...): each variable may be followed by an Int or
// Float count, 1 by default, and the variables are applied in turn to the running result.
py::PyResult sym_diff_call(std::span<const PyValue> args) {
  if (args.empty()) return py::type_error("sympy.diff() missing an argument");
  SymExpr e = OV_TRY(value_as_expr(args[0]));
  if (args.size() < 2) return py::type_error("diff() needs a variable");
  size_t i = 1;
  while (i < args.size()) {
    SymName var = OV_TRY(value_as_symbol(args[i]));
    ++i;
    uint64_t count = 1;
    // Only a number directly after a variable is taken as its count; any other argument is read as
    // the next variable.
    if (i < args.size() && (args[i].is(Tag::Int) || args[i].is(Tag::Float))) {
      count = diff_count(OV_TRY(py::value_to_float(args[i])));
      ++i;
    }
    for (uint64_t n = 0; n < count; ++n) {
      std::optional<SymExpr> d = leaf_diff(e, *var);
      // A compound expression at any step refuses the whole call.
      if (!d) return py::unsupported(std::string(MSG_NOT_AVAILABLE));
      // Tested before the move replaces e. Example: diff(x, x, 3) turns x into 1, then 1 into 0,
      // which settles, so the third pass never runs.
      const bool settled = d->is_number(0) || d->kind == Kind::NaN;
      e = std::move(*d);
      if (settled) break;  // further derivatives of 0 (or nan) are the same
    }
  }
  return expr_into_value(std::move(e));
}

// Ints and floats convert directly; any other value is read as an expression and evaluated with no
// symbol values known.
py::PyResult sym_n_call(std::span<const PyValue> args) {
  if (args.empty()) return py::type_error("sympy.N() missing an argument");
  const PyValue& v = args[0];
  if (v.is(Tag::Int) || v.is(Tag::Float)) return PyValue::from_float(OV_TRY(py::value_to_float(v)));
  SymExpr e = OV_TRY(value_as_expr(v));
  auto knows_no_symbol = [](std::string_view) -> std::optional<double> { return std::nullopt; };
  std::optional<double> x = expr_eval_f64(e, knows_no_symbol);
  // An expression that does not evaluate, such as one with a free symbol or a function, gives nan
  // rather than an error.
  return PyValue::from_float(x ? *x : std::numeric_limits<double>::quiet_NaN());
}

// Structural substitution; compound forms keep their shape (not re-canonicalised).
SymExpr subs_structural(const SymExpr& e, const SubsPairs& pairs) {
  // Pairs are searched in order and the first matching name wins; sums, products, powers and
  // applications are rebuilt from substituted parts through the direct constructors, and any other
  // kind is returned as it is.
  switch (e.kind) {
    case Kind::Symbol:
      for (const SubsPair& p : pairs)
        if (*p.name == *e.name) return expr_clone(p.expr);
      return e;
    case Kind::Add:
    case Kind::Mul: {
      std::vector<SymExpr> items;
      items.reserve(e.terms->size());
      for (const SymExpr& t : *e.terms) items.push_back(subs_structural(t, pairs));
      return e.kind == Kind::Add ? SymExpr::add_direct(std::move(items)) : SymExpr::mul_direct(std::move(items));
    }
    case Kind::Pow: return SymExpr::pow_direct(subs_structural(*e.base, pairs), subs_structural(*e.exponent, pairs));
    case Kind::Func: return SymExpr::func_direct(e.func, subs_structural(*e.arg, pairs));
    default: return e;
  }
}

// expr_subs uses a false answer to skip the rebuild.
bool mentions_any(const SymExpr& e, const SubsPairs& pairs) {
  for (const SymName& n : expr_free_symbols(e))
    for (const SubsPair& p : pairs)
      if (*p.name == *n) return true;
  return false;
}

}  // namespace

// Evaluates recursively to binary64 and fails as soon as any part fails; symbol values come from
// lookup, and an empty lookup fails on every symbol.
std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup) {
  switch (e.kind) {
    case Kind::Num: return py::rational_to_f64(e.num);
    case Kind::Pi: return 3.141592653589793;
    case Kind::E: return 2.718281828459045;
    case Kind::Symbol: {
      std::optional<double> v = lookup ? lookup(*e.name) : std::nullopt;
      if (!v) return std::nullopt;
      return finite_or_fail(*v);
    }
    case Kind::Add: {
      double sum = 0.0;
      for (const SymExpr& t : *e.terms) {
        std::optional<double> v = expr_eval_f64(t, lookup);
        if (!v) return std::nullopt;
        sum = sum + *v;
      }
      // Only the final sum is checked; an infinity that meets an opposite one becomes nan and
      // fails here as well.
      return finite_or_fail(sum);
    }
    case Kind::Mul: {
      double prod = 1.0;
      for (const SymExpr& f : *e.terms) {
        std::optional<double> v = expr_eval_f64(f, lookup);
        if (!v) return std::nullopt;
        prod = prod * *v;
      }
      return finite_or_fail(prod);
    }
    case Kind::Pow: {
      std::optional<double> v = expr_eval_f64(*e.base, lookup);
      if (!v) return std::nullopt;
      const SymExpr& n = *e.exponent;
      // Whole and half exponents answer without the result check, so pi**1000 is infinite.
      if (n.is_number() && n.num.get_den() == 1) {
        // The integer exponent must fit a long and then 32 bits, so an exponent of 2**40 has no
        // value.
        if (!n.num.get_num().fits_sint_p()) return std::nullopt;
        const long k = n.num.get_num().get_si();
        if (k < INT32_MIN || k > INT32_MAX) return std::nullopt;
        // Zero to a negative whole power would divide by zero, so 0**-1 has no value.
        if (*v == 0.0 && k < 0) return std::nullopt;
        return int_power(*v, k);
      }
      // Only the exact exponent 1/2 is a square root; a negative base has no real value.
      if (n.is_number() && n.num == mpq_class(1, 2)) {
        if (*v < 0) return std::nullopt;
        return std::sqrt(*v);
      }
      return std::nullopt;  // general powers come with the symbolic evaluator
    }
    default: return std::nullopt;  // functions, zoo and nan
  }
}

// Numbers negate directly, zoo and nan stay unchanged, sums negate term by term, products change
// their leading numeric coefficient, and any other form becomes a product with -1 in front.
SymExpr expr_neg(const SymExpr& e) {
  switch (e.kind) {
    case Kind::Num: return SymExpr::number(-e.num);
    case Kind::ComplexInfinity:
    case Kind::NaN: return e;
    case Kind::Add: {
      // -1 is distributed over a sum; the negated terms take their canonical order again.
      std::vector<SymExpr> terms;
      terms.reserve(e.terms->size());
      for (const SymExpr& t : *e.terms) terms.push_back(expr_neg(t));
      // stable_sort keeps terms that compare equal in their former order.
      std::stable_sort(terms.begin(), terms.end(),
                       [](const SymExpr& a, const SymExpr& b) { return expr_cmp(a, b) == ExprOrder::Less; });
      return SymExpr::add_direct(std::move(terms));
    }
    case Kind::Mul: {
      const std::vector<SymExpr>& f = *e.terms;
      if (!f.empty() && f.front().is_number()) {
        mpq_class c = -f.front().num;
        // When the coefficient becomes 1 it is dropped: -(-1*x*y) gives x*y, and -(-1*x) gives x
        // alone, not a one-factor product.
        if (c == 1) {
          if (f.size() == 2) return f[1];
          return SymExpr::mul_direct(std::vector<SymExpr>(f.begin() + 1, f.end()));
        }
        std::vector<SymExpr> items = f;
        items.front() = SymExpr::number(std::move(c));
        return SymExpr::mul_direct(std::move(items));
      }
      std::vector<SymExpr> items;
      items.reserve(f.size() + 1);
      items.push_back(SymExpr::number(-1));
      items.insert(items.end(), f.begin(), f.end());
      return SymExpr::mul_direct(std::move(items));
    }
    default: return SymExpr::mul_direct({SymExpr::number(-1), e});
  }
}

py::HandOff<PyValue> sym_binop(const PyValue& a, const PyValue& b, std::string_view /*op*/) {
  const auto symbolic = [](const PyValue& v) { return v.is(Tag::Sym) || v.is(Tag::Poly); };
  // NOT_MINE, when neither operand is a Sym or Poly, lets other handlers take the operation; with
  // any symbolic operand every operator is refused.
  if (!symbolic(a) && !symbolic(b)) return py::NOT_MINE;
  return py::unsupported(std::string(MSG_NOT_AVAILABLE));
}

// Expansion returns an unchanged copy.
SymExpr expr_expand(const SymExpr& e) { return expr_clone(e); }

SymExpr expr_subs(const SymExpr& e, const SubsPairs& pairs) {
  // With no pairs, or none of their names free in e, the expression is copied instead of rebuilt.
  if (pairs.empty() || !mentions_any(e, pairs)) return expr_clone(e);
  return subs_structural(e, pairs);
}

// N and diff are answered here; names in SYMBOLIC_FUNCTIONS get the shared message; any other name
// is refused as "sympy." plus the name.
py::PyResult sym_call(std::string_view name, std::span<const PyValue> args) {
  if (name == "N") return sym_n_call(args);
  if (name == "diff") return sym_diff_call(args);
  if (is_symbolic_function(name)) return py::unsupported(std::string(MSG_NOT_AVAILABLE));
  return py::unsupported("sympy." + std::string(name));
}

}  // namespace ov::sym
