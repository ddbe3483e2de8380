// The symbolic kinds as runtime values: their constructors and their type slots (operators,
// truth, text, equality and the methods of expressions and polynomials).
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ov/py/convert.h"
#include "ov/py/slots.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {

using py::PyValue;
using py::Tag;

// Wraps the expression in a new SymBox tagged Sym; poly_into_value does the same for polynomials
// with PolyBox and Tag::Poly.
PyValue expr_into_value(SymExpr e) {
  auto* box = new SymBox;
  box->expr = std::move(e);
  return PyValue::from_box(Tag::Sym, box);
}

PyValue poly_into_value(Poly p) {
  auto* box = new PolyBox;
  box->poly = std::move(p);
  return PyValue::from_box(Tag::Poly, box);
}

namespace {

using namespace ov::py;
using Args = std::span<const PyValue>;

constexpr std::string_view MSG_SUBS_ARGUMENTS = "subs() arguments";
constexpr std::string_view MSG_IRRATIONAL_POLY = " of a polynomial with irrational coefficients";
constexpr std::string_view MSG_EXPR_TO_FLOAT = "Cannot convert expression to float";

// ---- expression methods ------------------------------------------------------------------

PyResult expr_subs_method(const sym::SymExpr& e, Args args) {
  if (args.empty()) return type_error(".subs() missing an argument");
  sym::SubsPairs pairs;
  // Two call forms: subs({name: expr, ...}) with one dict, or subs(name, expr); arguments after
  // the second are not read.
  if (args.size() == 1) {
    if (!args[0].is(Tag::Dict)) return type_error(std::string(MSG_SUBS_ARGUMENTS));
    std::vector<DictEntry> entries;
    {
      // The entries are copied under a read borrow of the dict's cell, which ends before they are
      // converted.
      ReadBorrow r(args[0].dict().cell);
      entries = args[0].dict().entries;
    }
    pairs = OV_TRY(sym::subs_pairs_from_args(entries));
  } else {
    sym::SymName name = OV_TRY(sym::value_as_symbol(args[0]));
    sym::SymExpr replacement = OV_TRY(sym::value_as_expr(args[1]));
    pairs.push_back(sym::SubsPair{std::move(name), std::move(replacement)});
  }
  sym::SymExpr result = sym::expr_subs(e, pairs);
  // The pairs are released once the substitution has produced its result.
  sym::drop_subs_pairs(std::move(pairs));
  return sym::expr_result(std::move(result));
}

// Whether x is e or one of e's parts, at any depth. Parts are shared, so an expression may be
// a graph far smaller than its tree; each shared node is visited once, and an explicit stack
// keeps a deep expression off the call stack.
bool expr_occurs(const sym::SymExpr& x, const sym::SymExpr& e) {
  using Kind = sym::SymExpr::Kind;
  std::vector<const sym::SymExpr*> pending{&e};
  std::unordered_set<const sym::SymExpr*> seen;
  while (!pending.empty()) {
    const sym::SymExpr* node = pending.back();
    pending.pop_back();
    // Nodes are keyed by address, so a shared part is compared with x only once.
    if (!seen.insert(node).second) continue;
    if (sym::expr_eq(x, *node)) return true;
    switch (node->kind) {
      case Kind::Add:
      case Kind::Mul:
        for (const sym::SymExpr& part : *node->terms) pending.push_back(&part);
        break;
      case Kind::Pow:
        // The exponent goes in before the base, so the base is popped and compared first.
        pending.push_back(node->exponent.get());
        pending.push_back(node->base.get());
        break;
      case Kind::Func: pending.push_back(node->arg.get()); break;
      default: break;
    }
  }
  return false;
}

// ---- polynomial methods ------------------------------------------------------------------

PyValue degree_value(size_t coefficient_count) {
  // No coefficients is the zero polynomial, whose degree reads as negative infinity; otherwise
  // three coefficients give degree 2.
  if (coefficient_count == 0) return PyValue::from_float(-std::numeric_limits<double>::infinity());
  return PyValue::from_int(static_cast<int64_t>(coefficient_count - 1));
}

PyResult poly_eval_method(const sym::Poly& p, Args args) {
  if (args.empty()) return std::unexpected(sym::err_eval_needs_point());
  const PyValue& point = args[0];
  // A point other than a float is first tried as an exact number, in which case the value is
  // computed exactly over the rationals.
  if (!point.is(Tag::Float)) {
    std::optional<sym::SymExpr> exact = sym::value_to_expr(point);
    if (exact && exact->is_number()) return sym::expr_result(sym::poly_eval_rational(p.coeffs, exact->num));
  }
  const double x = OV_TRY(value_to_float(point));
  double y = 0.0;
  // Horner's rule from the highest index down, coeffs[i] being the coefficient of x**i: coeffs {1,
  // 2, 3} at x = 2 give 3, then 3*2+2 = 8, then 8*2+1 = 17.
  for (size_t i = p.coeffs.size(); i-- > 0;) {
    // The nearest binary64 of a coefficient beyond the range is an infinity of its sign.
    const double inf = std::numeric_limits<double>::infinity();
    const double c = rational_to_f64(p.coeffs[i]).value_or(sgn(p.coeffs[i]) < 0 ? -inf : inf);
    y = y * x + c;
  }
  return PyValue::from_float(y);
}

PyResult expr_method_slot(const PyValue& expr, std::string_view name, std::span<const PyValue> args) {
  const sym::SymExpr& e = expr.box_as<sym::SymBox>().expr;
  if (name == "subs") return expr_subs_method(e, args);
  // e.diff(...) becomes sympy.diff(e, ...): a clone of the expression goes in first and the
  // arguments follow unchanged.
  if (name == "diff") {
    std::vector<PyValue> call_args;
    call_args.reserve(args.size() + 1);
    call_args.push_back(value_clone(expr));
    call_args.insert(call_args.end(), args.begin(), args.end());
    return sym::sym_call("diff", call_args);
  }
  if (name == "evalf") {
    // evalf ignores its arguments and behaves as N(e).
    const PyValue only[] = {value_clone(expr)};
    return sym::sym_call("N", only);
  }
  if (name == "expand") return sym::expr_result(sym::expr_expand(e));
  if (name == "has") {
    // True as soon as any Sym argument occurs in e; arguments of other types never match.
    for (const PyValue& a : args)
      if (a.is(Tag::Sym) && expr_occurs(a.box_as<sym::SymBox>().expr, e)) return PyValue::from_bool(true);
    return PyValue::from_bool(false);
  }
  return unsupported("expression method ." + std::string(name));
}

PyResult poly_method_slot(const PyValue& poly, std::string_view name, std::span<const PyValue> args) {
  const sym::Poly& p = poly.box_as<sym::PolyBox>().poly;
  // A polynomial with irrational coefficients answers only degree, from the length of its
  // non_rational list; every other method is refused.
  if (p.non_rational) {
    if (name == "degree") return degree_value(p.non_rational->size());
    return unsupported("method ." + std::string(name) + std::string(MSG_IRRATIONAL_POLY));
  }
  if (name == "degree") return degree_value(p.coeffs.size());
  if (name == "monic") return sym::poly_into_value(sym::poly_monic(p));
  if (name == "diff") return sym::poly_into_value(sym::poly_diff(p));
  if (name == "eval") return poly_eval_method(p, args);
  return unsupported("polynomial method ." + std::string(name));
}

// Generators must match, then the rational coefficients, then whether both carry the irrational
// list and, if so, each of its elements under expr_eq.
bool poly_eq(const sym::Poly& p, const sym::Poly& q) {
  if (*p.generator != *q.generator) return false;
  if (p.coeffs != q.coeffs) return false;
  if (p.non_rational.has_value() != q.non_rational.has_value()) return false;
  if (!p.non_rational) return true;
  const std::vector<sym::SymExpr>& a = *p.non_rational;
  const std::vector<sym::SymExpr>& b = *q.non_rational;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!sym::expr_eq(a[i], b[i])) return false;
  return true;
}

std::string poly_repr(const sym::Poly& p) {
  std::string out = "Poly(";
  out += sym::expr_print(sym::poly_to_expr(p));
  out += ", ";
  if (p.generator) out += *p.generator;
  // The domain text is QQ whatever the coefficients.
  out += ", domain='QQ')";
  return out;
}

const SymExpr& expr_of(const PyValue& v) {
  OV_ASSERT(v.is(Tag::Sym));
  return v.box_as<SymBox>().expr;
}
const Poly& poly_of(const PyValue& v) {
  OV_ASSERT(v.is(Tag::Poly));
  return v.box_as<PolyBox>().poly;
}

// No symbol has a value, so a free symbol, a function, zoo or nan makes float() a TypeError.
Result<double> expr_to_float(const PyValue& v) {
  auto knows_no_symbol = [](std::string_view) -> std::optional<double> { return std::nullopt; };
  std::optional<double> d = sym::expr_eval_f64(expr_of(v), knows_no_symbol);
  if (!d) return type_error(std::string(MSG_EXPR_TO_FLOAT));
  return *d;
}

// A polynomial equals only a polynomial; an expression equals what reads as an equal expression.
bool expr_value_eq(const PyValue& a, const PyValue& b) {
  // A Poly on either side is unequal; otherwise both values must read through value_to_expr and
  // compare equal under expr_eq.
  if (a.is(Tag::Poly) || b.is(Tag::Poly)) return false;
  std::optional<SymExpr> x = value_to_expr(a);
  if (!x) return false;
  std::optional<SymExpr> y = value_to_expr(b);
  if (!y) return false;
  return expr_eq(*x, *y);
}

// The slots are registered during static initialisation, through the bool's initializer.
const bool SYM_SLOTS = register_type_slots(
    Tag::Sym, TypeSlots{
                  .binop = sym_binop,
                  .neg = [](const PyValue& x) -> PyResult { return expr_result(expr_neg(expr_of(x))); },
                  .exact_rational = [](const PyValue& x) -> std::optional<mpq_class> {
                    if (expr_of(x).is_number()) return expr_of(x).num;
                    return std::nullopt;
                  },
                  .to_float = expr_to_float,
                  .truth =
                      [](const PyValue& v) {
                        const SymExpr& e = expr_of(v);
                        // A number is true only when nonzero; every other expression is true.
                        return !e.is_number() || mpq_sgn(e.num.get_mpq_t()) != 0;
                      },
                  .repr = [](const PyValue& v) { return expr_print(expr_of(v)); },
                  .eq = expr_value_eq,
                  .call_method = expr_method_slot,
              });

const bool POLY_SLOTS = register_type_slots(
    Tag::Poly,
    TypeSlots{
        .binop = sym_binop,
        .neg = [](const PyValue& x) -> PyResult { return poly_into_value(poly_neg(poly_of(x))); },
        .truth =
            [](const PyValue& v) {
              const Poly& p = poly_of(v);
              // Truth follows whichever coefficient list the polynomial uses: true when that list
              // is not empty.
              if (p.non_rational) return !p.non_rational->empty();
              return !p.coeffs.empty();
            },
        .repr = [](const PyValue& v) { return poly_repr(poly_of(v)); },
        .eq = [](const PyValue& a,
                 const PyValue& b) { return a.is(Tag::Poly) && b.is(Tag::Poly) && poly_eq(poly_of(a), poly_of(b)); },
        .call_method = poly_method_slot,
    });

}  // namespace
}  // namespace ov::sym
