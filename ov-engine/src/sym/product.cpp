// Products: the one constructor of a Mul, which flattens nested products, multiplies numbers
// into one exact coefficient, combines factors of one base by adding their exponents and
// distributes a coefficient over a lone sum; negation and division are products.
#include "ov/sym/canonical_sort.h"
#include "ov/sym/limits.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

// A factor's base and exponent: a power's own, E and the argument for exp, else itself to 1.
std::pair<SymExpr, SymExpr> base_and_exponent(SymExpr f) {
  if (f.kind == Kind::Pow) return {*f.base, *f.exponent};
  if (f.kind == Kind::Func && f.func == FuncKind::Exp) return {SymExpr::e_const(), *f.arg};
  return {std::move(f), SymExpr::number(1)};
}

}  // namespace

SymExpr expr_mul(std::vector<SymExpr> factors) {
  std::vector<SymExpr> flat;
  flat.reserve(factors.size());
  for (SymExpr& f : factors) {
    if (f.kind == Kind::Mul) {
      flat.insert(flat.end(), f.terms->begin(), f.terms->end());
    } else {
      flat.push_back(std::move(f));
    }
  }
  factors.clear();

  bool zero = false, infinity = false;
  for (const SymExpr& f : flat) {
    if (f.kind == Kind::NaN) return SymExpr::nan();
    if (f.is_number(0)) zero = true;
    if (f.kind == Kind::ComplexInfinity) infinity = true;
  }
  if (zero && infinity) return SymExpr::nan();
  if (infinity) return SymExpr::complex_infinity();
  if (zero) return SymExpr::number(0);

  // Equal bases are found by sorting the (base, exponent) pairs by base, stably, so each base's
  // exponents stay in input order, as an ordered map of lists would give them.
  mpq_class coefficient = 1;
  std::vector<std::pair<SymExpr, SymExpr>> powers;
  powers.reserve(flat.size());
  for (SymExpr& f : flat) {
    if (f.is_number()) {
      coefficient *= f.num;
      if (!rational_fits(coefficient)) return SymExpr::nan();
      continue;
    }
    powers.push_back(base_and_exponent(std::move(f)));
  }
  flat.clear();
  sort_canonical_by(powers, [](const std::pair<SymExpr, SymExpr>& p) -> const SymExpr& { return p.first; });

  std::vector<SymExpr> out;
  out.reserve(powers.size());
  for (size_t i = 0; i < powers.size();) {
    std::vector<SymExpr> exponents;
    exponents.push_back(std::move(powers[i].second));
    size_t j = i + 1;
    for (; j < powers.size() && expr_eq(powers[j].first, powers[i].first); ++j)
      exponents.push_back(std::move(powers[j].second));
    SymExpr p = expr_pow(std::move(powers[i].first),
                         exponents.size() == 1 ? std::move(exponents.front()) : expr_add(std::move(exponents)));
    i = j;
    switch (p.kind) {
      case Kind::Num:
        coefficient *= p.num;
        if (!rational_fits(coefficient)) return SymExpr::nan();
        break;
      case Kind::Mul:
        // A combined power that is itself a product (a rational root, or a power spread over a
        // product) joins as it stands: its factors are not combined again with other bases.
        for (const SymExpr& g : *p.terms) {
          if (g.is_number()) {
            coefficient *= g.num;
            if (!rational_fits(coefficient)) return SymExpr::nan();
          } else {
            out.push_back(g);
          }
        }
        break;
      case Kind::ComplexInfinity: return SymExpr::complex_infinity();
      case Kind::NaN: return SymExpr::nan();
      default: out.push_back(std::move(p)); break;
    }
  }
  powers.clear();

  if (sgn(coefficient) == 0) return SymExpr::number(0);
  if (out.empty()) return SymExpr::number(std::move(coefficient));
  if (out.size() == 1) {
    if (coefficient == 1) return std::move(out.front());
    if (out.front().kind == Kind::Add) {
      std::vector<SymExpr> distributed;
      distributed.reserve(out.front().terms->size());
      for (const SymExpr& t : *out.front().terms) distributed.push_back(expr_mul2(SymExpr::number(coefficient), t));
      return expr_add(std::move(distributed));
    }
    std::vector<SymExpr> pair;
    pair.reserve(2);
    pair.push_back(SymExpr::number(std::move(coefficient)));
    pair.push_back(std::move(out.front()));
    return within_bounds(SymExpr::mul_direct(std::move(pair)));
  }
  sort_canonical(out);
  if (coefficient != 1) out.insert(out.begin(), SymExpr::number(std::move(coefficient)));
  return within_bounds(SymExpr::mul_direct(std::move(out)));
}

SymExpr expr_mul2(SymExpr a, SymExpr b) {
  std::vector<SymExpr> f;
  f.reserve(2);
  f.push_back(std::move(a));
  f.push_back(std::move(b));
  return expr_mul(std::move(f));
}

SymExpr expr_neg(const SymExpr& e) { return expr_mul2(SymExpr::number(-1), e); }

SymExpr expr_div(SymExpr a, SymExpr b) { return expr_mul2(std::move(a), expr_pow(std::move(b), SymExpr::number(-1))); }

}  // namespace ov::sym
