// The text of an expression as users see it: Python syntax with ** for powers, sums ordered by
// degree, and factors with negative numeric exponents moved into a denominator.
#include <algorithm>

#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

std::string int_text(const mpz_class& z) { return z.get_str(10); }

// The sign is carried by the numerator: -3/4.
std::string num_text(const mpq_class& q) {
  if (q.get_den() == 1) return int_text(q.get_num());
  return int_text(q.get_num()) + "/" + int_text(q.get_den());
}

std::string parens(const std::string& s) { return "(" + s + ")"; }

std::string print_add(const SymExpr& e) {
  struct Entry {
    mpq_class degree;
    const SymExpr* term;
  };
  std::vector<Entry> terms;
  terms.reserve(e.terms->size());
  // Each term's degree is computed once, before the sort.
  for (const SymExpr& t : *e.terms) terms.push_back(Entry{term_degree(t), &t});
  // print_order_less with each degree computed once.
  std::stable_sort(terms.begin(), terms.end(), [](const Entry& a, const Entry& b) {
    // Higher degree first, numbers last among equal degrees; the stable sort keeps stored order
    // otherwise. So 3 + x + x**2 prints as "x**2 + x + 3".
    if (a.degree != b.degree) return a.degree > b.degree;
    return !a.term->is_number() && b.term->is_number();
  });
  std::string out;
  for (size_t i = 0; i < terms.size(); ++i) {
    std::string t = expr_print(*terms[i].term);
    if (i == 0) {
      out = std::move(t);
    } else if (!t.empty() && t[0] == '-') {
      out += " - ";
      out.append(t, 1);
    } else {
      out += " + ";
      out += t;
    }
  }
  return out;
}

std::string factor_text(const SymExpr& f) {
  std::string t = expr_print(f);
  // Only sums need parentheses as a factor; powers and functions bind tighter than *.
  return f.kind == Kind::Add ? parens(t) : t;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string print_mul(const SymExpr& e) {
  // The sign of the coefficient is printed once in front. Its numerator's magnitude leads the
  // numerator and its denominator leads the denominator.
  auto [coefficient, rest] = split_coefficient(e);
  std::vector<SymExpr> factors;
  if (rest.kind == Kind::Mul)
    factors = *rest.terms;
  else
    factors.push_back(std::move(rest));

  std::vector<const SymExpr*> numer;
  std::vector<SymExpr> denom;
  for (const SymExpr& f : factors) {
    // A factor with a negative numeric exponent moves below the line with its exponent negated:
    // x*y**(-2) prints as "x/y**2".
    if (f.kind == Kind::Pow && f.exponent->is_number() && sgn(f.exponent->num) < 0) {
      denom.push_back(expr_pow(*f.base, SymExpr::number(-f.exponent->num)));
    } else {
      numer.push_back(&f);
    }
  }

  std::vector<std::string> num_texts;
  mpz_class cnum = abs(coefficient.get_num());
  // A magnitude of 1 is left out unless the numerator would be empty: x**(-1) prints "1/x", and
  // -1*x prints "-x".
  if (cnum != 1 || numer.empty()) num_texts.push_back(int_text(cnum));
  for (const SymExpr* f : numer) num_texts.push_back(factor_text(*f));

  std::vector<std::string> den_texts;
  // (1/2)*x*y**(-1) gives the denominator parts ["2", "y"], which print as "x/(2*y)".
  if (coefficient.get_den() != 1) den_texts.push_back(int_text(coefficient.get_den()));
  for (const SymExpr& d : denom) den_texts.push_back(factor_text(d));

  std::string out = sgn(coefficient) < 0 ? "-" : "";
  out += join(num_texts, "*");
  if (den_texts.size() == 1) {
    out += "/" + den_texts.front();
  } else if (den_texts.size() > 1) {
    // Two or more denominator parts are parenthesized so that the division applies to all of them.
    out += "/" + parens(join(den_texts, "*"));
  }
  return out;
}

std::string print_pow(const SymExpr& e) {
  const SymExpr& b = *e.base;
  const SymExpr& p = *e.exponent;
  std::string own = expr_print(b);
  // A compound base, or a negative or non-integer number as base, is parenthesized: (x + 1)**2,
  // (-2)**x, (1/2)**x.
  const bool wrap = b.kind == Kind::Add || b.kind == Kind::Mul || b.kind == Kind::Pow ||
                    (b.is_number() && (sgn(b.num) < 0 || b.num.get_den() != 1));
  std::string base_text = wrap ? parens(own) : own;
  if (!p.is_number()) {
    // A symbolic exponent stays bare only when it is a symbol, pi or E: x**y, but x**(y + 1).
    const bool bare = p.kind == Kind::Symbol || p.kind == Kind::Pi || p.kind == Kind::E;
    return base_text + "**" + (bare ? expr_print(p) : parens(expr_print(p)));
  }
  const mpq_class& q = p.num;
  // The sqrt forms take the unwrapped base text, since the call's parentheses already group it.
  if (q == mpq_class(1, 2)) return "sqrt(" + own + ")";
  if (q == -1) return "1/" + base_text;
  if (q == mpq_class(-1, 2)) return "1/sqrt(" + own + ")";
  // Non-negative integer exponents stay bare; any other rational is parenthesized, as in x**(1/3)
  // or x**(-2).
  if (q.get_den() == 1 && sgn(q) >= 0) return base_text + "**" + num_text(q);
  return base_text + "**" + parens(num_text(q));
}

}  // namespace

// The degree that orders a printed sum: symbols count 1, a symbol to a numeric power its
// exponent, a product the sum over its factors, anything else 0.
mpq_class term_degree(const SymExpr& t) {
  // For example, 3*x**2*y has degree 0 + 2 + 1 = 3, and a function application such as sin(x) has
  // degree 0.
  switch (t.kind) {
    case Kind::Symbol: return 1;
    case Kind::Pow:
      if (t.base->kind == Kind::Symbol && t.exponent->is_number()) return t.exponent->num;
      return 0;
    case Kind::Mul: {
      mpq_class d = 0;
      for (const SymExpr& f : *t.terms) d += term_degree(f);
      return d;
    }
    default: return 0;
  }
}

// Higher degree first; at equal degree a number goes last; otherwise the stored order stays.
bool print_order_less(const SymExpr& a, const SymExpr& b) {
  const mpq_class da = term_degree(a), db = term_degree(b);
  if (da != db) return da > db;
  return !a.is_number() && b.is_number();
}

std::string expr_print(const SymExpr& e) {
  switch (e.kind) {
    case Kind::Num: return num_text(e.num);
    case Kind::Pi: return "pi";
    case Kind::E: return "E";
    case Kind::Symbol: return *e.name;
    case Kind::Add: return print_add(e);
    case Kind::Mul: return print_mul(e);
    case Kind::Pow: return print_pow(e);
    // The name comes from func_kind_name, so an unknown kind prints as "f(...)".
    case Kind::Func: return std::string(func_kind_name(e.func)) + "(" + expr_print(*e.arg) + ")";
    case Kind::ComplexInfinity: return "zoo";
    case Kind::NaN: return "nan";
  }
  // Reached only by a Kind value outside the cases above.
  return "nan";
}

}  // namespace ov::sym
