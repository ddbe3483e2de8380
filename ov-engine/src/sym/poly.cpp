// Polynomials in one generator: exact arithmetic on rational coefficients, the coefficients of
// an expression over a generator, the conversions between expressions, values and polynomials,
// and the function Poly.
#include <algorithm>

#include "ov/sym/limits.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

constexpr uint32_t MAX_POWER = 512;

void trim(std::vector<mpq_class>& c) {
  while (!c.empty() && sgn(c.back()) == 0) c.pop_back();
}

void trim_exprs(std::vector<SymExpr>& c) {
  while (!c.empty() && c.back().is_number(0)) c.pop_back();
}

// Whether a product of lengths n and m stays within the coefficient bound; notes it if not.
bool product_fits(size_t n, size_t m) {
  if (n == 0 || m == 0 || n + m - 1 <= MAX_POLY_COEFFS) return true;
  note_limit(make_unsupported_error(MSG_POLY_TOO_LONG));
  return false;
}

uint64_t rational_parts(const mpq_class& q) { return mpz_size(q.get_num_mpz_t()) + mpz_size(q.get_den_mpz_t()); }

// Whether the product of two coefficient lists can be held: each coefficient of the product
// takes about the limbs of its largest pair, and together they count as an expression's parts
// (as `poly_make` counts them). Measured before any multiplication, so coefficients near the
// integer bound never fill thousands of products first; notes the bound if not.
template <class PartsA, class PartsB>
bool product_parts_fit(size_t n, size_t m, PartsA parts_a, PartsB parts_b) {
  std::vector<uint64_t> a(n), b(m);
  for (size_t i = 0; i < n; ++i) a[i] = parts_a(i);
  for (size_t j = 0; j < m; ++j) b[j] = parts_b(j);
  std::vector<uint64_t> largest(n + m - 1, 0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < m; ++j) largest[i + j] = std::max(largest[i + j], a[i] + b[j]);
  uint64_t total = 0;
  for (uint64_t l : largest) total += 8 + l;
  if (total <= MAX_EXPR_SIZE) return true;
  note_limit(make_unsupported_error(MSG_EXPR_TOO_LARGE));
  return false;
}

// The products of expressions made by one conversion to coefficients so far: as for an
// expansion, the product bound holds for the whole conversion (a power multiplies its base's
// coefficients up to 512 times).
struct ConversionCount {
  int open = 0;
  size_t products = 0;
};
thread_local ConversionCount t_conversion;

class ConversionScope {
 public:
  ConversionScope() {
    if (t_conversion.open++ == 0) t_conversion.products = 0;
  }
  ~ConversionScope() { --t_conversion.open; }
  ConversionScope(const ConversionScope&) = delete;
  ConversionScope& operator=(const ConversionScope&) = delete;
};

// c*g**i: the term of coefficient c at degree i.
SymExpr monomial(SymExpr c, const SymName& gen, size_t i) {
  return expr_mul2(std::move(c),
                   expr_pow(SymExpr::symbol(gen), SymExpr::number(mpq_class(static_cast<unsigned long>(i)))));
}

}  // namespace

Poly poly_make(std::vector<mpq_class> coeffs, SymName gen) {
  trim(coeffs);
  // Its expression must stay printable: the coefficients' limbs count as an expression's parts.
  uint64_t parts = 0;
  for (const mpq_class& c : coeffs) parts += 8 + mpz_size(c.get_num_mpz_t()) + mpz_size(c.get_den_mpz_t());
  if (parts > MAX_EXPR_SIZE) {
    note_limit(make_unsupported_error(MSG_EXPR_TOO_LARGE));
    coeffs.clear();
  }
  return Poly{std::move(coeffs), std::move(gen), std::nullopt};
}

Poly poly_add(const Poly& a, std::span<const mpq_class> b) {
  std::vector<mpq_class> c(std::max(a.coeffs.size(), b.size()));
  for (size_t i = 0; i < c.size(); ++i) {
    if (i < a.coeffs.size()) c[i] += a.coeffs[i];
    if (i < b.size()) c[i] += b[i];
    rational_fits(c[i]);
  }
  return poly_make(std::move(c), a.generator);
}

Poly poly_mul(const Poly& a, std::span<const mpq_class> b) {
  if (a.coeffs.empty() || b.empty() || !product_fits(a.coeffs.size(), b.size()) ||
      !product_parts_fit(
          a.coeffs.size(), b.size(), [&](size_t i) { return rational_parts(a.coeffs[i]); },
          [&](size_t j) { return rational_parts(b[j]); }))
    return poly_make({}, a.generator);
  std::vector<mpq_class> c(a.coeffs.size() + b.size() - 1);
  for (size_t i = 0; i < a.coeffs.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) c[i + j] += a.coeffs[i] * b[j];
  for (mpq_class& x : c)
    if (!rational_fits(x)) break;
  return poly_make(std::move(c), a.generator);
}

Poly poly_pow(const Poly& a, uint32_t n) {
  // By squaring: a few large products instead of n growing ones. No square is a higher power
  // than the result, so none passes a bound that the result would not.
  Poly r = poly_make({mpq_class(1)}, a.generator);
  Poly square = a;
  while (n > 0 && !limit_noted()) {
    if (n & 1) r = poly_mul(r, square.coeffs);
    n >>= 1;
    if (n > 0 && !limit_noted()) square = poly_mul(square, square.coeffs);
  }
  return r;
}

SymExpr poly_to_expr(const Poly& p) {
  std::vector<SymExpr> terms;
  if (p.non_rational) {
    for (size_t i = 0; i < p.non_rational->size(); ++i)
      if (!(*p.non_rational)[i].is_number(0)) terms.push_back(monomial((*p.non_rational)[i], p.generator, i));
  } else {
    for (size_t i = 0; i < p.coeffs.size(); ++i)
      if (sgn(p.coeffs[i]) != 0) terms.push_back(monomial(SymExpr::number(p.coeffs[i]), p.generator, i));
  }
  return expr_add(std::move(terms));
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
  for (size_t i = 1; i < p.coeffs.size(); ++i)
    r.coeffs.push_back(p.coeffs[i] * mpq_class(static_cast<unsigned long>(i)));
  trim(r.coeffs);
  return r;
}

SymExpr poly_eval_rational(std::span<const mpq_class> coeffs, const mpq_class& x) {
  mpq_class acc = 0;
  for (size_t i = coeffs.size(); i-- > 0;) {
    acc = acc * x + coeffs[i];
    if (!rational_fits(acc)) return SymExpr::nan();
  }
  return SymExpr::number(std::move(acc));
}

std::vector<SymExpr> coeff_list_mul(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b) {
  if (a.empty() || b.empty() || !product_fits(a.size(), b.size())) return {};
  const bool rational = std::all_of(a.begin(), a.end(), [](const SymExpr& e) { return e.is_number(); }) &&
                        std::all_of(b.begin(), b.end(), [](const SymExpr& e) { return e.is_number(); });
  if (rational) {
    // Exact rationals multiply as numbers: the same canonical coefficients, without building
    // an expression for every product of a power's repeated multiplication.
    if (!product_parts_fit(
            a.size(), b.size(), [&](size_t i) { return rational_parts(a[i].num); },
            [&](size_t j) { return rational_parts(b[j].num); }))
      return {};
    std::vector<mpq_class> c(a.size() + b.size() - 1);
    for (size_t i = 0; i < a.size() && !limit_noted(); ++i) {
      if (sgn(a[i].num) == 0) continue;
      for (size_t j = 0; j < b.size(); ++j) {
        if (sgn(b[j].num) == 0) continue;
        mpq_class product = a[i].num * b[j].num;
        if (!rational_fits(product) || !rational_fits(c[i + j] += product)) break;
      }
    }
    std::vector<SymExpr> out;
    out.reserve(c.size());
    for (mpq_class& q : c) out.push_back(SymExpr::number(std::move(q)));
    return out;
  }
  // A zero times a finite coefficient adds nothing, so sparse lists (a power of the generator)
  // cost their nonzero products only; zero times an infinity or NaN still counts.
  auto zero_pair = [](const SymExpr& z, const SymExpr& other) {
    return z.is_number(0) && other.kind != SymExpr::Kind::ComplexInfinity && other.kind != SymExpr::Kind::NaN;
  };
  // Like an expansion, at most MAX_EXPR_TERMS products of expressions, of parts that can be
  // held, are made for one conversion.
  size_t nonzero_a = 0, nonzero_b = 0;
  for (const SymExpr& e : a) nonzero_a += e.is_number(0) ? 0 : 1;
  for (const SymExpr& e : b) nonzero_b += e.is_number(0) ? 0 : 1;
  ConversionScope scope;
  t_conversion.products += nonzero_a * nonzero_b;
  if (t_conversion.products > MAX_EXPR_TERMS) {
    note_limit(make_unsupported_error(MSG_EXPR_TOO_WIDE));
    return {};
  }
  if (!product_parts_fit(
          a.size(), b.size(), [&](size_t i) { return uint64_t{a[i].size}; },
          [&](size_t j) { return uint64_t{b[j].size}; }))
    return {};
  std::vector<SymExpr> c(a.size() + b.size() - 1, SymExpr::number(0));
  for (size_t i = 0; i < a.size() && !limit_noted(); ++i)
    for (size_t j = 0; j < b.size(); ++j) {
      if (zero_pair(a[i], b[j]) || zero_pair(b[j], a[i])) continue;
      c[i + j] = expr_add2(std::move(c[i + j]), expr_mul2(a[i], b[j]));
    }
  return c;
}

std::optional<std::vector<SymExpr>> poly_coeffs(const SymExpr& e, const SymName& gen) {
  ConversionScope scope;
  if (!expr_has_symbol(e, *gen)) return std::vector<SymExpr>{e};
  switch (e.kind) {
    case Kind::Symbol: return std::vector<SymExpr>{SymExpr::number(0), SymExpr::number(1)};
    case Kind::Add: {
      std::vector<SymExpr> running{SymExpr::number(0)};
      for (const SymExpr& term : *e.terms) {
        std::optional<std::vector<SymExpr>> t = poly_coeffs(term, gen);
        if (!t) return std::nullopt;
        if (t->size() > running.size()) running.resize(t->size(), SymExpr::number(0));
        for (size_t k = 0; k < t->size(); ++k) running[k] = expr_add2(std::move(running[k]), std::move((*t)[k]));
      }
      return running;
    }
    case Kind::Mul: {
      std::vector<SymExpr> running{SymExpr::number(1)};
      for (const SymExpr& factor : *e.terms) {
        std::optional<std::vector<SymExpr>> f = poly_coeffs(factor, gen);
        if (!f) return std::nullopt;
        running = coeff_list_mul(running, *f);
        if (limit_noted()) return std::nullopt;
      }
      return running;
    }
    case Kind::Pow: {
      const SymExpr& n = *e.exponent;
      if (!n.is_number() || n.num.get_den() != 1 || sgn(n.num) < 0 || n.num > MAX_POWER) return std::nullopt;
      std::optional<std::vector<SymExpr>> b = poly_coeffs(*e.base, gen);
      if (!b) return std::nullopt;
      const unsigned long count = n.num.get_num().get_ui();
      if (std::all_of(b->begin(), b->end(), [](const SymExpr& c) { return c.is_number(); })) {
        // Exact coefficients: the polynomial power, by squaring, gives the same coefficients.
        std::vector<mpq_class> q;
        for (const SymExpr& c : *b) q.push_back(c.num);
        const Poly power = poly_pow(poly_make(std::move(q), gen), static_cast<uint32_t>(count));
        if (limit_noted()) return std::nullopt;
        std::vector<SymExpr> out;
        for (const mpq_class& c : power.coeffs) out.push_back(SymExpr::number(c));
        if (out.empty()) out.push_back(SymExpr::number(0));
        return out;
      }
      std::vector<SymExpr> running{SymExpr::number(1)};
      for (unsigned long i = 0; i < count; ++i) {
        running = coeff_list_mul(running, *b);
        if (limit_noted()) return std::nullopt;
      }
      return running;
    }
    default: return std::nullopt;
  }
}

std::expected<Poly, PolyRefusal> expr_to_poly(const SymExpr& e, const SymName& gen) {
  std::optional<std::vector<SymExpr>> c = poly_coeffs(e, gen);
  if (!c) return std::unexpected(PolyRefusal::NotPolynomial);
  std::vector<mpq_class> q;
  q.reserve(c->size());
  for (const SymExpr& x : *c) {
    if (!x.is_number()) return std::unexpected(PolyRefusal::NonRational);
    q.push_back(x.num);
  }
  return poly_make(std::move(q), gen);
}

std::optional<Poly> value_to_poly(const SymName& gen, const py::PyValue& v) {
  if (v.is(py::Tag::Poly)) {
    const Poly& p = v.box_as<PolyBox>().poly;
    if (*p.generator != *gen || p.non_rational) return std::nullopt;
    return Poly{p.coeffs, gen, std::nullopt};
  }
  std::optional<SymExpr> e = value_to_expr(v);
  if (!e) return std::nullopt;
  std::expected<Poly, PolyRefusal> p = expr_to_poly(*e, gen);
  if (!p) return std::nullopt;
  return std::move(*p);
}

py::PyResult poly_call(std::span<const py::PyValue> args) {
  if (args.empty()) return py::type_error("sympy.Poly() missing an argument");
  if (args.size() < 2) return py::unsupported("Poly without a generator");
  SymName gen = OV_TRY(value_as_symbol(args[1]));
  const py::PyValue& p = args[0];
  if (p.is(py::Tag::Poly) && *p.box_as<PolyBox>().poly.generator == *gen) return p;
  LimitScope scope;
  SymExpr e = OV_TRY(value_as_expr(p));
  std::expected<Poly, PolyRefusal> made = expr_to_poly(e, gen);
  if (std::optional<py::PyErr> err = scope.failure()) return std::unexpected(std::move(*err));
  if (made) return poly_into_value(std::move(*made));
  if (made.error() == PolyRefusal::NotPolynomial) return py::other_error("PolynomialError");
  std::vector<SymExpr> coeffs = std::move(*poly_coeffs(e, gen));
  trim_exprs(coeffs);
  return poly_into_value(Poly{{}, std::move(gen), std::move(coeffs)});
}

}  // namespace ov::sym
