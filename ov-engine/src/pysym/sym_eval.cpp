// The permissive binary64 walk of an expression: the strict walk's rules without its result
// check, with a division by zero told apart and log(0) as minus infinity.
#include "ov/pysym/sym_eval.h"

#include <cmath>
#include <limits>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"

namespace ov::pysym {
namespace {

using sym::EvalFailure;
using sym::FuncKind;
using sym::SymExpr;
using Kind = SymExpr::Kind;
using Answer = std::expected<double, EvalFailure>;

// The walk's binary64 values for the constants pi and e; INF is also what a rational too large for
// binary64 and log(0) become.
constexpr double PI = 3.141592653589793;
constexpr double E = 2.718281828459045;
constexpr double INF = std::numeric_limits<double>::infinity();

std::unexpected<EvalFailure> fail(EvalFailure f) { return std::unexpected(f); }

// v**k by binary powering.
double int_power(double v, int64_t k) {
  // The magnitude of k is taken by negating in unsigned arithmetic, which stays defined for the
  // most negative int64.
  uint64_t m = k < 0 ? uint64_t{0} - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
  double result = (m & 1) ? v : 1.0;
  // Squares v for each further bit of m and multiplies the square in where that bit is set; for k
  // = 5: result = v, then v² with m = 2 (skipped), then v⁴ with m = 1, giving v·v⁴.
  while (m > 1) {
    v = v * v;
    m /= 2;
    if (m & 1) result = result * v;
  }
  // A negative k takes the reciprocal of the whole product, so a zero base would give infinity;
  // power rejects that case before calling.
  return k < 0 ? 1.0 / result : result;
}

Answer walk(const SymExpr& e, const sym::ValueLookup& lookup);

Answer power(const SymExpr& e, const sym::ValueLookup& lookup) {
  Answer base = walk(*e.base, lookup);
  if (!base) return base;
  const double v = *base;
  const SymExpr& n = *e.exponent;
  // An integer literal exponent is never walked as a value; it goes through int_power, so a
  // negative base keeps its sign by parity.
  if (n.is_number() && n.num.get_den() == 1) {
    const mpz_class& z = n.num.get_num();
    // Past 64 bits only the sign and the parity still tell the value of v**k.
    int64_t k = 0;
    if (z.fits_slong_p()) {
      k = z.get_si();
    } else {
      const int64_t odd = mpz_odd_p(z.get_mpz_t()) ? 1 : 0;
      // Traced: an exponent of 2^70 becomes 2^62, which still drives |v| > 1 to infinity and |v| <
      // 1 to zero and leaves ±1 at ±1 by parity.
      k = sgn(z) > 0 ? (int64_t{1} << 62) + odd : -(int64_t{1} << 62) - odd;
    }
    if (v == 0.0 && k < 0) return fail(EvalFailure::ZeroDivision);
    return int_power(v, k);
  }
  // Only the exact literal 1/2 takes sqrt; other fractional literals are walked as values and go
  // through f64_pow.
  if (n.is_number() && n.num == mpq_class(1, 2)) {
    if (v < 0) return fail(EvalFailure::NotReal);
    return std::sqrt(v);
  }
  Answer exponent = walk(n, lookup);
  if (!exponent) return exponent;
  const double w = *exponent;
  // A zero base with a negative exponent is a division by zero, even when the exponent is minus
  // infinity.
  if (v == 0 && w < 0) return fail(EvalFailure::ZeroDivision);
  // A negative base is not real only for a finite non-integer exponent; infinite exponents are
  // left to f64_pow.
  if (v < 0 && std::isfinite(w) && std::trunc(w) != w) return fail(EvalFailure::NotReal);
  return f64::f64_pow(v, w);
}

Answer function(FuncKind f, double v) {
  switch (f) {
    case FuncKind::Sin: return std::sin(v);
    case FuncKind::Cos: return std::cos(v);
    case FuncKind::Tan: return std::tan(v);
    case FuncKind::Sec: return 1.0 / std::cos(v);
    case FuncKind::Csc: {
      const double s = std::sin(v);
      if (s == 0) return fail(EvalFailure::ZeroDivision);
      return 1.0 / s;
    }
    case FuncKind::Cot: {
      const double s = std::sin(v);
      if (s == 0) return fail(EvalFailure::ZeroDivision);
      return std::cos(v) / s;
    }
    case FuncKind::Asin:
      if (std::fabs(v) > 1) return fail(EvalFailure::NotReal);
      return std::asin(v);
    case FuncKind::Acos:
      if (std::fabs(v) > 1) return fail(EvalFailure::NotReal);
      return std::acos(v);
    case FuncKind::Atan: return std::atan(v);
    case FuncKind::Sinh: return f64::f64_sinh(v);
    case FuncKind::Cosh: return f64::f64_cosh(v);
    case FuncKind::Tanh: return f64::f64_tanh(v);
    case FuncKind::Exp: return f64::f64_exp(v);
    // Log fails only below zero; log(0) is the value minus infinity, which this permissive walk
    // accepts.
    case FuncKind::Log:
      if (v < 0) return fail(EvalFailure::NotReal);
      if (v == 0) return -INF;
      return f64::f64_log(v);
    case FuncKind::Abs: return std::fabs(v);
  }
  return fail(EvalFailure::Undefined);
}

// The first part's value combined with each further part's, left to right.
template <class Combine>
Answer fold(const std::vector<SymExpr>& parts, const sym::ValueLookup& lookup, Combine combine) {
  // acc is replaced by the first part's value, so an empty list of parts yields 0.0 for sums and
  // products alike.
  double acc = 0.0;
  for (size_t i = 0; i < parts.size(); ++i) {
    Answer v = walk(parts[i], lookup);
    if (!v) return v;
    acc = i == 0 ? *v : combine(acc, *v);
  }
  return acc;
}

Answer walk(const SymExpr& e, const sym::ValueLookup& lookup) {
  switch (e.kind) {
    case Kind::Num: {
      std::optional<double> x = py::rational_to_f64(e.num);
      // A rational beyond binary64's range becomes an infinity of its sign rather than a failure.
      if (!x) return sgn(e.num) > 0 ? INF : -INF;
      return *x;
    }
    case Kind::Pi: return PI;
    case Kind::E: return E;
    case Kind::Symbol: {
      std::optional<double> v = lookup ? lookup(*e.name) : std::nullopt;
      if (!v) return fail(EvalFailure::Undefined);
      return *v;
    }
    case Kind::Add: return fold(*e.terms, lookup, [](double a, double b) { return a + b; });
    case Kind::Mul: return fold(*e.terms, lookup, [](double a, double b) { return a * b; });
    case Kind::Pow: return power(e, lookup);
    case Kind::Func: {
      Answer v = walk(*e.arg, lookup);
      if (!v) return v;
      return function(e.func, *v);
    }
    case Kind::ComplexInfinity:
    case Kind::NaN: return fail(EvalFailure::Undefined);
  }
  return fail(EvalFailure::Undefined);
}

}  // namespace

std::expected<double, EvalFailure> sym_eval_f64(const SymExpr& e, const sym::ValueLookup& lookup) {
  return walk(e, lookup);
}

}  // namespace ov::pysym
