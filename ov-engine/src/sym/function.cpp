// Function applications: the one constructor of a Func, with the exact values the system
// knows (special arguments, the sine family at rational multiples of pi, exp and log as
// inverses, Abs of numbers and even powers) and the sign rules of odd and even functions.
#include "ov/sym/limits.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

// Every FuncKind up to Cot in enum order counts as trigonometric.
bool is_trig(FuncKind k) { return k <= FuncKind::Cot; }

// q when the argument is q*pi (pi itself, the product [q, pi], or 0).
std::optional<mpq_class> pi_multiple(const SymExpr& a) {
  // Only pi, 0 and the exact two-factor product [q, pi] are recognised: pi/3 stored as [1/3, pi]
  // gives 1/3, but 2*x*pi gives nothing.
  if (a.kind == Kind::Pi) return mpq_class(1);
  if (a.is_number(0)) return mpq_class(0);
  if (a.kind == Kind::Mul && a.terms->size() == 2 && (*a.terms)[0].is_number() && (*a.terms)[1].kind == Kind::Pi)
    return (*a.terms)[0].num;
  return std::nullopt;
}

// Builds sqrt(n)*2**(-1), that is sqrt(n)/2, through the simplifying constructors.
SymExpr half_root_of(long n) {
  return expr_mul2(expr_pow(SymExpr::number(n), SymExpr::number(mpq_class(1, 2))),
                   expr_pow(SymExpr::number(2), SymExpr::number(-1)));
}

// The Func node is built without any rewriting and then passed to within_bounds.
SymExpr plain(FuncKind kind, SymExpr argument) {
  return within_bounds(SymExpr::func_direct(kind, std::move(argument)));
}

// The sign rule: f(-a) = f(a) for an even function, -f(a) for an odd one.
SymExpr with_sign_rule(FuncKind kind, SymExpr argument, bool odd) {
  // The inner call goes back through expr_func, so the exact values still apply to the negated
  // argument: sin(-x) gives -sin(x), cos(-x) gives cos(x).
  if (std::optional<SymExpr> n = extract_negation(argument)) {
    SymExpr inner = expr_func(kind, std::move(*n));
    return odd ? expr_neg(inner) : inner;
  }
  return plain(kind, std::move(argument));
}

SymExpr trig(FuncKind kind, SymExpr argument) {
  // cos(q·pi) = sin((q + 1/2)·pi), so both values come from sin_rational_pi; the rest are their
  // quotients. For q = 1/2, s = 1 and c = 0, so tan and sec give zoo. When either value is
  // unknown, the sign rule is used instead.
  if (std::optional<mpq_class> q = pi_multiple(argument)) {
    std::optional<SymExpr> s = sin_rational_pi(*q);
    std::optional<SymExpr> c = sin_rational_pi(*q + mpq_class(1, 2));
    if (s && c) {
      const bool s_zero = s->is_number(0), c_zero = c->is_number(0);
      switch (kind) {
        case FuncKind::Sin: return std::move(*s);
        case FuncKind::Cos: return std::move(*c);
        case FuncKind::Tan: return c_zero ? SymExpr::complex_infinity() : expr_div(std::move(*s), std::move(*c));
        case FuncKind::Sec: return c_zero ? SymExpr::complex_infinity() : expr_div(SymExpr::number(1), std::move(*c));
        case FuncKind::Csc: return s_zero ? SymExpr::complex_infinity() : expr_div(SymExpr::number(1), std::move(*s));
        case FuncKind::Cot: return s_zero ? SymExpr::complex_infinity() : expr_div(std::move(*c), std::move(*s));
        default: break;
      }
    }
  }
  // Cos and Sec are even; the other four trigonometric kinds are odd.
  const bool even = kind == FuncKind::Cos || kind == FuncKind::Sec;
  return with_sign_rule(kind, std::move(argument), !even);
}

SymExpr half_pi() { return expr_div(SymExpr::pi(), SymExpr::number(2)); }

}  // namespace

std::optional<SymExpr> sin_rational_pi(const mpq_class& q) {
  // Reduces q modulo 2 with whole = floor(q/2). For q = 7/3: q/2 = 7/6, whole = 1, m = 7/3 - 2 =
  // 1/3.
  mpq_class m = q / 2;
  mpz_class whole;
  mpz_fdiv_q(whole.get_mpz_t(), m.get_num_mpz_t(), m.get_den_mpz_t());
  m = q - mpq_class(whole) * 2;  // in [0, 2)
  long sign = 1;
  // On [1, 2), sin(m·pi) = -sin((m - 1)·pi), so the sign flips and m drops into [0, 1).
  if (m >= 1) {
    sign = -1;
    m -= 1;
  }
  // Sine is symmetric about 1/2, so m ends in [0, 1/2]. For q = 5/6, m becomes 1/6 and the value
  // is 1/2.
  if (m > mpq_class(1, 2)) m = 1 - m;
  SymExpr value;
  if (m == 0) {
    value = SymExpr::number(0);
  } else if (m == mpq_class(1, 6)) {
    value = SymExpr::number(mpq_class(1, 2));
  } else if (m == mpq_class(1, 4)) {
    value = half_root_of(2);
  } else if (m == mpq_class(1, 3)) {
    value = half_root_of(3);
  } else if (m == mpq_class(1, 2)) {
    value = SymExpr::number(1);
  } else {
    // Any other fraction, such as 1/5, has no exact form here.
    return std::nullopt;
  }
  // For q = 4/3: m = 4/3 gives sign -1 and m = 1/3, so the result is -sqrt(3)/2.
  return expr_mul2(SymExpr::number(sign), std::move(value));
}

// A sum looks negative when its first non-number term has a negative coefficient: -x + 2 does, and
// x - y does not. A sum of numbers alone never does.
bool looks_negative(const SymExpr& x) {
  if (sgn(split_coefficient(x).first) < 0) return true;
  if (x.kind != Kind::Add) return false;
  for (const SymExpr& t : *x.terms)
    if (!t.is_number()) return sgn(split_coefficient(t).first) < 0;
  return false;
}

std::optional<SymExpr> extract_negation(const SymExpr& x) {
  if (!looks_negative(x)) return std::nullopt;
  SymExpr n = expr_neg(x);
  // When the negation also looks negative, it is taken only if it does not order after x by
  // expr_cmp, so of a pair x and -x that both look negative only one is rewritten into the other.
  if (looks_negative(n) && expr_cmp(n, x) == ExprOrder::Greater) return std::nullopt;
  return n;
}

SymExpr expr_func(FuncKind kind, SymExpr argument) {
  // Log and Abs of zoo give zoo; every other function of zoo gives nan.
  if (argument.kind == Kind::ComplexInfinity) {
    if (kind == FuncKind::Log || kind == FuncKind::Abs) return SymExpr::complex_infinity();
    return SymExpr::nan();
  }
  if (argument.kind == Kind::NaN) return SymExpr::nan();
  if (is_trig(kind)) return trig(kind, std::move(argument));
  switch (kind) {
    case FuncKind::Asin:
      if (argument.is_number(0)) return SymExpr::number(0);
      if (argument.is_number(1)) return half_pi();
      if (argument.is_number(-1)) return expr_neg(half_pi());
      return with_sign_rule(kind, std::move(argument), true);
    case FuncKind::Acos:
      if (argument.is_number(0)) return half_pi();
      if (argument.is_number(1)) return SymExpr::number(0);
      if (argument.is_number(-1)) return SymExpr::pi();
      return plain(kind, std::move(argument));
    case FuncKind::Atan:
      if (argument.is_number(0)) return SymExpr::number(0);
      if (argument.is_number(1)) return expr_div(SymExpr::pi(), SymExpr::number(4));
      if (argument.is_number(-1)) return expr_neg(expr_div(SymExpr::pi(), SymExpr::number(4)));
      return with_sign_rule(kind, std::move(argument), true);
    case FuncKind::Sinh:
    case FuncKind::Tanh:
      if (argument.is_number(0)) return SymExpr::number(0);
      return with_sign_rule(kind, std::move(argument), true);
    case FuncKind::Cosh:
      if (argument.is_number(0)) return SymExpr::number(1);
      return with_sign_rule(kind, std::move(argument), false);
    case FuncKind::Exp:
      if (argument.is_number(0)) return SymExpr::number(1);
      if (argument.is_number(1)) return SymExpr::e_const();
      // exp(log(y)) returns y itself.
      if (argument.kind == Kind::Func && argument.func == FuncKind::Log) return *argument.arg;
      return plain(kind, std::move(argument));
    case FuncKind::Log:
      if (argument.is_number(1)) return SymExpr::number(0);
      if (argument.is_number(0)) return SymExpr::complex_infinity();
      if (argument.kind == Kind::E) return SymExpr::number(1);
      // log(exp(y)) returns y itself.
      if (argument.kind == Kind::Func && argument.func == FuncKind::Exp) return *argument.arg;
      return plain(kind, std::move(argument));
    case FuncKind::Abs:
      // Numbers get their exact absolute value, and a negation is stripped first, so Abs(-x)
      // becomes Abs(x).
      if (argument.is_number()) return SymExpr::number(abs(argument.num));
      if (std::optional<SymExpr> n = extract_negation(argument)) return expr_func(kind, std::move(*n));
      // An even integer power is returned as it is, so Abs(x**2) gives x**2.
      if (argument.kind == Kind::Pow && argument.exponent->is_number() && argument.exponent->num.get_den() == 1 &&
          mpz_even_p(argument.exponent->num.get_num_mpz_t()) != 0)
        return argument;
      // Abs(Abs(y)) collapses to Abs(y).
      if (argument.kind == Kind::Func && argument.func == FuncKind::Abs) return argument;
      return plain(kind, std::move(argument));
    default: return plain(kind, std::move(argument));
  }
}

}  // namespace ov::sym
