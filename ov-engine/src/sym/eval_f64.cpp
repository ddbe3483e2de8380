// The strict binary64 value of an expression: finite, or the failure that the runtime's float()
// and JSON conversion turn into their own answers.
#include <cmath>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;
using Answer = std::expected<double, EvalFailure>;

// The nearest binary64 values to pi and e; walk returns them unchecked for the Pi and E nodes.
constexpr double PI = 3.141592653589793;
constexpr double E = 2.718281828459045;

std::unexpected<EvalFailure> fail(EvalFailure f) { return std::unexpected(f); }

// Maps any infinity or NaN to Undefined, so every result passed through here is finite.
Answer checked(double x) {
  if (!std::isfinite(x)) return fail(EvalFailure::Undefined);
  return x;
}

// v**k by binary powering.
double int_power(double v, int64_t k) {
  // m is |k| worked out in unsigned arithmetic, so even the most negative k negates without signed
  // overflow. For k = 5: result = v; the loop squares to v², m = 2; squares to v⁴, m = 1, odd, so
  // result = v·v⁴ = v⁵. A negative k returns the reciprocal of that power.
  uint64_t m = k < 0 ? uint64_t{0} - static_cast<uint64_t>(k) : static_cast<uint64_t>(k);
  double result = (m & 1) ? v : 1.0;
  while (m > 1) {
    v = v * v;
    m /= 2;
    if (m & 1) result = result * v;
  }
  return k < 0 ? 1.0 / result : result;
}

// Declared ahead because power and walk call each other.
Answer walk(const SymExpr& e, const SymbolLookup& lookup);

Answer power(const SymExpr& e, const SymbolLookup& lookup) {
  Answer base = walk(*e.base, lookup);
  if (!base) return base;
  const double v = *base;
  const SymExpr& n = *e.exponent;
  // An integer exponent is used exactly and never walked; it must fit in a long, otherwise the
  // power is Undefined whatever the base.
  if (n.is_number() && n.num.get_den() == 1) {
    const mpz_class& k = n.num.get_num();
    if (!k.fits_sint_p()) return fail(EvalFailure::Undefined);
    const long ki = k.get_si();
    if (v == 0.0 && ki < 0) return fail(EvalFailure::Undefined);
    return int_power(v, ki);  // no result check: pi**1000 is infinite
  }
  // Exactly 1/2 goes to sqrt, so a negative base here is NotReal rather than the NaN that pow
  // would give.
  if (n.is_number() && n.num == mpq_class(1, 2)) {
    if (v < 0) return fail(EvalFailure::NotReal);
    return std::sqrt(v);
  }
  Answer exponent = walk(n, lookup);
  if (!exponent) return exponent;
  const double w = *exponent;
  // Any other exponent is walked. A negative base needs an integral w: (-8)**(1/3) walks the
  // exponent to 0.333…, which gives NotReal.
  if (v < 0 && !(std::trunc(w) == w)) return fail(EvalFailure::NotReal);
  if (v == 0 && w < 0) return fail(EvalFailure::Undefined);
  return checked(f64::f64_pow(v, w));
}

// Every result goes through checked, so a pole turns into Undefined: csc(0) computes 1.0/0.0,
// which is infinite.
Answer function(FuncKind f, double v) {
  switch (f) {
    case FuncKind::Sin: return checked(std::sin(v));
    case FuncKind::Cos: return checked(std::cos(v));
    case FuncKind::Tan: return checked(std::tan(v));
    case FuncKind::Sec: return checked(1.0 / std::cos(v));
    case FuncKind::Csc: return checked(1.0 / std::sin(v));
    case FuncKind::Cot: return checked(std::cos(v) / std::sin(v));
    case FuncKind::Asin:
      // The domain is tested before the call, so an argument outside [-1, 1] is reported as
      // NotReal instead of the Undefined that NaN would give.
      if (std::fabs(v) > 1) return fail(EvalFailure::NotReal);
      return checked(std::asin(v));
    case FuncKind::Acos:
      if (std::fabs(v) > 1) return fail(EvalFailure::NotReal);
      return checked(std::acos(v));
    case FuncKind::Atan: return checked(std::atan(v));
    case FuncKind::Sinh: return checked(f64::f64_sinh(v));
    case FuncKind::Cosh: return checked(f64::f64_cosh(v));
    case FuncKind::Tanh: return checked(f64::f64_tanh(v));
    case FuncKind::Exp: return checked(f64::f64_exp(v));
    case FuncKind::Log:
      if (v < 0) return fail(EvalFailure::NotReal);
      if (v == 0) return fail(EvalFailure::Undefined);
      return checked(f64::f64_log(v));
    case FuncKind::Abs: return checked(std::fabs(v));
  }
  // Reached only by a FuncKind value outside the cases above.
  return fail(EvalFailure::Undefined);
}

Answer walk(const SymExpr& e, const SymbolLookup& lookup) {
  switch (e.kind) {
    case Kind::Num: {
      // A rational with no binary64 value is Undefined.
      std::optional<double> x = py::rational_to_f64(e.num);
      if (!x) return fail(EvalFailure::Undefined);
      return *x;
    }
    case Kind::Pi: return PI;
    case Kind::E: return E;
    case Kind::Symbol: {
      // An empty lookup counts as having no value for every symbol.
      std::optional<double> v = lookup ? lookup(*e.name) : std::nullopt;
      if (!v) return fail(EvalFailure::Undefined);
      return checked(*v);
    }
    case Kind::Add: {
      // Terms are added in stored order and the first failing term ends the walk. An overflow part
      // way through, or inf + -inf, is caught only by the final check.
      double sum = 0.0;
      for (const SymExpr& t : *e.terms) {
        Answer v = walk(t, lookup);
        if (!v) return v;
        sum = sum + *v;
      }
      return checked(sum);
    }
    case Kind::Mul: {
      double product = 1.0;
      for (const SymExpr& f : *e.terms) {
        Answer v = walk(f, lookup);
        if (!v) return v;
        product = product * *v;
      }
      return checked(product);
    }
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

// Keeps the kind of failure; expr_eval_f64 below drops it.
std::expected<double, EvalFailure> expr_eval_f64_why(const SymExpr& e, const SymbolLookup& lookup) {
  return walk(e, lookup);
}

std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup) {
  Answer a = walk(e, lookup);
  if (!a) return std::nullopt;
  return *a;
}

}  // namespace ov::sym
