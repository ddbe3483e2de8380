// The Taylor-series walk and its series primitives. Every sum runs with its index ascending and
// every product keeps the order written below, so the coefficients are the same on every machine.
#include "ov/pysym/taylor.h"

#include <bit>
#include <cmath>
#include <limits>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/symparse/constructors.h"

namespace ov::pysym {
namespace {

using sym::FuncKind;
using sym::SymExpr;
using Kind = SymExpr::Kind;

// Constants enter as constant series; rationals that do not fit binary64 become NaN through
// rational_or_nan instead of failing.
constexpr double PI = 3.141592653589793;
constexpr double E = 2.718281828459045;
constexpr double NAN64 = std::numeric_limits<double>::quiet_NaN();

double rational_or_nan(const mpq_class& q) { return py::rational_to_f64(q).value_or(NAN64); }

// Compares bit patterns, so a NaN coefficient matches an identical NaN and +0 differs from -0;
// both series must have equal length.
bool same_bits(const Series& a, const Series& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i])) return false;
  return true;
}

// b multiplied into 1 m times, one multiplication after another (not by squaring). Once the
// running product repeats the one two steps before, it cycles with period at most 2 and the rest
// of the multiplications are known without doing them.
Series repeated_product(const Series& b, uint64_t m) {
  // before and last start as the constant 1; for b = [−1, 0, …] and m = 7 the product at j = 2 is
  // 1, equal to before, and since 7 − 2 is odd, last (−1) is returned; m = 0 returns 1.
  Series before = series_const(1.0, b.size() - 1), last = before;
  for (uint64_t j = 1; j <= m; ++j) {
    Series next = series_mul(last, b);
    // Because series_mul is deterministic, a product equal to the one two steps back repeats every
    // second step from there, so the parity of the remaining count picks next or last.
    if (j >= 2 && same_bits(next, before)) return (m - j) % 2 == 0 ? next : last;
    before = std::move(last);
    last = std::move(next);
  }
  return last;
}

// 1 - a·a or 1 + a·a, coefficient by coefficient.
Series one_plus_square(const Series& a, double sign) {
  const Series sq = series_mul(a, a);
  Series r = series_const(1.0, a.size() - 1);
  // sign > 0 gives 1 + a² for atan's derivative, otherwise 1 − a² for asin's.
  for (size_t k = 0; k < r.size(); ++k) r[k] = sign > 0 ? r[k] + sq[k] : r[k] - sq[k];
  return r;
}

// Yields the series, or returns the failure at once.
#define OV_EVAL(expr)                                        \
  __extension__({                                            \
    auto ov_eval_ = (expr);                                  \
    if (!ov_eval_) return std::unexpected(ov_eval_.error()); \
    std::move(*ov_eval_);                                    \
  })

// Walk keeps a reference to the lookup, so it must not outlive it; n_ is the truncation order,
// each series having n_ + 1 coefficients.
class Walk {
 public:
  Walk(const SymbolLookup& lookup, size_t n) : lookup_(lookup), n_(n) {}

  EvalResult<Series> of(const SymExpr& e) {
    switch (e.kind) {
      case Kind::Num: return series_const(rational_or_nan(e.num), n_);
      case Kind::Pi: return series_const(PI, n_);
      case Kind::E: return series_const(E, n_);
      case Kind::Symbol: {
        const std::optional<ValueRate> v = lookup_ ? lookup_(*e.name) : std::nullopt;
        if (!v) return std::unexpected(EvalFailure::Undefined);
        // A symbol is the line value + rate·t, so only c_0 and c_1 are set; at n = 0 the rate is
        // dropped.
        Series s = series_const(v->value, n_);
        if (n_ >= 1) s[1] = v->rate;
        return s;
      }
      case Kind::Add: {
        // Sums start from the zero series and add term by term in written order, so an empty sum
        // is zero.
        Series sum(n_ + 1, 0.0);
        for (const SymExpr& t : *e.terms) {
          const Series s = OV_EVAL(of(t));
          for (size_t k = 0; k <= n_; ++k) sum[k] = s[k] + sum[k];
        }
        return sum;
      }
      case Kind::Mul: {
        // Products start from the constant 1 and multiply the factors left to right; an empty
        // product is 1.
        Series product = series_const(1.0, n_);
        for (const SymExpr& f : *e.terms) product = series_mul(product, OV_EVAL(of(f)));
        return product;
      }
      case Kind::Pow: return power(*e.base, *e.exponent);
      case Kind::Func: return function(e.func, *e.arg);
      case Kind::ComplexInfinity:
      case Kind::NaN: return std::unexpected(EvalFailure::Undefined);
    }
    return std::unexpected(EvalFailure::Undefined);
  }

 private:
  EvalResult<Series> power(const SymExpr& base, const SymExpr& exponent) {
    if (!exponent.is_number()) {
      // b^x as exp(x·log b), with log b as the function constructor makes it (log 0 is zoo).
      const Series l = OV_EVAL(of(symparse::constructed(symparse::apply_function(FuncKind::Log, base))));
      const Series x = OV_EVAL(of(exponent));
      return series_exp(series_mul(x, l));
    }
    const Series b = OV_EVAL(of(base));
    const mpq_class& q = exponent.num;
    if (q.get_den() == 1) {
      const mpz_class& k = q.get_num();
      // Integer exponents of magnitude 2^32 or more are Overflow; smaller ones use repeated
      // multiplication, and negative ones the reciprocal, which fails when the base's constant
      // term is zero.
      if (mpz_cmpabs(k.get_mpz_t(), mpz_class(4294967296UL).get_mpz_t()) >= 0)
        return std::unexpected(EvalFailure::Overflow);
      const Series p = repeated_product(b, mpz_class(abs(k)).get_ui());
      if (k < 0) return series_recip(p);
      return p;
    }
    // Other rational exponents need a nonnegative constant term; a zero one is rejected by
    // series_pow_real.
    if (b[0] < 0) return std::unexpected(EvalFailure::NotReal);
    return series_pow_real(b, rational_or_nan(q));
  }

  EvalResult<Series> function(FuncKind kind, const SymExpr& arg) {
    const Series a = OV_EVAL(of(arg));
    const double a0 = a[0];
    switch (kind) {
      case FuncKind::Sin: return series_sin_cos(a, false).first;
      case FuncKind::Cos: return series_sin_cos(a, false).second;
      case FuncKind::Tan: {
        auto [s, c] = series_sin_cos(a, false);
        return series_mul(s, OV_EVAL(series_recip(c)));
      }
      case FuncKind::Sec: return series_recip(series_sin_cos(a, false).second);
      case FuncKind::Csc: return series_recip(series_sin_cos(a, false).first);
      case FuncKind::Cot: {
        auto [s, c] = series_sin_cos(a, false);
        return series_mul(c, OV_EVAL(series_recip(s)));
      }
      case FuncKind::Asin:
      case FuncKind::Acos: {
        // The endpoints ±1 are rejected too, since the derivative (1 − a²)^(−1/2) is not finite
        // there.
        if (std::fabs(a0) >= 1.0) return std::unexpected(EvalFailure::NotReal);
        const Series g = OV_EVAL(series_pow_real(one_plus_square(a, -1.0), -0.5));
        Series r = series_from_derivative(a, g, std::asin(a0));
        if (kind == FuncKind::Asin) return r;
        // acos = π/2 − asin, so its higher coefficients are the negated asin ones and only c_0 is
        // replaced by acos(a0).
        r = series_neg(std::move(r));
        r[0] = std::acos(a0);
        return r;
      }
      case FuncKind::Atan: {
        const Series g = OV_EVAL(series_recip(one_plus_square(a, 1.0)));
        return series_from_derivative(a, g, std::atan(a0));
      }
      case FuncKind::Sinh: return series_sin_cos(a, true).first;
      case FuncKind::Cosh: return series_sin_cos(a, true).second;
      case FuncKind::Tanh: {
        auto [s, c] = series_sin_cos(a, true);
        return series_mul(s, OV_EVAL(series_recip(c)));
      }
      case FuncKind::Exp: return series_exp(a);
      case FuncKind::Log: {
        if (a0 == 0) return std::unexpected(EvalFailure::ZeroDivision);
        if (a0 < 0) return std::unexpected(EvalFailure::NotReal);
        // The derivative of log a is 1/a, so the series integrates a'/a starting from log(a0).
        return series_from_derivative(a, OV_EVAL(series_recip(a)), f64::f64_log(a0));
      }
      case FuncKind::Abs: {
        // |a| has no Taylor series at a0 = 0; elsewhere it is a times the constant sign of a0, and
        // a NaN a0 makes every coefficient NaN.
        if (a0 == 0) return std::unexpected(EvalFailure::Undefined);
        const double s = std::isnan(a0) ? NAN64 : (a0 < 0 ? -1.0 : 1.0);
        return series_scale(a, s);
      }
    }
    return std::unexpected(EvalFailure::Undefined);
  }

  const SymbolLookup& lookup_;
  size_t n_;
};

#undef OV_EVAL

}  // namespace

Series series_const(double v, size_t n) {
  Series s(n + 1, 0.0);
  s[0] = v;
  return s;
}

// A Cauchy product truncated to a's length; b must be at least as long. For a = b = [1, 1] it
// yields [1, 2], (1 + t)² cut after t.
Series series_mul(const Series& a, const Series& b) {
  Series r(a.size(), 0.0);
  for (size_t k = 0; k < r.size(); ++k) {
    double sum = a[0] * b[k];
    for (size_t i = 1; i <= k; ++i) sum = sum + a[i] * b[k - i];
    r[k] = sum;
  }
  return r;
}

// From a·r = 1: r_0 = 1/a_0 and r_k = −(Σ_{i=1..k} a_i·r_(k−i))/a_0; for a = [1, 1, 0] this gives
// [1, −1, 1].
EvalResult<Series> series_recip(const Series& a) {
  if (a[0] == 0) return std::unexpected(EvalFailure::ZeroDivision);
  Series r(a.size(), 0.0);
  r[0] = 1.0 / a[0];
  for (size_t k = 1; k < r.size(); ++k) {
    double sum = a[1] * r[k - 1];
    for (size_t i = 2; i <= k; ++i) sum = sum + a[i] * r[k - i];
    r[k] = -sum / a[0];
  }
  return r;
}

EvalResult<Series> series_pow_real(const Series& a, double e) {
  if (a[0] == 0) return std::unexpected(EvalFailure::ZeroDivision);
  // From a·r' = e·a'·r with r = a^e: k·a_0·r_k = Σ (i·e − (k−i))·a_i·r_(k−i); for a = [1, 1, 0]
  // and e = 2 this gives [1, 2, 1].
  Series r(a.size(), 0.0);
  r[0] = f64::f64_pow(a[0], e);
  for (size_t k = 1; k < r.size(); ++k) {
    const double kd = static_cast<double>(k);
    double sum = 0.0;
    for (size_t i = 1; i <= k; ++i) {
      const double term = (static_cast<double>(i) * e - static_cast<double>(k - i)) * a[i] * r[k - i];
      sum = i == 1 ? term : sum + term;
    }
    r[k] = sum / (kd * a[0]);
  }
  return r;
}

namespace {
// Σ_{i=1..k} i·a_i·g_(k−i), i ascending.
double derivative_sum(const Series& a, const Series& g, size_t k) {
  double sum = 0.0;
  for (size_t i = 1; i <= k; ++i) {
    const double term = static_cast<double>(i) * a[i] * g[k - i];
    sum = i == 1 ? term : sum + term;
  }
  return sum;
}
}  // namespace

Series series_from_derivative(const Series& a, const Series& g, double f0) {
  Series r(a.size(), 0.0);
  r[0] = f0;
  // From F(a)' = g·a': k·r_k = Σ i·a_i·g_(k−i), which reads g only up to k − 1, so g may depend on
  // r's earlier coefficients.
  for (size_t k = 1; k < r.size(); ++k) r[k] = derivative_sum(a, g, k) / static_cast<double>(k);
  return r;
}

Series series_exp(const Series& a) {
  Series r(a.size(), 0.0);
  r[0] = f64::f64_exp(a[0]);
  // Here g is r itself, since exp' = exp; for a = [0, 1, 0, 0] the coefficients become 1, 1, 1/2,
  // 1/6.
  for (size_t k = 1; k < r.size(); ++k) r[k] = derivative_sum(a, r, k) / static_cast<double>(k);
  return r;
}

std::pair<Series, Series> series_sin_cos(const Series& a, bool hyperbolic) {
  Series s(a.size(), 0.0), c(a.size(), 0.0);
  s[0] = hyperbolic ? f64::f64_sinh(a[0]) : std::sin(a[0]);
  c[0] = hyperbolic ? f64::f64_cosh(a[0]) : std::cos(a[0]);
  // s' = c·a' and c' = ∓s·a'; each step reads the other series only up to k − 1, so s[k] and c[k]
  // need only coefficients already filled.
  for (size_t k = 1; k < a.size(); ++k) {
    const double kd = static_cast<double>(k);
    s[k] = derivative_sum(a, c, k) / kd;
    const double cs = derivative_sum(a, s, k);
    c[k] = (hyperbolic ? cs : -cs) / kd;
  }
  return {std::move(s), std::move(c)};
}

Series series_neg(Series a) {
  for (double& v : a) v = -v;
  return a;
}

Series series_scale(Series a, double s) {
  for (double& v : a) v = v * s;
  return a;
}

EvalResult<Series> expr_taylor(const SymExpr& expr, const SymbolLookup& lookup, size_t n) {
  return Walk(lookup, n).of(expr);
}

}  // namespace ov::pysym
