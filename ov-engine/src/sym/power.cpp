// Powers: the one constructor of a Pow, with exact powers and roots of rationals (perfect powers
// pulled out of the root), the identities of special bases and exponents, powers of powers and
// of exp, and integer powers spread over products.
#include <limits>

#include "ov/py/ops.h"
#include "ov/sym/limits.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

constexpr unsigned long LAST_TRIAL_DIVISOR = 99999;

bool is_integer(const SymExpr& e) { return e.is_number() && e.num.get_den() == 1; }
bool is_even_integer(const SymExpr& e) { return is_integer(e) && mpz_even_p(e.num.get_num_mpz_t()) != 0; }

// The primes up to the last trial divisor. Trial division by a composite never divides once
// its prime factors' q-th powers are gone, so the primes alone give the same split.
const std::vector<unsigned long>& trial_primes() {
  static const std::vector<unsigned long> primes = [] {
    std::vector<bool> composite(LAST_TRIAL_DIVISOR + 1, false);
    std::vector<unsigned long> out;
    for (unsigned long d = 2; d <= LAST_TRIAL_DIVISOR; ++d) {
      if (composite[d]) continue;
      out.push_back(d);
      for (unsigned long m = d * d; m <= LAST_TRIAL_DIVISOR; m += d) composite[m] = true;
    }
    return out;
  }();
  return primes;
}

// z**e exactly, or nothing (after noting the size error) when the result would pass the
// runtime's integer bound. Measured before any arithmetic, as the runtime's ** does.
std::optional<mpz_class> bounded_int_pow(const mpz_class& z, uint64_t e) {
  const size_t bits = mpz_sizeinbase(z.get_mpz_t(), 2);
  if (sgn(z) == 0) return mpz_class(e == 0 ? 1 : 0);
  if (bits == 1) {  // 1 or -1
    if (sgn(z) > 0 || e % 2 == 0) return mpz_class(1);
    return mpz_class(-1);
  }
  if (e > py::BIG_INT_MAX_BITS / (bits - 1)) {
    note_size_error();
    return std::nullopt;
  }
  mpz_class out;
  mpz_pow_ui(out.get_mpz_t(), z.get_mpz_t(), static_cast<unsigned long>(e));
  return out;
}

// q**n for a signed 64-bit n (q nonzero when n is negative).
std::optional<mpq_class> bounded_rational_pow(const mpq_class& q, int64_t n) {
  const uint64_t m = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::optional<mpz_class> num = bounded_int_pow(n < 0 ? q.get_den() : q.get_num(), m);
  if (!num) return std::nullopt;
  std::optional<mpz_class> den = bounded_int_pow(n < 0 ? q.get_num() : q.get_den(), m);
  if (!den) return std::nullopt;
  // Powers of coprime parts stay coprime: only the sign may need moving to the numerator.
  if (sgn(*den) < 0) {
    *num = -*num;
    *den = -*den;
  }
  mpq_class r;
  mpz_swap(r.get_num_mpz_t(), num->get_mpz_t());
  mpz_swap(r.get_den_mpz_t(), den->get_mpz_t());
  return r;
}

std::optional<int64_t> as_int64(const mpz_class& z) {
  if (!z.fits_slong_p()) return std::nullopt;
  return z.get_si();
}

std::vector<SymExpr> pow_each_factor(const std::vector<SymExpr>& factors, const SymExpr& p) {
  std::vector<SymExpr> out;
  out.reserve(factors.size());
  for (const SymExpr& f : factors) out.push_back(expr_pow(f, p));
  return out;
}

}  // namespace

std::pair<mpz_class, mpz_class> perfect_power_split(mpz_class x, unsigned long q) {
  mpz_class s = 1;
  mpz_class dq;
  for (unsigned long d : trial_primes()) {
    if (mpz_cmp_ui(x.get_mpz_t(), d * d) < 0) break;
    if (mpz_divisible_ui_p(x.get_mpz_t(), d) == 0) continue;
    // d**q can divide x only when it is no larger than x.
    const size_t d_bits = mpz_sizeinbase(mpz_class(d).get_mpz_t(), 2);
    if ((d_bits - 1) * static_cast<uint64_t>(q) >= mpz_sizeinbase(x.get_mpz_t(), 2)) continue;
    mpz_ui_pow_ui(dq.get_mpz_t(), d, q);
    while (mpz_divisible_p(x.get_mpz_t(), dq.get_mpz_t()) != 0) {
      mpz_divexact(x.get_mpz_t(), x.get_mpz_t(), dq.get_mpz_t());
      s *= d;
    }
  }
  mpz_class r;
  if (mpz_root(r.get_mpz_t(), x.get_mpz_t(), q) != 0) {
    s *= r;
    x = 1;
  }
  return {s, x};
}

std::optional<SymExpr> rational_pow(const mpq_class& b, const mpq_class& p) {
  if (p.get_den() == 1) {
    std::optional<int64_t> n = as_int64(p.get_num());
    if (!n) return std::nullopt;
    if (sgn(b) == 0) return *n > 0 ? SymExpr::number(0) : SymExpr::complex_infinity();
    std::optional<mpq_class> r = bounded_rational_pow(b, *n);
    if (!r) return std::nullopt;
    return SymExpr::canonical_number(std::move(*r));
  }
  if (sgn(b) < 0) return std::nullopt;
  if (sgn(b) == 0) return sgn(p) > 0 ? SymExpr::number(0) : SymExpr::complex_infinity();
  if (!p.get_den().fits_ulong_p() || p.get_den() >= (mpz_class(1) << 32)) return std::nullopt;
  const unsigned long q = p.get_den().get_ui();
  mpz_class n_big;
  mpz_fdiv_q(n_big.get_mpz_t(), p.get_num_mpz_t(), p.get_den_mpz_t());
  const mpz_class r_big = p.get_num() - n_big * p.get_den();
  std::optional<int64_t> n = as_int64(n_big);
  if (!n) return std::nullopt;
  const unsigned long r = r_big.get_ui();

  std::optional<mpq_class> whole = bounded_rational_pow(b, *n);
  if (!whole) return std::nullopt;
  auto [sn, tn] = perfect_power_split(b.get_num(), q);
  auto [sd, td] = perfect_power_split(b.get_den(), q);
  mpz_class sn_r, sd_r;
  mpz_pow_ui(sn_r.get_mpz_t(), sn.get_mpz_t(), r);
  mpz_pow_ui(sd_r.get_mpz_t(), sd.get_mpz_t(), r);
  mpq_class coefficient = *whole * mpq_class(sn_r, sd_r);
  coefficient.canonicalize();
  if (!rational_fits(coefficient)) return std::nullopt;

  const mpq_class root{mpz_class(r), mpz_class(q)};
  std::vector<SymExpr> rest;
  if (tn != 1) rest.push_back(SymExpr::pow_direct(SymExpr::number(mpq_class(tn)), SymExpr::number(root)));
  if (td != 1) rest.push_back(SymExpr::pow_direct(SymExpr::number(mpq_class(td)), SymExpr::number(-root)));
  if (rest.empty()) return SymExpr::number(std::move(coefficient));
  if (rest.size() == 1) return scale_term(coefficient, std::move(rest.front()));
  // The numerator's root before the denominator's, as built: not re-sorted.
  return scale_term(coefficient, SymExpr::mul_direct(std::move(rest)));
}

SymExpr expr_pow(SymExpr b, SymExpr p) {
  if (b.kind == Kind::NaN || p.kind == Kind::NaN) return SymExpr::nan();
  if (p.is_number(0)) return SymExpr::number(1);
  if (p.is_number(1)) return b;
  if (b.is_number(1)) return SymExpr::number(1);
  if (b.kind == Kind::E) return expr_func(FuncKind::Exp, std::move(p));
  if (b.kind == Kind::ComplexInfinity) {
    if (!p.is_number()) return SymExpr::nan();
    return sgn(p.num) > 0 ? SymExpr::complex_infinity() : SymExpr::number(0);
  }
  if (p.is_number()) {
    if (b.kind == Kind::Func && b.func == FuncKind::Abs && is_even_integer(p)) return expr_pow(*b.arg, std::move(p));
    if (b.kind == Kind::Pow && p.num == mpq_class(1, 2)) {
      const SymExpr& inner = *b.exponent;
      if (is_even_integer(inner) && sgn(inner.num) > 0 && !expr_is_constant(*b.base)) {
        mpq_class half = inner.num / 2;
        return expr_pow(expr_func(FuncKind::Abs, *b.base), SymExpr::number(std::move(half)));
      }
    }
    if (b.is_number()) {
      if (std::optional<SymExpr> exact = rational_pow(b.num, p.num)) return std::move(*exact);
      if (sgn(b.num) == 0) return sgn(p.num) > 0 ? SymExpr::number(0) : SymExpr::complex_infinity();
    }
    if (is_integer(p)) {
      if (b.kind == Kind::Func && b.func == FuncKind::Exp)
        return expr_func(FuncKind::Exp, expr_mul2(*b.arg, std::move(p)));
      if (b.kind == Kind::Pow) return expr_pow(*b.base, expr_mul2(*b.exponent, std::move(p)));
      if (b.kind == Kind::Mul) return expr_mul(pow_each_factor(*b.terms, p));
    }
  }
  return within_bounds(SymExpr::pow_direct(std::move(b), std::move(p)));
}

SymExpr expr_sqrt(SymExpr x) { return expr_pow(std::move(x), SymExpr::number(mpq_class(1, 2))); }

}  // namespace ov::sym
