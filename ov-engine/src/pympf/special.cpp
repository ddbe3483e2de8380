// Special functions of the mpmath module: zeta, orthogonal polynomials, the log-gamma step of
// beta, the incomplete gamma function (all binary64) and the exponential integral E1 (MPFR).
#include "ov/pympf/special.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/pymath/math_module.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/mpf_ops.h"

namespace ov::pympf {
namespace {

using f64::f64_exp;
using f64::f64_log;
using f64::f64_pow;

// B_2j / (2j)! for j = 1..10, the Euler–Maclaurin correction coefficients.
constexpr std::array<double, 10> ZETA_EM_COEFFS = {
    0.08333333333333333,   -0.001388888888888889,  3.3068783068783064e-05, -8.267195767195768e-07,
    2.08767569878681e-08,  -5.284190138687493e-10, 1.338253653068468e-11,  -3.3896802963225827e-13,
    8.586062056277845e-15, -2.174868698558062e-16,
};

// Euler's constant to 100 digits (about 332 bits). The series reads it at its own working
// precision, so above that the text, not the precision, bounds the constant's accuracy.
constexpr std::string_view EULER_GAMMA_TEXT =
    "0.5772156649015328606065120900824024310421593359399235988057672348848677267776646709369470632917467495";

constexpr uint64_t E1_MAX_PREC = 300;
constexpr int E1_SERIES_MAX_TERMS = 100000;
constexpr long E1_CF_MAX_STEPS = 99999;
constexpr int GAMMA_SERIES_MAX_TERMS = 100000;
constexpr int GAMMA_CF_MAX_STEPS = 99999;

constexpr double GAMMA_FPMIN = 1e-300;
constexpr double GAMMA_FPMIN_INV = 9.999999999999999e299;  // the binary64 of 1/1e-300

// E1's last step: rounded to q bits, then a float at 53 bits or less, else an mpf at mp_prec.
py::PyResult e1_deliver(const MpfNum& v, uint64_t p, uint64_t q) {
  MpfNum r(q);
  mpfr_clear_overflow();
  mpfr_set(r.get(), v.get(), MPFR_RNDN);
  if (mpfr_overflow_p()) return py::overflow_error();
  if (p <= 53) return py::PyValue::from_float(mpf_to_f64(r));
  return value_from_mpf(std::move(r));
}

MpfNum mpf_of_f64(double v, uint64_t bits) {
  MpfNum r(bits);
  mpfr_set_d(r.get(), v, MPFR_RNDN);
  return r;
}

// The power series: E1 = −γ − ln X − Σ_{j≥1} (−X)^j / (j · j!), at wp bits.
py::Result<MpfNum> e1_series(const MpfNum& x, double xf, uint64_t wp) {
  const MpfNum gamma = mpf_from_text(EULER_GAMMA_TEXT, wp);
  MpfNum t(wp), s(wp), u(wp);
  mpfr_set_ui(t.get(), 1, MPFR_RNDN);
  mpfr_set_ui(s.get(), 0, MPFR_RNDN);
  const double bound_scale = std::ldexp(1.0, -static_cast<int>(wp + 4));
  bool stopped = false;
  for (int j = 1; j <= E1_SERIES_MAX_TERMS; ++j) {
    // t·(−X) rounds like −(t·X): rounding to nearest is symmetric.
    mpfr_mul(t.get(), t.get(), x.get(), MPFR_RNDN);
    mpfr_neg(t.get(), t.get(), MPFR_RNDN);
    mpfr_div_ui(t.get(), t.get(), static_cast<unsigned long>(j), MPFR_RNDN);
    mpfr_div_ui(u.get(), t.get(), static_cast<unsigned long>(j), MPFR_RNDN);
    mpfr_add(s.get(), s.get(), u.get(), MPFR_RNDN);
    if (static_cast<double>(j) > xf &&
        (u.is_zero() || std::fabs(mpf_to_f64(u)) <= std::fabs(mpf_to_f64(s)) * bound_scale)) {
      stopped = true;
      break;
    }
  }
  if (!stopped) return py::unsupported("mpmath.e1 series did not converge");
  MpfNum ln_x(wp), r(wp);
  mpfr_log(ln_x.get(), x.get(), MPFR_RNDN);
  mpfr_neg(r.get(), gamma.get(), MPFR_RNDN);
  mpfr_sub(r.get(), r.get(), ln_x.get(), MPFR_RNDN);
  mpfr_sub(r.get(), r.get(), s.get(), MPFR_RNDN);
  return r;
}

// The continued fraction E1 = e^−X / (X + 1 − 1²/(X + 3 − 2²/(X + 5 − ...))) by modified Lentz.
py::Result<MpfNum> e1_continued_fraction(const MpfNum& x, uint64_t w2) {
  MpfNum b(w2), c = mpf_of_f64(1e300, w2), d(w2), h(w2), tmp(w2), delta(w2);
  mpfr_add_ui(b.get(), x.get(), 1, MPFR_RNDN);
  mpfr_ui_div(d.get(), 1, b.get(), MPFR_RNDN);
  mpfr_set(h.get(), d.get(), MPFR_RNDN);
  const double eps = std::ldexp(1.0, -static_cast<int>(w2));
  for (long i = 1; i <= E1_CF_MAX_STEPS; ++i) {
    const long a_i = -i * i;
    mpfr_add_ui(b.get(), b.get(), 2, MPFR_RNDN);
    mpfr_mul_si(tmp.get(), d.get(), a_i, MPFR_RNDN);
    mpfr_add(tmp.get(), b.get(), tmp.get(), MPFR_RNDN);
    mpfr_ui_div(d.get(), 1, tmp.get(), MPFR_RNDN);
    mpfr_si_div(tmp.get(), a_i, c.get(), MPFR_RNDN);
    mpfr_add(c.get(), b.get(), tmp.get(), MPFR_RNDN);
    mpfr_mul(delta.get(), c.get(), d.get(), MPFR_RNDN);
    mpfr_mul(h.get(), h.get(), delta.get(), MPFR_RNDN);
    mpfr_sub_ui(tmp.get(), delta.get(), 1, MPFR_RNDN);
    if (std::fabs(mpf_to_f64(tmp)) < eps) {
      MpfNum neg_x(x);
      mpfr_neg(neg_x.get(), neg_x.get(), MPFR_RNDN);
      const MpfNum e = mpf_exp(neg_x, w2);
      MpfNum r(w2);
      mpfr_mul(r.get(), h.get(), e.get(), MPFR_RNDN);
      return r;
    }
  }
  return py::unsupported("mpmath.e1 continued fraction did not converge");
}

}  // namespace

py::Result<double> mp_zeta(double s) {
  if (s == 1.0) return py::value_error("zeta(1) is a pole");
  if (s < 1.0) return py::unsupported("mpmath.zeta for s <= 1");
  if (s > 60.0) return (f64_pow(2.0, -s) + 1.0) + f64_pow(3.0, -s);
  double sum = 0.0;
  for (int k = 11; k >= 1; --k) sum += f64_pow(static_cast<double>(k), -s);
  double z = (0.5 * f64_pow(12.0, -s) + f64_pow(12.0, 1.0 - s) / (s - 1.0)) + sum;
  // T_j = c_j · s(s+1)…(s+2j−2) · 12^(−s−2j+1); the rising product gains two factors per j.
  double rising = s;
  double power = f64_pow(12.0, -1.0 - s);
  for (size_t j = 1; j <= ZETA_EM_COEFFS.size(); ++j) {
    if (j > 1) {
      const double jj = static_cast<double>(j);
      rising = rising * (s + (2.0 * jj - 3.0)) * (s + (2.0 * jj - 2.0));
      power = power / 144.0;
    }
    z += ZETA_EM_COEFFS[j - 1] * rising * power;
  }
  return z;
}

double orthopoly_eval(OrthoPoly which, uint64_t n, const mpq_class& x) {
  if (n == 0) return 1.0;
  if (n == 1) return py::rational_to_f64(x).value_or(std::nan(""));
  // Integer recurrences on scaled values keep every step a product by small factors and avoid
  // a gcd per step: with x = a/b, T_i·b^i and 2^i·b^i·P_i are integers. A float's ratio has a
  // power-of-two b, so the products by b² are shifts and the final reduction strips zero bits.
  const mpz_class& a = x.get_num();
  const mpz_class& b = x.get_den();
  const bool b_is_power_of_two = mpz_popcount(b.get_mpz_t()) == 1;
  const mp_bitcnt_t b_shift = mpz_scan1(b.get_mpz_t(), 0);
  const mpz_class b2 = b * b;
  auto times_b2 = [&](mpz_class& out, const mpz_class& v) {
    if (b_is_power_of_two) {
      mpz_mul_2exp(out.get_mpz_t(), v.get_mpz_t(), 2 * b_shift);
    } else {
      out = b2 * v;
    }
  };
  const mpz_class two_a = 2 * a;
  mpz_class prev = 1, cur, next, t;
  if (which == OrthoPoly::ChebyshevT) {
    cur = a;  // U_i = T_i·b^i: U_{i+1} = 2a·U_i − b²·U_{i−1}
    for (uint64_t i = 1; i < n; ++i) {
      next = two_a * cur;
      times_b2(t, prev);
      next -= t;
      prev.swap(cur);
      cur.swap(next);
    }
  } else {
    // L_i = 2^i·b^i·P_i: L_{i+1} = ((2i+1)·2a·L_i − 4i·b²·L_{i−1}) / (i+1), an exact division.
    cur = two_a;
    for (uint64_t i = 1; i < n; ++i) {
      t = two_a * static_cast<unsigned long>(2 * i + 1);  // small factors first: one big product
      next = t * cur;
      mpz_mul_ui(t.get_mpz_t(), prev.get_mpz_t(), static_cast<unsigned long>(4 * i));
      times_b2(t, t);
      next -= t;
      mpz_divexact_ui(next.get_mpz_t(), next.get_mpz_t(), static_cast<unsigned long>(i + 1));
      prev.swap(cur);
      cur.swap(next);
    }
  }
  const mp_bitcnt_t two_shift = which == OrthoPoly::Legendre ? n : 0;
  mpq_class value;
  if (b_is_power_of_two) {
    mp_bitcnt_t shift = b_shift * n + two_shift;
    if (cur != 0) {
      const mp_bitcnt_t tz = std::min<mp_bitcnt_t>(mpz_scan1(cur.get_mpz_t(), 0), shift);
      mpz_fdiv_q_2exp(cur.get_mpz_t(), cur.get_mpz_t(), tz);
      shift -= tz;
    } else {
      shift = 0;
    }
    mpz_class den;
    mpz_setbit(den.get_mpz_t(), shift);
    value = mpq_class(cur, den);  // already in lowest terms
  } else {
    mpz_class scale;
    mpz_pow_ui(scale.get_mpz_t(), b.get_mpz_t(), n);
    scale <<= two_shift;
    value = mpq_class(cur, scale);
    value.canonicalize();
  }
  return py::rational_to_f64(value).value_or(std::nan(""));
}

py::Result<double> beta_lgamma(double x) {
  const pymath::GammaResult r = pymath::math_lgamma(x);
  if (!r) return py::value_error("beta");
  return *r;
}

py::PyResult mp_e1(const py::PyValue& x) {
  const uint64_t p = OV_TRY(mp_working_prec());
  const uint64_t q = std::max<uint64_t>(64, p);
  const std::optional<MpfNum> xv = value_to_mpf(x);
  if (!xv) return py::type_error("e1 of a non-number");
  const MpfNum& big_x = *xv;
  if (big_x.is_nan()) return e1_deliver(big_x, p, q);
  if (big_x.is_zero()) {
    MpfNum inf(q);
    mpfr_set_inf(inf.get(), 1);
    return e1_deliver(inf, p, q);
  }
  if (big_x.is_negative()) return py::unsupported("mpmath.e1 of a negative argument (complex)");
  if (big_x.is_inf()) {
    MpfNum zero(q);
    mpfr_set_zero(zero.get(), 1);
    return e1_deliver(zero, p, q);
  }
  if (p > E1_MAX_PREC) return py::unsupported("mpmath.e1 above 300 bits");
  const double xf = mpf_to_f64(big_x);
  const uint64_t m = static_cast<uint64_t>(3.0 * std::min(xf, 20.0));
  const uint64_t wp = q + m + 64;
  const MpfNum value = xf < 20.0 ? OV_TRY(e1_series(big_x, xf, wp)) : OV_TRY(e1_continued_fraction(big_x, q + 32));
  return e1_deliver(value, p, q);
}

py::Result<double> mp_gammainc(double z, double a) {
  if (!(z > 0.0)) return py::unsupported("mpmath.gammainc of an order <= 0");
  const auto [lower, upper] = gamma_pq(z, a);
  const pymath::GammaResult g = pymath::math_gamma(z);
  if (!g) return py::overflow_error();
  return (lower < 0.5 ? 1.0 - lower : upper) * *g;
}

std::pair<double, double> gamma_pq(double a, double x) {
  if (x <= 0.0) return {0.0, 1.0};
  if (x == INFINITY) return {1.0, 0.0};
  const pymath::GammaResult lg_r = pymath::math_lgamma(a);
  const double lg = lg_r ? *lg_r : INFINITY;
  const double g = f64_exp(f64_log(x) * a - x - lg);
  if (x < a + 1.0) {
    double del = 1.0 / a;
    double sum = del;
    double ap = a;
    for (int i = 0; i < GAMMA_SERIES_MAX_TERMS; ++i) {
      ap = ap + 1.0;
      del = (x / ap) * del;
      sum = sum + del;
      if (std::fabs(del) < std::fabs(sum) * 1e-17) break;
    }
    const double lower = g * sum;
    return {lower, 1.0 - lower};
  }
  double b = x + 1.0 - a;
  double c = GAMMA_FPMIN_INV;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i <= GAMMA_CF_MAX_STEPS; ++i) {
    const double fi = static_cast<double>(i);
    const double an = -fi * (fi - a);
    b = b + 2.0;
    d = an * d + b;
    d = std::fabs(d) < GAMMA_FPMIN ? GAMMA_FPMIN_INV : 1.0 / d;
    c = b + an / c;
    if (std::fabs(c) < GAMMA_FPMIN) c = GAMMA_FPMIN;
    h = h * d * c;
    if (std::fabs(d * c - 1.0) < 1e-17) break;
  }
  const double upper = g * h;
  return {1.0 - upper, upper};
}

bool polyroots_keywords_known(std::span<const KeywordArg> keywords) {
  return std::all_of(keywords.begin(), keywords.end(), [](const KeywordArg& k) {
    return k.name == "error" || k.name == "extraprec" || k.name == "maxsteps";
  });
}

}  // namespace ov::pympf
