// Sums: the one constructor of an Add, which flattens nested sums, adds numbers exactly and
// collects like terms with rational coefficients, and the scaling of a term by a coefficient.
#include "ov/sym/canonical_sort.h"
#include "ov/sym/limits.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

}  // namespace

SymExpr expr_add(std::vector<SymExpr> terms) {
  std::vector<SymExpr> flat;
  flat.reserve(terms.size());
  for (SymExpr& t : terms) {
    if (t.kind == Kind::Add) {
      flat.insert(flat.end(), t.terms->begin(), t.terms->end());
    } else {
      flat.push_back(std::move(t));
    }
  }
  terms.clear();

  size_t infinities = 0;
  for (const SymExpr& t : flat) {
    if (t.kind == Kind::NaN) return SymExpr::nan();
    if (t.kind == Kind::ComplexInfinity) ++infinities;
  }
  if (infinities >= 2) return SymExpr::nan();
  if (infinities == 1) return SymExpr::complex_infinity();

  // Like terms are found by sorting the (rest, coefficient) pairs by rest: equal rests end up
  // next to each other, in ascending order, as an ordered map would give them.
  mpq_class constant = 0;
  std::vector<std::pair<SymExpr, mpq_class>> like;
  like.reserve(flat.size());
  for (SymExpr& t : flat) {
    if (t.is_number()) {
      constant += t.num;
      if (!rational_fits(constant)) return SymExpr::nan();
      continue;
    }
    auto [coefficient, rest] = split_coefficient(t);
    like.emplace_back(std::move(rest), std::move(coefficient));
  }
  flat.clear();
  sort_canonical_by(like, [](const std::pair<SymExpr, mpq_class>& p) -> const SymExpr& { return p.first; });

  std::vector<SymExpr> out;
  out.reserve(like.size() + 1);
  if (sgn(constant) != 0) out.push_back(SymExpr::number(std::move(constant)));
  for (size_t i = 0; i < like.size();) {
    mpq_class coefficient = std::move(like[i].second);
    size_t j = i + 1;
    for (; j < like.size() && expr_eq(like[j].first, like[i].first); ++j) {
      coefficient += like[j].second;
      if (!rational_fits(coefficient)) return SymExpr::nan();
    }
    if (sgn(coefficient) != 0) out.push_back(scale_term(coefficient, std::move(like[i].first)));
    i = j;
  }
  if (out.empty()) return SymExpr::number(0);
  if (out.size() == 1) return std::move(out.front());
  sort_canonical(out);
  return within_bounds(SymExpr::add_direct(std::move(out)));
}

SymExpr expr_add2(SymExpr a, SymExpr b) {
  std::vector<SymExpr> t;
  t.reserve(2);
  t.push_back(std::move(a));
  t.push_back(std::move(b));
  return expr_add(std::move(t));
}

SymExpr expr_sub2(SymExpr a, SymExpr b) { return expr_add2(std::move(a), expr_neg(b)); }

SymExpr scale_term(const mpq_class& coefficient, SymExpr term) {
  if (sgn(coefficient) == 0) return SymExpr::number(0);
  if (term.is_number(1)) return SymExpr::number(coefficient);
  if (coefficient == 1) return term;
  if (term.kind == Kind::Add) {
    std::vector<SymExpr> scaled;
    scaled.reserve(term.terms->size());
    for (const SymExpr& u : *term.terms) scaled.push_back(expr_mul2(SymExpr::number(coefficient), u));
    return expr_add(std::move(scaled));
  }
  std::vector<SymExpr> factors;
  if (term.kind == Kind::Mul) {
    factors.reserve(term.terms->size() + 1);
    factors.push_back(SymExpr::number(coefficient));
    factors.insert(factors.end(), term.terms->begin(), term.terms->end());
  } else {
    factors.push_back(SymExpr::number(coefficient));
    factors.push_back(std::move(term));
  }
  return within_bounds(SymExpr::mul_direct(std::move(factors)));
}

}  // namespace ov::sym
