// The power operator: the hand-over to mpf and symbolic operands, then complex, Fraction,
// machine-integer, big-integer and binary64 powers, each with Python's failures.
#include "ov/py/power.h"

#include <gmp.h>

#include <cmath>
#include <optional>
#include <string>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/py/ops.h"
#include "ov/py/slots.h"

namespace ov::py {
namespace {

static_assert(sizeof(long) == sizeof(int64_t), "GMP's si and ui functions carry 64 bits");

using Complex = std::pair<double, double>;

constexpr std::string_view OP = binop_text(BinOp::Pow);

// Machine-integer exponents from here on would give results far beyond the size guard.
constexpr int64_t SMALL_INT_EXPONENT_LIMIT = int64_t{1} << 32;

constexpr bool is_small_int(Tag t) { return t == Tag::Bool || t == Tag::Int; }
constexpr bool is_int_like(Tag t) { return is_small_int(t) || t == Tag::BigInt; }
constexpr bool is_numeric(Tag t) { return is_int_like(t) || t == Tag::Float || t == Tag::Mpf; }

int64_t small_int(const PyValue& v) { return v.is(Tag::Bool) ? int64_t{v.as_bool()} : v.as_int(); }

std::unexpected<PyErr> refuse(std::string_view message) { return unsupported(std::string(message)); }

PyValue parity_of_minus_one(bool odd) { return PyValue::from_int(odd ? -1 : 1); }

// Multi-precision operands first, then symbolic ones; each handler declines unless an operand
// has its kind, so the calls are skipped without one.
HandOff<PyValue> delegate(const PyValue& a, const PyValue& b) {
  if (has_slot_kind(a.tag()) || has_slot_kind(b.tag())) return slot_binop(a, b, BinOp::Pow);
  return NOT_MINE;
}

// The complex product with separately rounded operations, as the * operator computes it.
Complex complex_mul(Complex a, Complex b) {
  const double rr = a.first * b.first, ii = a.second * b.second;
  const double ri = a.first * b.second, ir = a.second * b.first;
  return {rr - ii, ri + ir};
}

// z ** n for 0 <= n <= 100 by binary powering; the squares use the shortcut form, so a real or
// imaginary z stays exact ((1 + 1i) ** 2 is exactly 2i).
Complex complex_powu(Complex z, int64_t n) {
  Complex r{1.0, 0.0};
  Complex p = z;
  for (int64_t mask = 1; mask <= n; mask <<= 1) {
    if ((n & mask) != 0) r = complex_mul(r, p);
    p = {p.first * p.first - p.second * p.second, 2.0 * p.first * p.second};
  }
  return r;
}

// q ** n exactly. Beyond the exponent limit, a numerator or denominator whose power would pass
// the big-integer size guard is refused too, so no Fraction power can take unbounded memory.
PyResult exact_fraction_pow(const mpq_class& q, int64_t n) {
  if (n > FRACTION_POW_MAX_EXPONENT || n < -FRACTION_POW_MAX_EXPONENT) return refuse(MSG_EXACT_POWER_BEYOND);
  if (n < 0 && sgn(q) == 0) return zero_division();
  const unsigned long e = static_cast<unsigned long>(n < 0 ? -n : n);
  mpz_class num = n < 0 ? q.get_den() : q.get_num();
  mpz_class den = n < 0 ? q.get_num() : q.get_den();
  if (sgn(den) < 0) {
    num = -num;
    den = -den;
  }
  for (const mpz_class* part : {&num, &den}) {
    const uint64_t per_factor = mpz_sizeinbase(part->get_mpz_t(), 2) - 1;
    if (per_factor != 0 && e > BIG_INT_MAX_BITS / per_factor) return refuse(MSG_BEYOND_64_BITS);
  }
  mpq_class out;
  mpz_pow_ui(out.get_num().get_mpz_t(), num.get_mpz_t(), e);
  mpz_pow_ui(out.get_den().get_mpz_t(), den.get_mpz_t(), e);
  return PyValue::new_fraction(std::move(out));
}

PyResult float_path(const PyValue& base, const PyValue& exponent) {
  const double x = OV_TRY(value_to_float(base));
  const double y = OV_TRY(value_to_float(exponent));
  return float_pow(x, y);
}

// A Fraction operand: exact powers by integral exponents, the float path otherwise.
PyResult fraction_rule(const PyValue& base, const PyValue& exponent) {
  const Tag tb = base.tag(), te = exponent.tag();
  std::optional<int64_t> n;
  if (is_small_int(te)) {
    n = small_int(exponent);
  } else if (te == Tag::Fraction && exponent.fraction().get_den() == 1) {
    const mpz_class& num = exponent.fraction().get_num();
    if (!mpz_fits_slong_p(num.get_mpz_t())) return refuse(MSG_BEYOND_64_BITS);
    n = mpz_get_si(num.get_mpz_t());
  }
  if (!n) {
    if (is_numeric(tb) || tb == Tag::Fraction) return float_path(base, exponent);
    return unsupported_operand(OP);
  }
  if (is_int_like(tb)) {
    if (*n >= 0) return py_pow(base, PyValue::from_int(*n));
    std::optional<mpq_class> q = value_to_rational(base);
    if (!q) internal_failure("an integer without a rational value");
    return exact_fraction_pow(*q, *n);
  }
  if (tb == Tag::Float || tb == Tag::Mpf) return float_path(base, exponent);
  if (tb == Tag::Fraction) return exact_fraction_pow(base.fraction(), *n);
  return unsupported_operand(OP);
}

// Machine integers: the trivial bases and the exponent bound first, then square-and-multiply
// in 64 bits, falling back to the big-integer power on the first overflow.
PyResult small_int_pow(int64_t b, int64_t e) {
  if (e < 0) {
    if (b == 0) return zero_division();
    return float_pow(static_cast<double>(b), static_cast<double>(e));
  }
  if (b == -1) return parity_of_minus_one((e & 1) != 0);
  if (b == 0) return PyValue::from_int(e == 0 ? 1 : 0);
  if (b == 1) return PyValue::from_int(1);
  if (e >= SMALL_INT_EXPONENT_LIMIT) return refuse(MSG_BEYOND_64_BITS);
  int64_t r = 1, p = b;
  for (uint64_t bits = static_cast<uint64_t>(e);;) {
    if ((bits & 1) != 0 && __builtin_mul_overflow(r, p, &r)) break;
    bits >>= 1;
    if (bits == 0) return PyValue::from_int(r);
    if (__builtin_mul_overflow(p, p, &p)) break;
  }
  return big_int_pow(mpz_class(static_cast<long>(b)), static_cast<uint64_t>(e));
}

// At least one big int among two int-like operands.
PyResult big_int_rule(const PyValue& base, const PyValue& exponent) {
  const bool negative_exponent = exponent.is(Tag::BigInt) ? sgn(exponent.big_int()) < 0 : small_int(exponent) < 0;
  if (negative_exponent) return float_path(base, exponent);
  if (!base.is(Tag::BigInt)) {
    const int64_t b = small_int(base);
    if (b == 0) return PyValue::from_int(0);
    if (b == 1) return PyValue::from_int(1);
    if (b == -1) {
      const bool odd =
          exponent.is(Tag::BigInt) ? mpz_odd_p(exponent.big_int().get_mpz_t()) != 0 : (small_int(exponent) & 1) != 0;
      return parity_of_minus_one(odd);
    }
  }
  uint64_t e = 0;
  if (exponent.is(Tag::BigInt)) {
    const mpz_class& z = exponent.big_int();
    if (mpz_sizeinbase(z.get_mpz_t(), 2) > 64) return refuse(MSG_BEYOND_64_BITS);
    e = mpz_get_ui(z.get_mpz_t());
  } else {
    e = static_cast<uint64_t>(small_int(exponent));
  }
  if (base.is(Tag::BigInt)) return big_int_pow(base.big_int(), e);
  return big_int_pow(mpz_class(static_cast<long>(small_int(base))), e);
}

}  // namespace

PyResult big_int_pow(const mpz_class& base, uint64_t e) {
  // Measured before any arithmetic: (bit length - 1) * e bounds the result's bits from below.
  const uint64_t per_factor = mpz_sizeinbase(base.get_mpz_t(), 2) - 1;
  if (per_factor != 0 && e > BIG_INT_MAX_BITS / per_factor) return refuse(MSG_BEYOND_64_BITS);
  if (e == 0) return PyValue::from_int(1);
  if (per_factor == 0) {  // 0, 1 or -1: the exponent may be huge here
    if (sgn(base) >= 0) return PyValue::from_int(sgn(base));
    return parity_of_minus_one((e & 1) != 0);
  }
  mpz_class out;
  mpz_pow_ui(out.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(e));
  return value_from_big_int(std::move(out));
}

PyResult float_pow(double x, double y) {
  if (y == 0.0) return PyValue::from_float(1.0);
  if (std::isnan(x)) return PyValue::from_float(x);
  if (std::isnan(y)) return PyValue::from_float(x == 1.0 ? 1.0 : y);
  const bool y_finite = std::isfinite(y);
  if (y_finite && y < 0.0 && x == 0.0) return zero_division();
  if (y_finite && x < 0.0 && std::trunc(y) != y) return complex_pow({x, 0.0}, {y, 0.0});
  const double r = f64::f64_pow(x, y);
  if (std::isfinite(x) && y_finite && std::isinf(r)) return overflow_error();
  return PyValue::from_float(r);
}

PyResult complex_pow(std::pair<double, double> z, std::pair<double, double> w) {
  const auto [zr, zi] = z;
  const auto [wr, wi] = w;
  Complex r;
  if (wi == 0.0 && std::trunc(wr) == wr && std::fabs(wr) <= 100.0) {
    const auto n = static_cast<int64_t>(wr);
    r = complex_powu(z, n < 0 ? -n : n);
    if (n <= 0) {
      std::optional<Complex> q = complex_quotient({1.0, 0.0}, r);
      if (!q) return zero_division();
      r = *q;
    }
  } else if (zr == 0.0 && zi == 0.0) {
    if (wr < 0.0 || wi != 0.0) return zero_division();
    r = {0.0, 0.0};
  } else {
    const double m = std::hypot(zr, zi);
    double len = f64::f64_pow(m, wr);
    const double at = std::atan2(zi, zr);
    double phase = at * wr;
    if (wi != 0.0) {
      len = len / f64::f64_exp(at * wi);
      phase = phase + wi * f64::f64_log(m);
    }
    r = {len * std::cos(phase), len * std::sin(phase)};
  }
  const bool finite_operands = std::isfinite(zr) && std::isfinite(zi) && std::isfinite(wr) && std::isfinite(wi);
  if (finite_operands && !(std::isfinite(r.first) && std::isfinite(r.second))) return overflow_error();
  return PyValue::from_complex(r.first, r.second);
}

PyResult py_pow(const PyValue& base, const PyValue& exponent) {
  if (HandOff<PyValue> h = delegate(base, exponent); h.is_mine()) return std::move(h).take();
  const Tag tb = base.tag(), te = exponent.tag();
  if (tb == Tag::Complex || te == Tag::Complex) {
    std::optional<Complex> z = value_to_complex(base);
    std::optional<Complex> w = value_to_complex(exponent);
    if (z && w) return complex_pow(*z, *w);
  }
  if (tb == Tag::Fraction || te == Tag::Fraction) return fraction_rule(base, exponent);
  if (is_small_int(tb) && is_small_int(te)) return small_int_pow(small_int(base), small_int(exponent));
  if (is_int_like(tb) && is_int_like(te)) return big_int_rule(base, exponent);
  if (is_numeric(tb) && is_numeric(te)) return float_path(base, exponent);
  return unsupported_operand(OP);
}

}  // namespace ov::py
