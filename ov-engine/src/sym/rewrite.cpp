// The structural rewrites: the derivative by a symbol, simultaneous substitution of symbols
// and expansion of products and powers of sums, each rebuilt through the constructors.
#include "ov/sym/limits.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

// Differentiates, substitutes into and expands symbolic expressions by walking the tree
// recursively and rebuilding each node through the canonical constructors, so results come back
// simplified and within the runtime's bounds. In their loops over children, sym_diff, expr_subs
// and the multiplying loops of expand_tree check limit_noted after each step and answer NaN once a
// bound has been passed, so no further work is done. Expansion multiplies sums pairwise with
// expand_product, and every product of one top-level expansion adds to a per-thread count that
// ExpansionScope resets only at the outermost level.
constexpr unsigned long MAX_EXPAND_POWER = 64;

SymExpr number(long n) { return SymExpr::number(n); }
SymExpr apply(FuncKind f, const SymExpr& a) { return expr_func(f, a); }

// f'(a) for the function kind f.
SymExpr outer_derivative(FuncKind f, const SymExpr& a) {
  switch (f) {
    case FuncKind::Sin: return apply(FuncKind::Cos, a);
    case FuncKind::Cos: return expr_neg(apply(FuncKind::Sin, a));
    // tan' is written 1 + tan**2 and cot' as -(1 + cot**2), not through sec or csc.
    case FuncKind::Tan: return expr_add2(number(1), expr_pow(apply(FuncKind::Tan, a), number(2)));
    case FuncKind::Sec: return expr_mul2(apply(FuncKind::Sec, a), apply(FuncKind::Tan, a));
    case FuncKind::Csc: return expr_neg(expr_mul2(apply(FuncKind::Cot, a), apply(FuncKind::Csc, a)));
    case FuncKind::Cot: return expr_neg(expr_add2(number(1), expr_pow(apply(FuncKind::Cot, a), number(2))));
    case FuncKind::Asin:
    case FuncKind::Acos: {
      // Asin and Acos share (1 - a**2)**(-1/2); Acos only negates it.
      SymExpr d = expr_pow(expr_sub2(number(1), expr_pow(a, number(2))), SymExpr::number(mpq_class(-1, 2)));
      return f == FuncKind::Asin ? d : expr_neg(d);
    }
    case FuncKind::Atan: return expr_pow(expr_add2(number(1), expr_pow(a, number(2))), number(-1));
    case FuncKind::Sinh: return apply(FuncKind::Cosh, a);
    case FuncKind::Cosh: return apply(FuncKind::Sinh, a);
    case FuncKind::Tanh: return expr_sub2(number(1), expr_pow(apply(FuncKind::Tanh, a), number(2)));
    case FuncKind::Exp: return apply(FuncKind::Exp, a);
    case FuncKind::Log: return expr_pow(a, number(-1));
    // |a|' is written a * |a|**-1.
    case FuncKind::Abs: return expr_mul2(a, expr_pow(apply(FuncKind::Abs, a), number(-1)));
  }
  // All fifteen kinds return above, so only a value outside the enumerators reaches this.
  return SymExpr::nan();
}

// Lets expand_product treat any operand as a sum: x + y gives its stored terms, x*y gives the
// single term x*y.
std::vector<SymExpr> terms_of(const SymExpr& e) {
  if (e.kind == Kind::Add) return *e.terms;
  return {e};
}

// The products of one expansion so far: the product bound holds for the whole expansion, so a
// power of a sum multiplied out 64 times, or a long product of sums, stays as bounded as one
// product of two sums.
struct ExpansionCount {
  // Number of ExpansionScopes open on this thread, so nested expansions know whether they are the
  // outermost.
  int open = 0;
  size_t products = 0;
};
// Per thread, so expansions on different threads never add to one count.
thread_local ExpansionCount t_expansion;

class ExpansionScope {
 public:
  ExpansionScope() {
    // Only the outermost scope resets the count; expand_product opens its own scope, which inside
    // expr_expand adds to the outer count instead of starting over.
    if (t_expansion.open++ == 0) t_expansion.products = 0;
  }
  ~ExpansionScope() { --t_expansion.open; }
  ExpansionScope(const ExpansionScope&) = delete;
  ExpansionScope& operator=(const ExpansionScope&) = delete;
};

SymExpr expand_tree(const SymExpr& e);

}  // namespace

SymExpr sym_diff(const SymExpr& e, std::string_view x) {
  switch (e.kind) {
    case Kind::Num:
    case Kind::Pi:
    case Kind::E: return number(0);
    // A symbol of any other name counts as a constant.
    case Kind::Symbol: return number(*e.name == x ? 1 : 0);
    case Kind::Add: {
      std::vector<SymExpr> d;
      d.reserve(e.terms->size());
      for (const SymExpr& t : *e.terms) {
        d.push_back(sym_diff(t, x));
        // Past a bound the answer is its error: the other terms are not worth differentiating.
        if (limit_noted()) return SymExpr::nan();
      }
      return expr_add(std::move(d));
    }
    // Product rule: for each factor j, the other factors times fj'. For 3*x*y by x, only the x
    // factor contributes, giving 3*y*1, built as 3*y.
    case Kind::Mul: {
      const std::vector<SymExpr>& f = *e.terms;
      std::vector<SymExpr> terms;
      for (size_t j = 0; j < f.size(); ++j) {
        SymExpr d = sym_diff(f[j], x);
        if (d.is_number(0)) continue;
        std::vector<SymExpr> product;
        product.reserve(f.size());
        for (size_t k = 0; k < f.size(); ++k)
          if (k != j) product.push_back(f[k]);
        product.push_back(std::move(d));
        terms.push_back(expr_mul(std::move(product)));
        if (limit_noted()) return SymExpr::nan();
      }
      return expr_add(std::move(terms));
    }
    case Kind::Pow: {
      const SymExpr& b = *e.base;
      const SymExpr& n = *e.exponent;
      SymExpr db = sym_diff(b, x);
      if (limit_noted()) return SymExpr::nan();
      SymExpr dn = sym_diff(n, x);
      if (limit_noted()) return SymExpr::nan();
      // Exponent free of x: n * b**(n-1) * b', so x**3 gives 3*x**2.
      if (dn.is_number(0)) return expr_mul({n, expr_pow(b, expr_add2(n, number(-1))), std::move(db)});
      // General case: d(b**n) = b**n * (n' log b + n b' / b).
      return expr_mul2(expr_pow(b, n), expr_add2(expr_mul2(std::move(dn), apply(FuncKind::Log, b)),
                                                 expr_div(expr_mul2(n, std::move(db)), b)));
    }
    case Kind::Func: {
      SymExpr da = sym_diff(*e.arg, x);
      // An argument free of x gives 0 at once, so sin(y) by x never builds cos(y)*0.
      if (da.is_number(0)) return number(0);
      return expr_mul2(outer_derivative(e.func, *e.arg), std::move(da));
    }
    case Kind::ComplexInfinity:
    case Kind::NaN: return SymExpr::nan();
  }
  return SymExpr::nan();
}

// Replaces symbols simultaneously: a replacement is not walked again, so {x: y, y: x} swaps them.
// If names repeat, the first matching pair wins.
SymExpr expr_subs(const SymExpr& e, const SubsPairs& pairs) {
  switch (e.kind) {
    case Kind::Symbol:
      for (const SubsPair& p : pairs)
        if (*p.name == *e.name) return expr_clone(p.expr);
      return e;
    case Kind::Add:
    case Kind::Mul: {
      std::vector<SymExpr> items;
      items.reserve(e.terms->size());
      for (const SymExpr& t : *e.terms) {
        items.push_back(expr_subs(t, pairs));
        if (limit_noted()) return SymExpr::nan();
      }
      return e.kind == Kind::Add ? expr_add(std::move(items)) : expr_mul(std::move(items));
    }
    case Kind::Pow: return expr_pow(expr_subs(*e.base, pairs), expr_subs(*e.exponent, pairs));
    case Kind::Func: return expr_func(e.func, expr_subs(*e.arg, pairs));
    // Numbers, constants, NaN and complex infinity have nothing to replace.
    default: return e;
  }
}

// Multiplies every term of a by every term of b and lets expr_add collect like terms. Called
// alone, its scope starts a fresh count.
SymExpr expand_product(const SymExpr& a, const SymExpr& b) {
  const std::vector<SymExpr> ta = terms_of(a), tb = terms_of(b);
  ExpansionScope scope;
  // For (x+1)**3 in expand_tree, the steps add 1*2, 2*2 and 3*2 products, 12 in all.
  t_expansion.products += ta.size() * tb.size();
  if (t_expansion.products > MAX_EXPR_TERMS) {
    note_limit(make_unsupported_error(MSG_EXPR_TOO_WIDE));
    return SymExpr::nan();
  }
  // All products are built before like terms are collected, so their parts together (each
  // about the parts of its two terms), measured before any is built, must fit what one
  // expression may hold: terms with coefficients near the integer bound would otherwise fill
  // memory with thousands of products first.
  uint64_t parts_a = 0, parts_b = 0;
  for (const SymExpr& t : ta) parts_a += t.size;
  for (const SymExpr& u : tb) parts_b += u.size;
  // A product of two terms has about the parts of both, so the sum over all pairs is |tb|*parts_a
  // + |ta|*parts_b. For example, 3 terms of 15 parts in all against 2 terms of 8 gives 2*15 + 3*8
  // = 54.
  if (tb.size() * parts_a + ta.size() * parts_b > MAX_EXPR_SIZE) {
    note_limit(make_unsupported_error(MSG_EXPR_TOO_LARGE));
    return SymExpr::nan();
  }
  std::vector<SymExpr> products;
  products.reserve(ta.size() * tb.size());
  for (const SymExpr& t : ta)
    for (const SymExpr& u : tb) products.push_back(expr_mul2(t, u));
  return expr_add(std::move(products));
}

SymExpr expr_expand(const SymExpr& e) {
  ExpansionScope scope;
  return expand_tree(e);
}

namespace {

SymExpr expand_tree(const SymExpr& e) {
  switch (e.kind) {
    case Kind::Add: {
      std::vector<SymExpr> items;
      items.reserve(e.terms->size());
      for (const SymExpr& t : *e.terms) items.push_back(expand_tree(t));
      return expr_add(std::move(items));
    }
    case Kind::Mul: {
      // Starting from 1, each factor, expanded first, is multiplied into the running sum.
      SymExpr running = number(1);
      for (const SymExpr& f : *e.terms) {
        running = expand_product(running, expand_tree(f));
        if (limit_noted()) return SymExpr::nan();
      }
      return running;
    }
    case Kind::Pow: {
      SymExpr b = expand_tree(*e.base);
      const SymExpr& n = *e.exponent;
      // Only a sum raised to a positive integer of at most MAX_EXPAND_POWER is multiplied out;
      // (x+1)**65, (x+1)**(1/2) and (x+1)**-2 stay powers of the expanded base.
      if (b.kind == Kind::Add && n.is_number() && n.num.get_den() == 1 && sgn(n.num) > 0 && n.num <= MAX_EXPAND_POWER) {
        SymExpr running = number(1);
        // The count is at most 64 here, so get_ui holds it exactly.
        for (unsigned long i = 0, count = n.num.get_num().get_ui(); i < count; ++i) {
          running = expand_product(running, b);
          if (limit_noted()) return SymExpr::nan();
        }
        return running;
      }
      // The exponent itself is not expanded.
      return expr_pow(std::move(b), n);
    }
    case Kind::Func: return expr_func(e.func, expand_tree(*e.arg));
    default: return e;
  }
}

}  // namespace
}  // namespace ov::sym
