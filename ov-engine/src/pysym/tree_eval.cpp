// The multi-precision and the binary64 tree evaluators of the point evaluators.
#include "ov/pysym/tree_eval.h"

#include <cmath>
#include <limits>

#include "ov/f64/f64.h"
#include "ov/num/number_text.h"
#include "ov/py/convert.h"
#include "ov/pympf/mpf_ops.h"

namespace ov::pysym {
namespace {

using pympf::MpfNum;
using sym::FuncKind;
using sym::SymExpr;
using Kind = SymExpr::Kind;

// The binary64 walk's value for rationals outside binary64's range.
constexpr double NAN64 = std::numeric_limits<double>::quiet_NaN();

// Yields the value, or returns the failure at once.
#define OV_EVAL(expr)                                        \
  __extension__({                                            \
    auto ov_eval_ = (expr);                                  \
    if (!ov_eval_) return std::unexpected(ov_eval_.error()); \
    std::move(*ov_eval_);                                    \
  })

std::unexpected<EvalFailure> fail(EvalFailure f) { return std::unexpected(f); }

// Keeps a requested precision inside the MP_PREC range.
uint64_t clamp_bits(uint64_t bits) { return std::clamp(bits, pympf::MP_PREC_MIN, pympf::MP_PREC_MAX); }

// x op y computed at p bits, round to nearest.
template <class F>
MpfNum at_prec(uint64_t p, F&& op) {
  // A fresh number of p bits into which op writes its rounded result.
  MpfNum r(p);
  op(r.get());
  return r;
}

bool is_whole(const MpfNum& x) { return mpfr_integer_p(x.get()) != 0; }

// Converts with saturation: NaN becomes 0 and values at or past ±2^63 the int64 limits; 2^63 is
// written as a double since INT64_MAX has no exact binary64 form.
int64_t saturating_i64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

// p_ is the working precision of every operation, q_ the precision literals are rounded to;
// values_ holds parameter values in the order of names_.
class MpfWalk {
 public:
  MpfWalk(ParamNames names, std::span<const MpfNum> values, uint64_t p, uint64_t q)
      : names_(names), values_(values), p_(p), q_(q) {}

  EvalResult<MpfNum> of(const SymExpr& e) {
    switch (e.kind) {
      case Kind::Num: return number(e.num);
      case Kind::Pi: return round(mpf_const_pi(p_));
      case Kind::E: return round(mpf_const_e(p_));
      case Kind::Symbol: {
        const std::optional<size_t> i = param_position(names_, *e.name);
        // Parameters without a value, such as missing call arguments, are Undefined; a value is
        // returned at its own precision, not rounded to p_.
        if (!i || *i >= values_.size()) return fail(EvalFailure::Undefined);
        return values_[*i];
      }
      case Kind::Add:
      case Kind::Mul: {
        // An empty sum or product is an internal failure rather than a value.
        if (e.terms->empty()) py::internal_failure("an empty sum or product");
        MpfNum acc = OV_EVAL(of(e.terms->front()));
        for (size_t i = 1; i < e.terms->size(); ++i) {
          const MpfNum t = OV_EVAL(of((*e.terms)[i]));
          // Each partial sum or product is rounded to p_, so the result depends on the
          // left-to-right order of the terms.
          acc = round(at_prec(p_, [&](mpfr_ptr r) {
            if (e.kind == Kind::Add)
              mpfr_add(r, acc.get(), t.get(), MPFR_RNDN);
            else
              mpfr_mul(r, acc.get(), t.get(), MPFR_RNDN);
          }));
        }
        return acc;
      }
      case Kind::Pow: return power(*e.base, *e.exponent);
      case Kind::Func: {
        const MpfNum x = OV_EVAL(of(*e.arg));
        return round(OV_EVAL(mpf_func(e.func, x, p_)));
      }
      case Kind::ComplexInfinity:
      case Kind::NaN: return fail(EvalFailure::Undefined);
    }
    return fail(EvalFailure::Undefined);
  }

 private:
  MpfNum round(MpfNum x) const { return pympf::mpf_round(std::move(x), p_); }

  MpfNum number(const mpq_class& v) const {
    // Literals are rounded to q_ bits (at least 1): the numerator first, then the quotient, which
    // is formed at 64 extra bits before its own rounding; for q = 53 the division runs at 117
    // bits.
    const uint64_t q1 = std::max<uint64_t>(q_, 1);
    MpfNum n = pympf::mpf_round(mpf_from_integer(v.get_num(), p_), q1);
    if (v.get_den() == 1) return n;
    const MpfNum d = mpf_from_integer(v.get_den(), p_);
    MpfNum quotient = at_prec(clamp_bits(q1 + 64), [&](mpfr_ptr r) { mpfr_div(r, n.get(), d.get(), MPFR_RNDN); });
    return pympf::mpf_round(std::move(quotient), q1);
  }

  // b^n for a 64-bit n; the zero test only where the exponent was written as an integer.
  EvalResult<MpfNum> integer_power(const MpfNum& b, int64_t n, bool zero_test) const {
    if (zero_test && b.is_zero() && n < 0) return fail(EvalFailure::ZeroDivision);
    // The magnitude of n comes from unsigned negation, defined even for the most negative value;
    // b^|n| is rounded before 1/b^|n| is taken.
    const unsigned long m = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    MpfNum r = round(at_prec(p_, [&](mpfr_ptr out) { mpfr_pow_ui(out, b.get(), m, MPFR_RNDN); }));
    if (n >= 0) return r;
    return round(at_prec(p_, [&](mpfr_ptr out) { mpfr_ui_div(out, 1, r.get(), MPFR_RNDN); }));
  }

  EvalResult<MpfNum> power(const SymExpr& base, const SymExpr& exponent) {
    const MpfNum b = OV_EVAL(of(base));
    if (exponent.is_number() && exponent.num.get_den() == 1) {
      const mpz_class& n = exponent.num.get_num();
      // An integer literal exponent beyond a long is Overflow rather than being reduced.
      if (!n.fits_slong_p()) return fail(EvalFailure::Overflow);
      return integer_power(b, n.get_si(), true);
    }
    if (exponent.is_number() && exponent.num == mpq_class(1, 2)) {
      // The literal 1/2 takes mpfr_sqrt; a negative base is NotReal while a NaN base goes on to
      // sqrt.
      if (!b.is_nan() && mpfr_sgn(b.get()) < 0) return fail(EvalFailure::NotReal);
      return round(at_prec(p_, [&](mpfr_ptr r) { mpfr_sqrt(r, b.get(), MPFR_RNDN); }));
    }
    const MpfNum x = OV_EVAL(of(exponent));
    // A nonzero base that is not negative, NaN included, uses mpfr_pow; a negative base needs a
    // whole exponent, which is taken through binary64 and saturated to int64.
    if (!b.is_zero()) {
      const bool negative = !b.is_nan() && mpfr_sgn(b.get()) < 0;
      if (!negative) return round(mpf_pow_cached(b, x, p_));
      // zero_test is false here because the base is known to be nonzero.
      if (is_whole(x)) return integer_power(b, saturating_i64(pympf::mpf_to_f64(x)), false);
      return fail(EvalFailure::NotReal);
    }
    // A zero base: negative exponents divide by zero, an exponent of zero gives 1 and any other
    // gives 0.
    if (!x.is_nan() && mpfr_sgn(x.get()) < 0) return fail(EvalFailure::ZeroDivision);
    return at_prec(p_, [&](mpfr_ptr r) { mpfr_set_ui(r, x.is_zero() ? 1 : 0, MPFR_RNDN); });
  }

  ParamNames names_;
  std::span<const MpfNum> values_;
  uint64_t p_, q_;
};

// The binary64 counterpart of MpfWalk, reporting Overflow where a finite input gives an infinite
// result.
class RealWalk {
 public:
  RealWalk(ParamNames names, std::span<const double> values) : names_(names), values_(values) {}

  EvalResult<double> of(const SymExpr& e) {
    switch (e.kind) {
      case Kind::Num: return py::rational_to_f64(e.num).value_or(NAN64);
      case Kind::Pi: return 3.141592653589793;
      case Kind::E: return 2.718281828459045;
      case Kind::Symbol: {
        const std::optional<size_t> i = param_position(names_, *e.name);
        if (!i || *i >= values_.size()) return fail(EvalFailure::Undefined);
        return values_[*i];
      }
      case Kind::Add:
      case Kind::Mul: {
        if (e.terms->empty()) py::internal_failure("an empty sum or product");
        double acc = OV_EVAL(of(e.terms->front()));
        for (size_t i = 1; i < e.terms->size(); ++i) {
          const double t = OV_EVAL(of((*e.terms)[i]));
          // Each new term's value is combined with the running value, t first.
          acc = e.kind == Kind::Add ? t + acc : t * acc;
        }
        return acc;
      }
      case Kind::Pow: return power(*e.base, *e.exponent);
      case Kind::Func: return function(e.func, OV_EVAL(of(*e.arg)));
      case Kind::ComplexInfinity:
      case Kind::NaN: return fail(EvalFailure::Undefined);
    }
    return fail(EvalFailure::Undefined);
  }

 private:
  EvalResult<double> power(const SymExpr& base, const SymExpr& exponent) {
    const double b = OV_EVAL(of(base));
    if (exponent.is_number() && exponent.num.get_den() == 1) {
      const mpz_class& n = exponent.num.get_num();
      // The integer exponent is clamped to the int32 range as a double; 10^12 becomes 2147483647
      // before f64_pow.
      const double k = n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : static_cast<double>(n.get_si()));
      if (b == 0 && k < 0) return fail(EvalFailure::ZeroDivision);
      const double r = f64::f64_pow(b, k);
      // Only an infinity produced from a finite base is Overflow; an infinite base passes its
      // infinity through.
      if (std::isfinite(b) && std::isinf(r)) return fail(EvalFailure::Overflow);
      return r;
    }
    if (exponent.is_number() && exponent.num == mpq_class(1, 2)) {
      // Here a negative base under the square root is Undefined, not NotReal.
      if (b < 0) return fail(EvalFailure::Undefined);
      return std::sqrt(b);
    }
    const double x = OV_EVAL(of(exponent));
    if (b == 0 && x < 0) return fail(EvalFailure::ZeroDivision);
    // A negative base with a finite non-integer exponent is Undefined; an infinite exponent is
    // left to f64_pow.
    if (std::isfinite(x) && std::trunc(x) != x && b < 0) return fail(EvalFailure::Undefined);
    const double r = f64::f64_pow(b, x);
    if (std::isfinite(b) && std::isfinite(x) && std::isinf(r)) return fail(EvalFailure::Overflow);
    return r;
  }

  static EvalResult<double> function(FuncKind kind, double x) {
    switch (kind) {
      case FuncKind::Sin:
      case FuncKind::Cos:
      case FuncKind::Tan:
      case FuncKind::Sec:
      case FuncKind::Csc:
      case FuncKind::Cot: {
        // Trigonometric functions of an infinity are Undefined; Sec, Csc and Cot fail only on an
        // exact zero denominator.
        if (std::isinf(x)) return fail(EvalFailure::Undefined);
        if (kind == FuncKind::Sin) return std::sin(x);
        if (kind == FuncKind::Cos) return std::cos(x);
        if (kind == FuncKind::Tan) return std::tan(x);
        if (kind == FuncKind::Sec) {
          const double c = std::cos(x);
          if (c == 0) return fail(EvalFailure::ZeroDivision);
          return 1.0 / c;
        }
        const double s = std::sin(x);
        if (s == 0) return fail(EvalFailure::ZeroDivision);
        return kind == FuncKind::Csc ? 1.0 / s : std::cos(x) / s;
      }
      case FuncKind::Asin:
      case FuncKind::Acos:
        if (std::fabs(x) > 1) return fail(EvalFailure::Undefined);
        return kind == FuncKind::Asin ? std::asin(x) : std::acos(x);
      case FuncKind::Atan: return std::atan(x);
      case FuncKind::Sinh:
      case FuncKind::Cosh:
      case FuncKind::Exp: {
        const double r = kind == FuncKind::Sinh   ? f64::f64_sinh(x)
                         : kind == FuncKind::Cosh ? f64::f64_cosh(x)
                                                  : f64::f64_exp(x);
        // sinh, cosh and exp report Overflow only when a finite argument gives an infinity; tanh
        // and atan are bounded.
        if (std::isfinite(x) && std::isinf(r)) return fail(EvalFailure::Overflow);
        return r;
      }
      case FuncKind::Tanh: return f64::f64_tanh(x);
      case FuncKind::Log:
        // Log fails on zero and negatives; a NaN argument passes the test and reaches f64_log.
        if (x <= 0) return fail(EvalFailure::Undefined);
        return f64::f64_log(x);
      case FuncKind::Abs: return std::fabs(x);
    }
    return fail(EvalFailure::Undefined);
  }

  ParamNames names_;
  std::span<const double> values_;
};

}  // namespace

// Returns the first position whose name matches, skipping empty entries, so with duplicate names
// the first one wins.
std::optional<size_t> param_position(ParamNames names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] && std::string_view(*names[i]) == name) return i;
  return std::nullopt;
}

MpfNum mpf_const_pi(uint64_t bits) {
  return at_prec(clamp_bits(bits), [](mpfr_ptr r) { mpfr_const_pi(r, MPFR_RNDN); });
}

// e is computed as exp(1) at the clamped precision.
MpfNum mpf_const_e(uint64_t bits) {
  return at_prec(clamp_bits(bits), [](mpfr_ptr r) {
    mpfr_set_ui(r, 1, MPFR_RNDN);
    mpfr_exp(r, r, MPFR_RNDN);
  });
}

MpfNum mpf_from_integer(const mpz_class& n, uint64_t p) {
  // An integer that fits a long is set exactly at 64 bits whatever p is; larger ones are parsed
  // from their decimal text at the clamped p.
  if (n.fits_slong_p()) return at_prec(64, [&](mpfr_ptr r) { mpfr_set_si(r, n.get_si(), MPFR_RNDN); });
  return pympf::mpf_from_text(n.get_str(), clamp_bits(p));
}

// A single mpfr_pow at the clamped precision.
MpfNum mpf_pow_cached(const MpfNum& x, const MpfNum& y, uint64_t p) {
  return at_prec(clamp_bits(p), [&](mpfr_ptr r) { mpfr_pow(r, x.get(), y.get(), MPFR_RNDN); });
}

EvalResult<MpfNum> mpf_func(FuncKind kind, const MpfNum& x, uint64_t p) {
  // p is clamped once so every helper below works at the same precision.
  p = clamp_bits(p);
  auto lib = [&](int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    return at_prec(p, [&](mpfr_ptr r) { f(r, x.get(), MPFR_RNDN); });
  };
  auto divide = [&](const MpfNum& a, const MpfNum& b) {
    return at_prec(p, [&](mpfr_ptr r) { mpfr_div(r, a.get(), b.get(), MPFR_RNDN); });
  };
  const MpfNum one = at_prec(p, [](mpfr_ptr r) { mpfr_set_ui(r, 1, MPFR_RNDN); });
  switch (kind) {
    case FuncKind::Sin: return pympf::mpf_sin(x, p);
    case FuncKind::Cos: return pympf::mpf_cos(x, p);
    case FuncKind::Tan: return lib(mpfr_tan);
    case FuncKind::Sec: return divide(one, pympf::mpf_cos(x, p));
    case FuncKind::Csc:
    case FuncKind::Cot: {
      const MpfNum s = pympf::mpf_sin(x, p);
      // Csc and Cot fail only when the computed sine is exactly zero; Sec has no such test.
      if (s.is_zero()) return fail(EvalFailure::ZeroDivision);
      return divide(kind == FuncKind::Csc ? one : pympf::mpf_cos(x, p), s);
    }
    case FuncKind::Asin:
    case FuncKind::Acos:
      // The domain test for asin and acos converts x to binary64 first.
      if (std::fabs(pympf::mpf_to_f64(x)) > 1) return fail(EvalFailure::NotReal);
      return lib(kind == FuncKind::Asin ? mpfr_asin : mpfr_acos);
    case FuncKind::Atan: return lib(mpfr_atan);
    case FuncKind::Sinh: return lib(mpfr_sinh);
    case FuncKind::Cosh: return lib(mpfr_cosh);
    case FuncKind::Tanh: return lib(mpfr_tanh);
    case FuncKind::Exp: return pympf::mpf_exp(x, p);
    case FuncKind::Log:
      // NaN and +∞ come back unchanged; nonzero negatives are NotReal and both zeros give −∞,
      // since the zero test ignores the sign.
      if (x.is_nan() || (x.is_inf() && !x.is_negative())) return x;
      if (!x.is_zero() && x.is_negative()) return fail(EvalFailure::NotReal);
      if (x.is_zero()) return at_prec(p, [](mpfr_ptr r) { mpfr_set_inf(r, -1); });
      return lib(mpfr_log);
    case FuncKind::Abs:
      if (x.is_nan()) return x;
      return lib(mpfr_abs);
  }
  return fail(EvalFailure::Undefined);
}

EvalResult<MpfNum> sym_eval_mpf(const SymExpr& expr, ParamNames names, std::span<const MpfNum> values, uint64_t q) {
  // The working precision comes from the Python context's mp_prec, clamped; q, the literal
  // precision, comes from the caller.
  const uint64_t p = clamp_bits(py::py_context().mp_prec);
  return MpfWalk(names, values, p, q).of(expr);
}

EvalResult<double> sym_eval_real(const SymExpr& expr, ParamNames names, std::span<const double> values) {
  return RealWalk(names, values).of(expr);
}

#undef OV_EVAL

}  // namespace ov::pysym
