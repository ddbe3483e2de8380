// Polynomials over the rationals: negation, monic form, derivative, exact evaluation, and the
// expression of a polynomial (the sum of its coefficients times the generator's powers).
#include <algorithm>

#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

void trim(std::vector<mpq_class>& c) {
  while (!c.empty() && sgn(c.back()) == 0) c.pop_back();
}

// c × g**i in canonical form: a plain number for i = 0, the bare generator for a unit
// coefficient, and the coefficient leading a product otherwise.
SymExpr monomial(SymExpr c, const SymName& g, size_t i) {
  if (i == 0) return c;
  SymExpr power = SymExpr::symbol(g);
  if (i > 1) power = SymExpr::pow_direct(std::move(power), SymExpr::number(mpq_class(static_cast<unsigned long>(i))));
  if (c.is_number(1)) return power;
  return SymExpr::mul_direct({std::move(c), std::move(power)});
}

}  // namespace

SymExpr poly_to_expr(const Poly& p) {
  std::vector<SymExpr> terms;
  if (p.non_rational) {
    // Expression coefficients can only be combined by the symbolic constructors; until they
    // exist, a non-number coefficient leads a product as it stands.
    for (size_t i = 0; i < p.non_rational->size(); ++i) {
      const SymExpr& c = (*p.non_rational)[i];
      if (!c.is_number(0)) terms.push_back(monomial(c, p.generator, i));
    }
  } else {
    for (size_t i = 0; i < p.coeffs.size(); ++i)
      if (sgn(p.coeffs[i]) != 0) terms.push_back(monomial(SymExpr::number(p.coeffs[i]), p.generator, i));
  }
  if (terms.empty()) return SymExpr::number(0);
  if (terms.size() == 1) return std::move(terms.front());
  std::stable_sort(terms.begin(), terms.end(),
                   [](const SymExpr& a, const SymExpr& b) { return expr_cmp(a, b) == ExprOrder::Less; });
  return SymExpr::add_direct(std::move(terms));
}

Poly poly_neg(const Poly& p) {
  Poly r;
  r.generator = p.generator;
  r.coeffs.reserve(p.coeffs.size());
  for (const mpq_class& c : p.coeffs) r.coeffs.push_back(-c);
  trim(r.coeffs);
  if (p.non_rational) {
    std::vector<SymExpr> neg;
    neg.reserve(p.non_rational->size());
    for (const SymExpr& c : *p.non_rational) neg.push_back(expr_neg(c));
    r.non_rational = std::move(neg);
  }
  return r;
}

Poly poly_monic(const Poly& p) {
  Poly r = p;
  if (r.coeffs.empty()) return r;
  const mpq_class lead = r.coeffs.back();
  for (mpq_class& c : r.coeffs) c /= lead;
  return r;
}

Poly poly_diff(const Poly& p) {
  Poly r;
  r.generator = p.generator;
  for (size_t i = 1; i < p.coeffs.size(); ++i) r.coeffs.push_back(p.coeffs[i] * mpq_class(static_cast<unsigned long>(i)));
  trim(r.coeffs);
  return r;
}

SymExpr poly_eval_rational(std::span<const mpq_class> coeffs, const mpq_class& x) {
  mpq_class acc = 0;
  for (size_t i = coeffs.size(); i-- > 0;) acc = acc * x + coeffs[i];
  return SymExpr::number(std::move(acc));
}

}  // namespace ov::sym
