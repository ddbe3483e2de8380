// The expression evaluators (value, and value with an error bound), Lambert W, and the analyses
// over them. The engine's own binary64 functions are used where the results must be the same on
// every machine; sin, cos and the inverse trigonometric functions come from the C library.
#include "ov/engine/expr.h"

#include <cmath>
#include <limits>
#include <variant>

#include "ov/f64/f64.h"

namespace ov::engine {
namespace {

using f64::f64_cosh;
using f64::f64_exp;
using f64::f64_expm1;
using f64::f64_log;
using f64::f64_log10;
using f64::f64_log1p;
using f64::f64_pow;
using f64::f64_sinh;
using f64::f64_tanh;

// EPS is the relative rounding charged to each leaf value and each sum or product in
// eval_expr_bound.
constexpr double EPS = 2.220446049250313e-16;            // 2^-52
// Each function call is charged twice EPS on top of the error it inherits from its argument.
constexpr double CALL_ROUNDING = 4.440892098500626e-16;  // 2^-51
// This is the floor for derivative denominators in call_propagated, so a zero divisor gives a huge
// bound instead of infinity or NaN.
constexpr double TINY_NORMAL = 2.2250738585072014e-308;  // 2^-1022
// This converts a natural exponent into a decimal one: exp(1000) has log10 magnitude 1000 / LN10 ≈
// 434.29.
constexpr double LN10 = 2.302585092994046;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::string_view MSG_NO_VALUE = "no value for ";
constexpr std::string_view MSG_COMPLEX_ATAN = "complex atan";
constexpr std::string_view MSG_LAMBERT_COMPLEX = "LambertW of a complex number";
constexpr std::string_view MSG_LAMBERT_NAN = "LambertW of NaN";
constexpr std::string_view MSG_LAMBERT_BELOW = "LambertW below -1/e has no real value";
constexpr std::string_view MSG_LAMBERT_LOWER = "the lower branch of LambertW is real only for -1/e <= x < 0";
constexpr std::string_view MSG_LAMBERT_DIVERGED = "LambertW did not converge";
// A call node may come without arguments from a definition; it has no value.
constexpr std::string_view MSG_NO_ARGUMENT = "a function call without an argument";

double cabs(CValue z) { return expr_abs(z.re, z.im); }

// One step of the product rule: real factors stay real, so an infinite real factor never makes
// a NaN imaginary part.
CValue mul_step(CValue acc, CValue f) {
  if (acc.im == 0 && f.im == 0) return {acc.re * f.re, 0};
  // This is the full complex product, taken only when at least one factor has a nonzero imaginary
  // part.
  return {acc.re * f.re - acc.im * f.im, f.re * acc.im + acc.re * f.im};
}

// min(a, b) where a NaN b leaves a.
double min_keep_first(double a, double b) { return std::isnan(b) ? a : std::fmin(a, b); }

// This matches an exponent written exactly as the ratio 1/3 or -1/3 and reports its sign in p. 1/3
// has no exact binary64 form, so the Pow evaluator can use cbrt instead of pow.
bool is_one_third_ratio(const ExprNode& node, double& p) {
  const auto* r = std::get_if<ExprNode::Ratio>(&node.node);
  if (!r || r->q != 3.0 || (r->p != 1.0 && r->p != -1.0)) return false;
  p = r->p;
  return true;
}

EvalResult<CValue> eval_call(const ExprNode::Call& call, const SymbolMap& symbols) {
  // The Log-of-power shortcut is tried before the argument is evaluated normally. For example,
  // log(10^400) gives 400 * log(10) ≈ 921.03, even though 10^400 itself overflows to infinity.
  if (call.args.empty()) return std::unexpected(std::string(MSG_NO_ARGUMENT));
  const ExprNode& arg = call.args.front();
  if (call.func == NodeFunc::Log) {
    if (const auto* pow = std::get_if<ExprNode::Pow>(&arg.node)) {
      // log(a^c) as c*log(a): finite where the power itself overflows.
      EvalResult<CValue> base = eval_expr_node(*pow->base, symbols);
      if (!base) return base;
      EvalResult<CValue> exponent = eval_expr_node(*pow->exponent, symbols);
      if (!exponent) return exponent;
      // The shortcut applies only to a positive real base with a real exponent. Any other base or
      // exponent goes through the complex power and then the principal logarithm.
      if (base->re > 0 && base->im == 0 && exponent->im == 0) return CValue{exponent->re * f64_log(base->re), 0};
      return expr_log(expr_pow(*base, *exponent));
    }
  }
  EvalResult<CValue> a = eval_expr_node(arg, symbols);
  if (!a) return a;
  const double x = a->re;
  const double y = a->im;
  switch (call.func) {
    case NodeFunc::Sin: return expr_sin(*a);
    case NodeFunc::Cos: return expr_cos(*a);
    case NodeFunc::Tan: {
      CValue s = expr_sin(*a);
      CValue c = expr_cos(*a);
      double m = c.re * c.re + c.im * c.im;
      // This divides s by c as s times the conjugate of c over |c|^2, so real arguments stay real.
      return CValue{(s.re * c.re + s.im * c.im) / m, (s.im * c.re - s.re * c.im) / m};
    }
    case NodeFunc::Asin: return expr_asin(*a);
    case NodeFunc::Acos: return expr_acos(*a);
    case NodeFunc::Atan:
      // Only a real argument has an arctangent here. Any nonzero imaginary part is refused.
      if (y == 0) return CValue{std::atan(x), 0};
      return std::unexpected(std::string(MSG_COMPLEX_ATAN));
    case NodeFunc::Exp: return expr_exp(*a);
    case NodeFunc::Expm1: {
      // For a real argument f64_expm1 keeps accuracy near zero. A complex argument subtracts 1
      // from the complex exponential.
      if (y == 0) return CValue{f64_expm1(x), 0};
      CValue e = expr_exp(*a);
      return CValue{e.re - 1, e.im};
    }
    case NodeFunc::Log: return expr_log(*a);
    case NodeFunc::Log1p:
      // For a real x above -1, f64_log1p is used. Otherwise the principal logarithm of 1 + z is
      // taken, so x = -2 gives log(-1) = (0, π).
      if (x > -1 && y == 0) return CValue{f64_log1p(x), 0};
      return expr_log(CValue{1 + x, y});
    case NodeFunc::Abs: return CValue{expr_abs(x, y), 0};
    // sinh, cosh and tanh use only the real part x of their argument.
    case NodeFunc::Sinh: return CValue{f64_sinh(x), 0};
    case NodeFunc::Cosh: return CValue{f64_cosh(x), 0};
    case NodeFunc::Tanh: return CValue{f64_tanh(x), 0};
    case NodeFunc::LambertW:
    case NodeFunc::LambertWLower: {
      // An imaginary part is tolerated up to 1e-12 times max(|x|, 1) and then dropped. For
      // example, x = 2 accepts |y| up to 2e-12.
      if (std::fabs(y) > std::fmax(std::fabs(x), 1.0) * 1e-12) return std::unexpected(std::string(MSG_LAMBERT_COMPLEX));
      EvalResult<double> w = lambert_w(call.func == NodeFunc::LambertWLower, x);
      if (!w) return std::unexpected(std::move(w).error());
      return CValue{*w, 0};
    }
  }
  // This line is reached only for a NodeFunc value that no case above names.
  return std::unexpected(std::string(MSG_NO_ARGUMENT));
}

// The propagated part of a call's error bound, from its argument (x, y) with bound d and its
// value f.
double call_propagated(NodeFunc func, double x, double y, double d, CValue f) {
  // Each case is a first-order bound of d times |f'| at the argument. Near a singular point it is
  // capped by a square-root bound.
  switch (func) {
    case NodeFunc::Tan: {
      double af = cabs(f);
      // tan' = 1 + tan^2, whose modulus is at most |f|^2 + 1.
      return d * (af * af + 1);
    }
    case NodeFunc::Asin:
    case NodeFunc::Acos:
      // The slope 1/sqrt(1 - x^2) blows up at |x| = 1, so the smaller of it and sqrt(2d) is used.
      // For x = 1 and d = 1e-16 the result is about 1.4e-8. Only the real part x enters.
      return min_keep_first(d / std::fmax(std::sqrt(std::fabs(1 - x * x)), TINY_NORMAL), std::sqrt(2 * d));
    case NodeFunc::Atan: return d / (x * x + 1);
    case NodeFunc::Exp: return d * cabs(f);
    case NodeFunc::Expm1: {
      double e = f64_exp(x);
      double plus_one = cabs(f) + 1;
      // The slope e^x equals f + 1. The larger of |f| + 1 and e^x is used, with |f| + 1 alone when
      // f64_exp gives NaN.
      return d * (std::isnan(e) ? plus_one : std::fmax(plus_one, e));
    }
    case NodeFunc::Log: return d / expr_abs(x, y);
    case NodeFunc::Log1p: return d / std::fmax(std::fabs(x + 1), TINY_NORMAL);
    case NodeFunc::Sinh:
    // cosh(x) bounds both |sinh'| and |cosh'| for real x.
    case NodeFunc::Cosh: return d * f64_cosh(x);
    case NodeFunc::LambertW:
    case NodeFunc::LambertWLower:
      // W' = 1 / ((1 + W) e^W) vanishes from the denominator at W = -1. The square-root cap
      // follows the p = sqrt(2(1 + e x)) growth that lambert_w uses near -1/e.
      return min_keep_first(d / std::fmax(std::fabs((f.re + 1) * f64_exp(f.re)), TINY_NORMAL),
                            std::sqrt(5.43656365691809 * d));
    case NodeFunc::Sin:
    case NodeFunc::Cos:
    case NodeFunc::Abs:
    // These functions have slope at most 1 in modulus for a real argument, so d passes through
    // unscaled.
    case NodeFunc::Tanh: return d;
  }
  return d;
}

bool is_exp_call(const ExprNode& node, const ExprNode** arg) {
  const auto* call = std::get_if<ExprNode::Call>(&node.node);
  if (!call || call->func != NodeFunc::Exp) return false;
  *arg = call->args.empty() ? nullptr : &call->args.front();
  return true;
}

std::optional<double> real_sign(const ExprNode& node, const SymbolMap& symbols) {
  EvalResult<CValue> v = eval_expr_node(node, symbols);
  // A sign is reported only for a finite, nonzero, purely real value.
  if (v && v->im == 0 && std::isfinite(v->re) && v->re != 0) return v->re > 0 ? 1.0 : -1.0;
  return std::nullopt;
}

}  // namespace

double expr_abs(double x, double y) {
  double a = std::fabs(x);
  double b = std::fabs(y);
  // An infinite part wins over a NaN part, so (∞, NaN) has modulus ∞.
  if (std::isinf(a) || std::isinf(b)) return INF;
  if (std::isnan(a) || std::isnan(b)) return NaN;
  if (a < b) std::swap(a, b);
  if (b == 0) return a;
  int ea = 0;
  int eb = 0;
  std::frexp(a, &ea);
  std::frexp(b, &eb);
  // A gap of more than 64 binary exponents puts b^2 far below the last bit of a^2, so the modulus
  // rounds to a.
  if (ea - eb > 64) return a + b;
  double scale = 1.0;
  // Squaring an a of 2^511 or more would overflow, and squaring a b below 2^-450 would lose bits.
  // Scaling by a power of two is exact and is undone at the end. For example, a = 2^600 is
  // computed as 2^-100 times 2^700.
  if (a >= 0x1p511) {
    a *= 0x1p-700;
    b *= 0x1p-700;
    scale = 0x1p700;
  } else if (b < 0x1p-450) {
    a *= 0x1p700;
    b *= 0x1p700;
    scale = 0x1p-700;
  }
  // Exact squares as hi + lo by Dekker's split, then a compensated sum.
  auto square = [](double v, double& hi, double& lo) {
    hi = v * v;
    // The factor 2^27 + 1 splits v into two 26-bit halves whose products are exact. lo is then the
    // rounding error of hi = v * v.
    double c = 134217729.0 * v;
    double vh = c - (c - v);
    double vl = v - vh;
    lo = ((vh * vh - hi) + 2 * vh * vl) + vl * vl;
  };
  double ha, la, hb, lb;
  square(a, ha, la);
  square(b, hb, lb);
  double s = ha + hb;
  // Because a >= b, ha >= hb, so this two-term sum recovers exactly what s lost.
  double carry = (ha - s) + hb;
  return std::sqrt(s + (carry + la + lb)) * scale;
}

CValue expr_log(CValue z) {
  if (z.re > 0 && z.im == 0) return {f64_log(z.re), 0};
  // For a value off the positive real axis this is the principal branch with atan2, so log(-1) =
  // (0, π).
  return {f64_log(expr_abs(z.re, z.im)), std::atan2(z.im, z.re)};
}

CValue expr_exp(CValue z) {
  if (z.im == 0) return {f64_exp(z.re), 0};
  double e = f64_exp(z.re);
  return {e * std::cos(z.im), e * std::sin(z.im)};
}

CValue expr_sin(CValue z) {
  if (z.im == 0) return {std::sin(z.re), 0};
  return {std::sin(z.re) * f64_cosh(z.im), std::cos(z.re) * f64_sinh(z.im)};
}

CValue expr_cos(CValue z) {
  if (z.im == 0) return {std::cos(z.re), 0};
  return {std::cos(z.re) * f64_cosh(z.im), -std::sin(z.re) * f64_sinh(z.im)};
}

CValue expr_pow(CValue z, CValue w) {
  const double a = z.re, b = z.im, c = w.re, d = w.im;
  if (b == 0 && d == 0) {
    // A real power stays real when the base is positive or the exponent is an integer. A zero base
    // with a non-integer exponent gives 0 or infinity by the exponent's sign.
    if (a > 0 || c == std::trunc(c)) return {f64_pow(a, c), 0};
    if (a == 0) return {c > 0 ? 0.0 : INF, 0};
  } else if (b == 0) {
    // A zero base with a complex exponent gives 0 for a positive real part of the exponent, and
    // NaN otherwise.
    if (a == 0) return {c > 0 ? 0.0 : NaN, 0};
  }
  // What remains uses exp(w log z). A negative real base then gets its principal root, so
  // (-8)^(1/3) gives about (1, 1.732), not -2.
  CValue l = expr_log(z);
  if (d == 0 && l.im == 0) return {f64_exp(c * l.re), 0};
  double u = c * l.re - d * l.im;
  double v = c * l.im + d * l.re;
  double e = f64_exp(u);
  // A zero angle returns a real value directly, so an infinite e is never multiplied by sin(0)
  // into a NaN imaginary part.
  if (v == 0) return {e, 0};
  return {e * std::cos(v), e * std::sin(v)};
}

namespace {

// g = log(sqrt(1 - z^2) + i z), shared by asin and acos.
CValue asin_log(CValue z) {
  const double x = z.re, y = z.im;
  CValue q;
  if (y == 0) {
    // A real z gets 1 - x^2 without complex multiplication.
    q = {1 - x * x, 0};
  } else {
    CValue z2 = mul_step(z, z);
    CValue neg = mul_step(CValue{-1, 0}, z2);
    q = {1 + neg.re, neg.im};
  }
  CValue s = expr_pow(q, CValue{0.5, 0});
  // The sum sqrt(1 - z^2) + i z has i z = (-y, x). For example, asin(2) gives q = -3, s ≈ (0,
  // 1.732), g ≈ (1.317, π/2), and the result is (π/2, -1.317).
  return expr_log(CValue{s.re - y, s.im + x});
}

}  // namespace

CValue expr_asin(CValue z) {
  if (z.im == 0 && std::fabs(z.re) <= 1) return {std::asin(z.re), 0};
  CValue g = asin_log(z);
  // asin z = -i g.
  return {g.im, -g.re};
}

CValue expr_acos(CValue z) {
  if (z.im == 0 && std::fabs(z.re) <= 1) return {std::acos(z.re), 0};
  CValue g = asin_log(z);
  // acos z = π/2 - asin z.
  return {1.5707963267948966 - g.im, g.re};
}

EvalResult<double> lambert_w(bool lower, double x) {
  if (std::isnan(x)) return std::unexpected(std::string(MSG_LAMBERT_NAN));
  // 1 + e*x with e carried in two parts, so that x near -1/e is judged to the last bit.
  const double h = (2.718281828459045 * x + 1) + 1.4456468917292502e-16 * x;
  if (h < 0) {
    // A shortfall within 2^-49 is taken as rounding at the branch point, where W = -1.
    if (h >= -0x1p-49) return -1.0;
    return std::unexpected(std::string(MSG_LAMBERT_BELOW));
  }
  if (lower && x >= 0) return std::unexpected(std::string(MSG_LAMBERT_LOWER));
  if (x == 0) return 0.0;
  if (x == INF) return INF;
  // p = sqrt(2(1 + e x)) is the distance parameter from the branch point. The lower branch uses
  // -p, and the series in p gives W near -1.
  const double p = std::sqrt(2 * h);
  const double f = lower ? -p : p;
  auto branch_series = [](double t) {
    return -1 + t - t * t / 3 + 0.1527777777777778 * t * t * t - 0.07962962962962963 * t * t * t * t;
  };
  // Below 0.001 the series alone is returned. Up to 0.5 it only seeds the iteration.
  if (p < 0.001) return branch_series(f);
  double w;
  if (p < 0.5) {
    w = branch_series(f);
  } else if (lower) {
    double l1 = f64_log(-x);
    double l2 = f64_log(-l1);
    // This is the asymptotic start for the lower branch. For example, x = -0.1 gives w ≈ -3.50
    // before refinement toward -3.577.
    w = l1 - l2 + l2 / l1;
  } else if (x < 3) {
    // For upper-branch x below 3, log(1 + x) is the seed. For example, x = 1 starts at 0.693 and
    // converges to 0.5671.
    w = f64_log(1 + x);
  } else {
    double l1 = f64_log(x);
    double l2 = f64_log(l1);
    w = l1 - l2 + l2 / l1;
  }
  for (int i = 0; i < 64; ++i) {
    double t = f64_exp(w);
    double r = w * t - x;
    // This is a Halley step for w e^w = x, which uses the curvature correction in the denominator.
    double den = t * (w + 1) - (w + 2) * r / (2 * (w + 1));
    // A zero or non-finite denominator stops the iteration, and the residual test below decides
    // the result.
    if (den == 0 || !std::isfinite(den)) break;
    double step = r / den;
    w = w - step;
    // The loop stops once the step is below 2^-50 relative to |w| + 1, with at most 64 steps.
    if (std::fabs(step) <= (std::fabs(w) + 1) * 0x1p-50) return w;
  }
  // After non-convergence, w is still accepted when its residual is within 1e-13 relative to |x|,
  // with 1e-300 as the floor for x near 0.
  if (std::isfinite(w) && std::fabs(f64_exp(w) * w - x) <= std::fmax(std::fabs(x), 1e-300) * 1e-13) return w;
  return std::unexpected(std::string(MSG_LAMBERT_DIVERGED));
}

EvalResult<CValue> eval_expr_node(const ExprNode& node, const SymbolMap& symbols) {
  // The first failing operand's error is returned unchanged. An empty Add is 0 and an empty Mul is
  // 1.
  return std::visit(
      [&](const auto& n) -> EvalResult<CValue> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ExprNode::Num>) {
          return CValue{n.value, 0};
        } else if constexpr (std::is_same_v<T, ExprNode::Ratio>) {
          return CValue{n.p / n.q, 0};
        } else if constexpr (std::is_same_v<T, ExprNode::Complex>) {
          return CValue{n.re, n.im};
        } else if constexpr (std::is_same_v<T, ExprNode::Symbol>) {
          auto it = symbols.find(n.name);
          if (it == symbols.end()) return std::unexpected(std::string(MSG_NO_VALUE) + n.name);
          return CValue{it->second, 0};
        } else if constexpr (std::is_same_v<T, ExprNode::Add>) {
          CValue sum{0, 0};
          for (const ExprNode& t : n.terms) {
            EvalResult<CValue> v = eval_expr_node(t, symbols);
            if (!v) return v;
            sum.re += v->re;
            sum.im += v->im;
          }
          return sum;
        } else if constexpr (std::is_same_v<T, ExprNode::Mul>) {
          CValue acc{1, 0};
          for (const ExprNode& f : n.factors) {
            EvalResult<CValue> v = eval_expr_node(f, symbols);
            if (!v) return v;
            acc = mul_step(acc, *v);
          }
          return acc;
        } else if constexpr (std::is_same_v<T, ExprNode::Pow>) {
          double p = 0;
          // A non-negative real base with exponent ±1/3 uses cbrt, and its reciprocal for -1/3, so
          // a zero base gives infinity. Other bases take the principal power.
          if (is_one_third_ratio(*n.exponent, p)) {
            EvalResult<CValue> base = eval_expr_node(*n.base, symbols);
            if (!base) return base;
            if (base->re >= 0 && base->im == 0) {
              double r = std::cbrt(base->re);
              return CValue{p > 0 ? r : 1 / r, 0};
            }
            return expr_pow(*base, CValue{p / 3, 0});
          }
          EvalResult<CValue> base = eval_expr_node(*n.base, symbols);
          if (!base) return base;
          EvalResult<CValue> exponent = eval_expr_node(*n.exponent, symbols);
          if (!exponent) return exponent;
          return expr_pow(*base, *exponent);
        } else {
          return eval_call(n, symbols);
        }
      },
      node.node);
}

// err is an absolute bound on the modulus of the computed value's error. Each leaf gets one EPS
// relative to its own modulus.
EvalResult<BValue> eval_expr_bound(const ExprNode& node, const SymbolMap& symbols) {
  return std::visit(
      [&](const auto& n) -> EvalResult<BValue> {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ExprNode::Num>) {
          return BValue{n.value, 0, std::fabs(n.value) * EPS};
        } else if constexpr (std::is_same_v<T, ExprNode::Ratio>) {
          double r = n.p / n.q;
          return BValue{r, 0, std::fabs(r) * EPS};
        } else if constexpr (std::is_same_v<T, ExprNode::Complex>) {
          return BValue{n.re, n.im, expr_abs(n.re, n.im) * EPS};
        } else if constexpr (std::is_same_v<T, ExprNode::Symbol>) {
          auto it = symbols.find(n.name);
          if (it == symbols.end()) return std::unexpected(std::string(MSG_NO_VALUE) + n.name);
          return BValue{it->second, 0, std::fabs(it->second) * EPS};
        } else if constexpr (std::is_same_v<T, ExprNode::Add>) {
          BValue sum{0, 0, 0};
          double moduli = 0;
          for (const ExprNode& t : n.terms) {
            EvalResult<BValue> v = eval_expr_bound(t, symbols);
            if (!v) return v;
            sum.re += v->re;
            sum.im += v->im;
            sum.err += v->err;
            moduli += expr_abs(v->re, v->im);
          }
          // Each addition may round by EPS of the operands' size, so the moduli of all terms are
          // charged once more.
          sum.err += EPS * moduli;
          return sum;
        } else if constexpr (std::is_same_v<T, ExprNode::Mul>) {
          if (n.factors.empty()) return BValue{1, 0, EPS};
          std::vector<BValue> fs;
          fs.reserve(n.factors.size());
          for (const ExprNode& f : n.factors) {
            EvalResult<BValue> v = eval_expr_bound(f, symbols);
            if (!v) return v;
            fs.push_back(*v);
          }
          CValue p{1, 0};
          double relative = 0;
          for (const BValue& f : fs) {
            p = mul_step(p, CValue{f.re, f.im});
            double m = expr_abs(f.re, f.im);
            // Relative errors of nonzero factors add. A zero factor has no relative error, so its
            // err is scaled by the moduli of the other factors instead. For example, factors 0
            // (err 1e-20) and 5 give err 5e-20.
            if (m > 0) relative += f.err / m;
          }
          double absolute = 0;
          for (size_t j = 0; j < fs.size(); ++j) {
            if (expr_abs(fs[j].re, fs[j].im) > 0) continue;
            double others = 1;
            for (size_t i = 0; i < fs.size(); ++i)
              if (i != j) others *= expr_abs(fs[i].re, fs[i].im);
            absolute += fs[j].err * others;
          }
          return BValue{p.re, p.im, cabs(p) * (relative + EPS) + absolute};
        } else if constexpr (std::is_same_v<T, ExprNode::Pow>) {
          EvalResult<BValue> base = eval_expr_bound(*n.base, symbols);
          if (!base) return base;
          EvalResult<BValue> w = eval_expr_bound(*n.exponent, symbols);
          if (!w) return w;
          CValue p = expr_pow(CValue{base->re, base->im}, CValue{w->re, w->im});
          double m = expr_abs(base->re, base->im);
          // With a negative exponent and a base whose error reaches its own modulus, the base may
          // be zero and the power unbounded, so the bound is infinite.
          if (w->re < 0 && m <= base->err) return BValue{p.re, p.im, INF};
          double ap = cabs(p);
          double err;
          if (m > 0) {
            // This is the first-order bound |p| (dw |ln b| + |w| db / |b|) plus rounding.
            err = ap * EPS + (w->err * std::fabs(f64_log(m)) + base->err * expr_abs(w->re, w->im) / m) * ap;
          } else if (base->err > 0) {
            // An exactly zero base value with some error gives a power of at most err^max(re w,
            // 0).
            err = ap * EPS + f64_pow(base->err, std::fmax(w->re, 0.0));
          } else {
            err = ap * EPS;
          }
          return BValue{p.re, p.im, err};
        } else {
          if (n.args.empty()) return std::unexpected(std::string(MSG_NO_ARGUMENT));
          EvalResult<BValue> a = eval_expr_bound(n.args.front(), symbols);
          if (!a) return a;
          // eval_call evaluates the argument again for the value. The bound just computed supplies
          // only the error carried in.
          EvalResult<CValue> f = eval_call(n, symbols);
          if (!f) return std::unexpected(std::move(f).error());
          double err = call_propagated(n.func, a->re, a->im, a->err, *f) + cabs(*f) * CALL_ROUNDING;
          return BValue{f->re, f->im, err};
        }
      },
      node.node);
}

bool is_reliable(const SymbolMap& symbols, const ExprNode& node) {
  EvalResult<BValue> v = eval_expr_bound(node, symbols);
  if (!v || !std::isfinite(v->re) || !std::isfinite(v->im) || !std::isfinite(v->err)) return false;
  double m = expr_abs(v->re, v->im);
  // A zero value counts as reliable only with zero error. Any other value needs an error of at
  // most half its modulus. For example, 1e-10 with err 6e-11 fails.
  if (m == 0) return v->err == 0;
  return v->err <= 0.5 * m;
}

std::optional<double> log10_abs(const SymbolMap& symbols, const ExprNode& node) {
  EvalResult<CValue> v = eval_expr_node(node, symbols);
  if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) return std::nullopt;
  double m = cabs(*v);
  // A zero or NaN modulus has no logarithm and yields nullopt.
  if (!(m > 0)) return std::nullopt;
  return f64_log10(m);
}

// This estimates the decimal exponent of a value even when evaluating it directly overflows or
// underflows. It recurses through sums, products, powers and exp.
std::optional<double> log10_magnitude(const ExprNode& node, const SymbolMap& symbols) {
  if (const auto* add = std::get_if<ExprNode::Add>(&node.node)) {
    if (std::optional<double> direct = log10_abs(symbols, node)) return direct;
    std::vector<double> mags;
    mags.reserve(add->terms.size());
    for (const ExprNode& t : add->terms) {
      std::optional<double> m = log10_magnitude(t, symbols);
      if (!m) return std::nullopt;
      mags.push_back(*m);
    }
    if (mags.empty()) return std::nullopt;
    double g = -INF;
    for (double m : mags) g = std::fmax(g, m);
    double g2 = -INF;
    size_t at_g = 0;
    for (double m : mags) {
      if (m == g)
        ++at_g;
      else if (m < g)
        g2 = std::fmax(g2, m);
    }
    // A sum's magnitude is taken from its terms only when a single term tops all the others by
    // more than 17 decades, beyond binary64 resolution. For example, terms 1e400 and 1 give 400. A
    // tie may cancel and gives nullopt. A lone term always qualifies.
    if (at_g == 1 && g - g2 > 17) return g;
    return std::nullopt;
  }
  if (const auto* mul = std::get_if<ExprNode::Mul>(&node.node)) {
    double sum = 0;
    for (const ExprNode& f : mul->factors) {
      std::optional<double> m = log10_magnitude(f, symbols);
      if (!m) return std::nullopt;
      sum += *m;
    }
    return sum;
  }
  if (const auto* pow = std::get_if<ExprNode::Pow>(&node.node)) {
    EvalResult<CValue> e = eval_expr_node(*pow->exponent, symbols);
    if (!e || !std::isfinite(e->re) || e->im != 0) return std::nullopt;
    std::optional<double> m = log10_magnitude(*pow->base, symbols);
    if (!m) return std::nullopt;
    return e->re * *m;
  }
  const ExprNode* arg = nullptr;
  if (is_exp_call(node, &arg)) {
    if (!arg) return std::nullopt;
    EvalResult<CValue> x = eval_expr_node(*arg, symbols);
    if (!x || !std::isfinite(x->re) || x->im != 0) return std::nullopt;
    return x->re / LN10;
  }
  return log10_abs(symbols, node);
}

bool magnitude_reliable(const ExprNode& node, const SymbolMap& symbols) {
  if (const auto* add = std::get_if<ExprNode::Add>(&node.node)) {
    if (is_reliable(symbols, node)) return true;
    if (!log10_magnitude(node, symbols)) return false;
    for (const ExprNode& t : add->terms)
      if (!magnitude_reliable(t, symbols)) return false;
    return true;
  }
  if (const auto* mul = std::get_if<ExprNode::Mul>(&node.node)) {
    for (const ExprNode& f : mul->factors)
      if (!magnitude_reliable(f, symbols)) return false;
    return true;
  }
  if (const auto* pow = std::get_if<ExprNode::Pow>(&node.node)) {
    EvalResult<BValue> e = eval_expr_bound(*pow->exponent, symbols);
    if (!e || e->im != 0 || !std::isfinite(e->re)) return false;
    double m = log10_magnitude(*pow->base, symbols).value_or(0.0);
    if (!std::isfinite(e->err) || !magnitude_reliable(*pow->base, symbols)) return false;
    // The exponent's error, turned into decades of the result, must be within 1e-9 of the result's
    // log magnitude or half a decade, whichever is larger.
    return e->err * std::fabs(m) <= std::fmax(std::fabs(e->re * m) * 1e-9, 0.5);
  }
  const ExprNode* arg = nullptr;
  if (is_exp_call(node, &arg)) {
    if (!arg) return false;
    EvalResult<BValue> x = eval_expr_bound(*arg, symbols);
    if (!x || x->im != 0 || !std::isfinite(x->re) || !std::isfinite(x->err)) return false;
    // exp's argument error, in decades, is x.err / LN10.
    return x->err / LN10 <= std::fmax(std::fabs(x->re / LN10) * 1e-9, 0.5);
  }
  return is_reliable(symbols, node);
}

std::optional<double> sign_of(const ExprNode& node, const SymbolMap& symbols) {
  if (const auto* add = std::get_if<ExprNode::Add>(&node.node)) {
    if (std::optional<double> s = real_sign(node, symbols)) return s;
    std::optional<double> g = log10_magnitude(node, symbols);
    if (!g) return std::nullopt;
    for (const ExprNode& t : add->terms) {
      std::optional<double> m = log10_magnitude(t, symbols);
      // The sum's sign is that of the term whose magnitude equals the sum's dominant magnitude.
      if (m && *m == *g) return sign_of(t, symbols);
    }
    return std::nullopt;
  }
  if (const auto* mul = std::get_if<ExprNode::Mul>(&node.node)) {
    double sign = 1;
    for (const ExprNode& f : mul->factors) {
      std::optional<double> s = sign_of(f, symbols);
      if (!s) return std::nullopt;
      sign *= *s;
    }
    return sign;
  }
  if (const auto* pow = std::get_if<ExprNode::Pow>(&node.node)) {
    std::optional<double> s = sign_of(*pow->base, symbols);
    if (!s) return std::nullopt;
    if (*s > 0) return 1.0;
    EvalResult<CValue> e = eval_expr_node(*pow->exponent, symbols);
    if (!e || e->im != 0 || !std::isfinite(e->re) || e->re != std::trunc(e->re)) return std::nullopt;
    // A negative base has a sign only for an integer exponent. fmod keeps the sign, so -3 gives -1
    // and an odd result.
    return std::fmod(e->re, 2.0) == 0 ? 1.0 : -1.0;
  }
  const ExprNode* arg = nullptr;
  // exp is taken as positive without evaluating its argument.
  if (is_exp_call(node, &arg)) return 1.0;
  return real_sign(node, symbols);
}

bool contains_log1p(const ExprNode& node) {
  return std::visit(
      [](const auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ExprNode::Add>) {
          for (const ExprNode& t : n.terms)
            if (contains_log1p(t)) return true;
          return false;
        } else if constexpr (std::is_same_v<T, ExprNode::Mul>) {
          for (const ExprNode& f : n.factors)
            if (contains_log1p(f)) return true;
          return false;
        } else if constexpr (std::is_same_v<T, ExprNode::Pow>) {
          return contains_log1p(*n.base) || contains_log1p(*n.exponent);
        } else if constexpr (std::is_same_v<T, ExprNode::Call>) {
          if (n.func == NodeFunc::Log1p) return true;
          for (const ExprNode& a : n.args)
            if (contains_log1p(a)) return true;
          return false;
        } else {
          return false;
        }
      },
      node.node);
}

std::optional<std::pair<double, double>> eval_residual_sum(const std::vector<ExprNode>& terms, const SymbolMap& symbols,
                                                           std::string_view name, double value) {
  // The symbol map is copied per call, and name is set to value even if it is already present.
  SymbolMap with = symbols;
  with.insert_or_assign(std::string(name), value);
  double sum = 0;
  double err = 0;
  for (const ExprNode& t : terms) {
    EvalResult<BValue> v = eval_expr_bound(t, with);
    // Any term that fails, is not finite or has an imaginary part ends the sum with nullopt.
    // Otherwise the real parts and their error bounds add.
    if (!v || !std::isfinite(v->re) || v->im != 0) return std::nullopt;
    sum += v->re;
    err += v->err;
  }
  return std::pair{sum, err};
}

}  // namespace ov::engine
