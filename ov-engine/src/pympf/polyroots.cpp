// Polynomial roots by the simultaneous Durand–Kerner (Weierstrass) iteration: a binary64 finder
// with Newton polishing, and a multi-precision finder whose roundings are fixed bit for bit.
#include "ov/pympf/polyroots.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "ov/py/convert.h"
#include "ov/py/power.h"

namespace ov::pympf {
namespace {

constexpr std::string_view MSG_ZERO_POLYNOMIAL = "Input to polyroots must not be the zero polynomial";

// Each sweep costs about deg² complex divisions; beyond this degree a call could run for minutes
// (at 1000 bits, degree 100 already takes about two seconds).
constexpr size_t MAX_DEGREE = 100;
// Both finders refuse a polynomial with more than 101 coefficients, before any monic scaling or
// iteration.
constexpr std::string_view MSG_DEGREE_TOO_HIGH = "polyroots of a polynomial of degree above 100";

// The binary64 sweep loop stops here even without convergence; Newton polishing and the finiteness
// check still run afterwards.
constexpr int F64_MAX_SWEEPS = 200;
constexpr int F64_NEWTON_STEPS = 3;
// polyroots_mpf hands a precision above this back to the caller, and polyroots_iterate treats it
// as an internal failure.
constexpr uint64_t MPF_MAX_PREC = 1000;
// Guard bits added to mp_prec for the working precision. For example, 100 bits gives a working
// precision of 110.
constexpr uint64_t MPF_EXTRA_PREC = 10;
constexpr uint64_t MPF_MAX_SWEEPS = 50;
// Insertion sort up to this many roots (no scratch memory), a stable merge sort above.
constexpr size_t SMALL_SORT_MAX = 20;

// Stable in both branches, so the two agree on every input.
template <class T, class Less>
void sort_roots(std::vector<T>& roots, Less less) {
  // The swap happens only on a strict less, so equal keys never pass each other. This keeps the
  // insertion sort stable, like std::stable_sort.
  if (roots.size() <= SMALL_SORT_MAX) {
    for (size_t i = 1; i < roots.size(); ++i) {
      for (size_t j = i; j > 0 && less(roots[j], roots[j - 1]); --j) std::swap(roots[j], roots[j - 1]);
    }
  } else {
    std::stable_sort(roots.begin(), roots.end(), less);
  }
}

// ---- binary64 ----

struct C64 {
  double re = 0.0;
  double im = 0.0;
};

// Textbook product with no scaling; overflow or NaN simply propagates into the iteration.
C64 c64_mul(C64 a, C64 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
C64 c64_add(C64 a, C64 b) { return {a.re + b.re, a.im + b.im}; }
C64 c64_sub(C64 a, C64 b) { return {a.re - b.re, a.im - b.im}; }
bool c64_finite(C64 z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// Smith's division; a zero divisor leaves x unchanged (the iteration then skips that factor).
C64 c64_div(C64 x, C64 d) {
  // Dividing by the larger component keeps the ratio r within [−1, 1]. Example: 2 / (1+1i) gives r
  // = 1 and den = 2, so the result is (2+0)/2 + (0−2)/2·i = 1 − i.
  if (std::fabs(d.im) <= std::fabs(d.re)) {
    // Given |im| ≤ |re|, a zero re means the whole divisor is zero.
    if (d.re == 0.0) return x;
    const double r = d.im / d.re;
    const double den = d.re + d.im * r;
    return {(x.re + x.im * r) / den, (x.im - x.re * r) / den};
  }
  if (std::fabs(d.re) <= std::fabs(d.im)) {
    const double r = d.re / d.im;
    const double den = d.re * r + d.im;
    return {(x.re * r + x.im) / den, (x.im * r - x.re) / den};
  }
  // Reached only when a comparison fails, that is, when the divisor holds a NaN.
  return {NAN, NAN};
}

// Horner from the highest coefficient. For [1, −3, 2] at z = 1 the steps give 1, then −2, then 0.
C64 c64_horner(const std::vector<C64>& a, C64 z) {
  C64 x;
  for (const C64& ak : a) x = c64_add(c64_mul(x, z), ak);
  return x;
}

// The next coefficient as a binary64 pair: complex values as they are, everything else through
// the float conversion (whose failure is the caller's answer).
py::Result<C64> next_coef_c64(const py::PyValue& v) {
  if (v.is(py::Tag::Complex)) return C64{v.re(), v.im()};
  const double re = OV_TRY(py::value_to_float(v));
  return C64{re, 0.0};
}

// IEEE total order on binary64 (−0.0 before +0.0), for the real parts.
bool f64_total_less(double a, double b) {
  // Negative patterns have their low 63 bits flipped, so more negative values get smaller keys.
  // −0.0 maps to −1 and +0.0 maps to 0.
  auto key = [](double x) {
    int64_t i = std::bit_cast<int64_t>(x);
    return i < 0 ? i ^ std::numeric_limits<int64_t>::max() : i;
  };
  return key(a) < key(b);
}

bool root_order_less_c64(const C64& a, const C64& b) {
  // Non-negative values order like their bit patterns.
  const uint64_t ia = std::bit_cast<uint64_t>(std::fabs(a.im));
  const uint64_t ib = std::bit_cast<uint64_t>(std::fabs(b.im));
  if (ia != ib) return ia < ib;
  return f64_total_less(a.re, b.re);
}

// ---- multi-precision ----

MpfNum mpf_f64_exact(double v) {
  MpfNum r(64);
  mpfr_set_d(r.get(), v, MPFR_RNDN);  // 64 bits hold every binary64
  return r;
}

MpfNum mpf_zero64() {
  MpfNum r(64);
  mpfr_set_zero(r.get(), 1);
  return r;
}

bool is_finite_zero(const MpfNum& x) { return x.is_zero(); }

// re = xr·pr − xi·pi, im = xr·pi + xi·pr, each with exact products and one rounding to w bits.
MpComplex mpc_mul_round(const MpComplex& x, const MpComplex& p, uint64_t w) {
  MpComplex r{MpfNum(w), MpfNum(w)};
  // mpfr_fmms and mpfr_fmma form a·b ∓ c·d with a single rounding, so neither product is rounded
  // on its own.
  mpfr_fmms(r.re.get(), x.re.get(), p.re.get(), x.im.get(), p.im.get(), MPFR_RNDN);
  mpfr_fmma(r.im.get(), x.re.get(), p.im.get(), x.im.get(), p.re.get(), MPFR_RNDN);
  return r;
}

MpComplex mpc_add_round(const MpComplex& a, const MpComplex& b, uint64_t w) {
  MpComplex r{MpfNum(w), MpfNum(w)};
  mpfr_add(r.re.get(), a.re.get(), b.re.get(), MPFR_RNDN);
  mpfr_add(r.im.get(), a.im.get(), b.im.get(), MPFR_RNDN);
  return r;
}

MpComplex mpc_sub_round(const MpComplex& a, const MpComplex& b, uint64_t w) {
  MpComplex r{MpfNum(w), MpfNum(w)};
  mpfr_sub(r.re.get(), a.re.get(), b.re.get(), MPFR_RNDN);
  mpfr_sub(r.im.get(), a.im.get(), b.im.get(), MPFR_RNDN);
  return r;
}

bool mpf_less(const MpfNum& a, const MpfNum& b) { return mpfr_less_p(a.get(), b.get()) != 0; }

MpfNum mpf_abs_copy(const MpfNum& x) {
  MpfNum r(x);
  mpfr_abs(r.get(), r.get(), MPFR_RNDN);
  return r;
}

// Start value k: (0.4 + 0.9i)^k in binary64, as the complex power computes it.
MpComplex start_value(uint64_t k) {
  // If the power fails or does not give a complex value, the start value falls back to 1 + 0i.
  const py::PyResult z = py::complex_pow({0.4, 0.9}, {static_cast<double>(k), 0.0});
  if (!z || !z->is(py::Tag::Complex)) return {mpf_f64_exact(1.0), mpf_zero64()};
  return {mpf_f64_exact(z->re()), mpf_f64_exact(z->im())};
}

// The monic coefficients at w bits, or ZeroDivision for a zero leading coefficient.
py::Result<std::vector<MpComplex>> monic_coefficients(const std::vector<PolyCoefficient>& coefs, uint64_t w) {
  // The caller guarantees at least two coefficients, so front() exists.
  const PolyCoefficient& lead = coefs.front();
  std::vector<MpComplex> out;
  out.reserve(coefs.size());
  // A lead that is exactly real 1 leaves the coefficients at their own precisions, unrounded to w.
  if (mpfr_cmp_ui(lead.z.re.get(), 1) == 0 && !lead.z.re.is_nan() && is_finite_zero(lead.z.im)) {
    for (const PolyCoefficient& c : coefs) out.push_back(c.z);
    return out;
  }
  // A complex lead goes through mpc_div, which gives ZeroDivision when the lead is zero.
  if (lead.is_complex) {
    for (const PolyCoefficient& c : coefs) out.push_back(OV_TRY(mpc_div(c.z, lead.z, w)));
    return out;
  }
  if (is_finite_zero(lead.z.re)) return py::zero_division();
  for (const PolyCoefficient& c : coefs) {
    // For real coefficients the imaginary part stays a 64-bit zero; only complex coefficients get
    // a w-bit quotient there.
    MpComplex m{MpfNum(w), mpf_zero64()};
    mpfr_div(m.re.get(), c.z.re.get(), lead.z.re.get(), MPFR_RNDN);
    if (c.is_complex) {
      m.im = MpfNum(w);
      mpfr_div(m.im.get(), c.z.im.get(), lead.z.re.get(), MPFR_RNDN);
    }
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

py::PyResult polyroots_f64(std::span<const py::PyValue> coefficients) {
  std::vector<C64> c;
  c.reserve(coefficients.size());
  // A conversion failure is returned unchanged, before any other check.
  for (const py::PyValue& v : coefficients) c.push_back(OV_TRY(next_coef_c64(v)));
  if (c.empty()) return py::PyValue::new_list({});
  // A sole zero coefficient answers an empty list. A zero lead followed by more coefficients is a
  // Value error.
  if (c[0].re == 0.0 && c[0].im == 0.0) {
    if (c.size() == 1) return py::PyValue::new_list({});
    return py::value_error(std::string(MSG_ZERO_POLYNOMIAL));
  }
  // A nonzero constant has no roots.
  if (c.size() == 1) return py::PyValue::new_list({});
  if (c.size() - 1 > MAX_DEGREE) return py::unsupported(std::string(MSG_DEGREE_TOO_HIGH));

  const size_t deg = c.size() - 1;
  std::vector<C64> a(c.size());
  // Dividing by the lead makes a[0] equal to 1, which the Weierstrass correction below assumes.
  for (size_t k = 0; k < c.size(); ++k) a[k] = c64_div(c[k], c[0]);

  std::vector<C64> z(deg);
  // Start values are the powers of 0.4+0.9i by repeated multiplication. z[1] is 0.4+0.9i and z[2]
  // is (0.16−0.81) + (0.36+0.36)i = −0.65+0.72i.
  z[0] = {1.0, 0.0};
  for (size_t k = 1; k < deg; ++k) {
    const C64 prev = z[k - 1];
    z[k] = {prev.re * 0.4 - prev.im * 0.9, prev.re * 0.9 + prev.im * 0.4};
  }

  // The tolerance is relative to the largest monic coefficient, but never below 1e-15. NaN
  // magnitudes are skipped. For [1, −3, 2], scale is 3 and tol is 3e-15.
  double scale = 1.0;
  for (const C64& ak : a) {
    const double m = std::hypot(ak.re, ak.im);
    if (!std::isnan(m)) scale = std::max(scale, m);
  }
  const double tol = scale * 1e-15;
  // Starting every error at 1 forces at least one sweep unless scale exceeds 1e15.
  std::vector<double> err(deg, 1.0);

  for (int sweep = 0; sweep < F64_MAX_SWEEPS; ++sweep) {
    // The largest error, with NaN errors ignored; an all-NaN list gives 0 and stops the loop.
    double m = 0.0;
    for (double e : err) {
      if (!std::isnan(e) && e > m) m = e;
    }
    if (tol > m) break;
    // z[i] is replaced in place, so later roots in the same sweep already see the updated values.
    for (size_t i = 0; i < deg; ++i) {
      const C64 p = z[i];
      C64 x = c64_horner(a, p);
      for (size_t j = 0; j < deg; ++j) {
        // The correction is f(p)/Π(p − z_j). A zero difference leaves x as it is, because c64_div
        // returns x for a zero divisor.
        if (j != i) x = c64_div(x, c64_sub(p, z[j]));
      }
      z[i] = c64_sub(p, x);
      err[i] = std::hypot(x.re, x.im);
    }
  }

  // Newton polishing with f'(z) = Σ (deg − k)·a_k·z^(deg−k−1).
  std::vector<C64> da(deg);
  // Derivative coefficients, highest degree first; the constant a[deg] drops out. For a = [1, −3,
  // 2], da is [2, −3], that is 2z − 3.
  for (size_t k = 0; k < deg; ++k) {
    const double f = static_cast<double>(deg - k);
    da[k] = {f * a[k].re, f * a[k].im};
  }
  for (C64& root : z) {
    for (int step = 0; step < F64_NEWTON_STEPS; ++step) {
      const C64 fp = c64_horner(da, root);
      // With a zero derivative the root stays put, so every later step for it is skipped too.
      if (fp.re == 0.0 && fp.im == 0.0) continue;
      const C64 q = c64_div(c64_horner(a, root), fp);
      // A non-finite Newton quotient ends polishing for this root and keeps its last value.
      if (!c64_finite(q)) break;
      root = c64_sub(root, q);
    }
  }

  for (const C64& root : z) {
    if (!c64_finite(root)) return py::unsupported("polyroots did not converge");
  }
  for (C64& root : z) {
    const double h = std::hypot(root.re, root.im);
    // A magnitude below 1e-14 snaps the root to exactly 0.
    if (h < 1e-14) {
      root = {0.0, 0.0};
      continue;
    }
    // The threshold is 1e-10 absolute for |root| up to 1, and relative above. For 2+1e-12i, t is
    // 2e-10, so im becomes 0 and the answer is the float 2.0. At most one part is cleared, and im
    // is checked first.
    const double t = std::max(h, 1.0) * 1e-10;
    if (std::fabs(root.im) < t) {
      root.im = 0.0;
    } else if (std::fabs(root.re) < t) {
      root.re = 0.0;
    }
  }
  if (deg >= 2) sort_roots(z, root_order_less_c64);

  std::vector<py::PyValue> out;
  out.reserve(deg);
  for (const C64& root : z) {
    // −0.0 compares equal to 0.0, so an imaginary part of −0.0 also gives a float.
    out.push_back(root.im == 0.0 ? py::PyValue::from_float(root.re) : py::PyValue::from_complex(root.re, root.im));
  }
  return py::PyValue::new_list(std::move(out));
}

py::HandOff<py::PyValue> polyroots_mpf(std::span<const py::PyValue> coefficients) {
  const uint64_t prec = py::py_context().mp_prec;
  // Ensures prec + MPF_EXTRA_PREC cannot wrap around.
  if (prec > UINT64_MAX - MPF_EXTRA_PREC) return py::NOT_MINE;
  // Beyond the library's range nothing can be built at this precision; the binary64 finder answers.
  if (!mp_working_prec()) return py::NOT_MINE;

  std::vector<PolyCoefficient> coefs;
  coefs.reserve(coefficients.size());
  for (const py::PyValue& v : coefficients) {
    switch (v.tag()) {
      case py::Tag::Bool:
      case py::Tag::Int:
      case py::Tag::BigInt:
      case py::Tag::Float:
      case py::Tag::Fraction:
      case py::Tag::Mpf: {
        // A value the mpf conversion cannot take hands the whole call back.
        std::optional<MpfNum> re = value_to_mpf(v);
        if (!re) return py::NOT_MINE;
        coefs.push_back({{std::move(*re), mpf_zero64()}, false});
        break;
      }
      case py::Tag::Complex: coefs.push_back({{mpf_f64_exact(v.re()), mpf_f64_exact(v.im())}, true}); break;
      default: return py::NOT_MINE;
    }
  }
  // Unlike the binary64 finder, an empty list is a Value error here.
  if (coefs.empty()) return py::value_error(std::string(MSG_ZERO_POLYNOMIAL));
  if (coefs.size() == 1) {
    if (is_finite_zero(coefs[0].z.re) && is_finite_zero(coefs[0].z.im)) {
      return py::value_error(std::string(MSG_ZERO_POLYNOMIAL));
    }
    return py::PyValue::new_list({});
  }
  // Checked after the trivial cases, so constants get their answer at any precision.
  if (prec > MPF_MAX_PREC) return py::NOT_MINE;
  if (coefs.size() - 1 > MAX_DEGREE) return py::unsupported(std::string(MSG_DEGREE_TOO_HIGH));
  PolyrootsParams params;
  params.prec = prec;
  params.coefficients = std::move(coefs);
  params.workprec = prec + MPF_EXTRA_PREC;
  params.maxsteps = MPF_MAX_SWEEPS;
  return polyroots_iterate(params);
}

py::PyResult polyroots_iterate(const PolyrootsParams& params) {
  const uint64_t p = params.prec;
  const uint64_t w = params.workprec;
  // These bounds are preconditions; breaking one is an internal failure, not a Python error.
  if (params.coefficients.size() < 2 || p < 2 || p > MPF_MAX_PREC || w > MP_PREC_MAX) {
    py::internal_failure("polyroots parameters out of range");
  }
  const size_t deg = params.coefficients.size() - 1;
  // The tolerance is absolute here, 2^(1−p) in binary64. For p = 100 it is 2^−99, which is still a
  // normal binary64 up to p = 1000.
  const MpfNum tol = mpf_f64_exact(std::ldexp(1.0, 1 - static_cast<int>(p)));

  const std::vector<MpComplex> a = OV_TRY(monic_coefficients(params.coefficients, w));

  std::vector<MpComplex> z;
  z.reserve(deg);
  // Start values come from complex_pow instead of the repeated multiplication the binary64 finder
  // uses.
  for (size_t k = 0; k < deg; ++k) z.push_back(start_value(k));
  std::vector<MpfNum> err;
  err.reserve(deg);
  for (size_t k = 0; k < deg; ++k) err.push_back(mpf_f64_exact(1.0));

  for (uint64_t sweep = 0; sweep < params.maxsteps; ++sweep) {
    // mpf_list_max keeps a NaN in first place, and a NaN never compares less than tol, so the
    // sweeps then run to maxsteps.
    if (mpf_less(mpf_list_max(err), tol)) break;
    for (size_t i = 0; i < deg; ++i) {
      const MpComplex p_i = z[i];
      MpComplex x = a[0];
      // Each Horner step rounds the product once per component and the sum once, all at w bits.
      for (size_t k = 1; k <= deg; ++k) x = mpc_add_round(mpc_mul_round(x, p_i, w), a[k], w);
      for (size_t j = 0; j < deg; ++j) {
        if (j == i) continue;
        const MpComplex d = mpc_sub_round(p_i, z[j], w);
        py::Result<MpComplex> q = mpc_div(x, d, w);
        if (q) x = std::move(*q);  // a zero difference skips that factor
      }
      z[i] = mpc_sub_round(p_i, x, w);
      err[i] = mpc_abs(x, w);
    }
  }
  const MpfNum m = mpf_list_max(err);
  // A NaN maximum is not reported as NoConvergence; the NaN roots continue into the cleanup.
  if (!mpf_less(m, tol) && !m.is_nan()) return py::other_error("NoConvergence");

  std::vector<PolyRoot> roots;
  roots.reserve(deg);
  for (MpComplex& root : z) {
    // Cleanup uses the absolute tolerance: a tiny magnitude becomes real 0, a tiny im gives a real
    // root, and a tiny re gives a purely imaginary complex root.
    if (mpf_less(mpc_abs(root, w), tol)) {
      roots.push_back({{mpf_zero64(), mpf_zero64()}, true});
    } else if (mpf_less(mpf_abs_copy(root.im), tol)) {
      roots.push_back({{std::move(root.re), mpf_zero64()}, true});
    } else if (mpf_less(mpf_abs_copy(root.re), tol)) {
      roots.push_back({{mpf_zero64(), std::move(root.im)}, false});
    } else {
      roots.push_back({std::move(root), false});
    }
  }
  sort_roots(roots, root_order_less_mpc);

  std::vector<py::PyValue> out;
  out.reserve(deg);
  for (PolyRoot& root : roots) {
    if (root.is_real) {
      // Real roots are rounded to p bits and returned as mpf values. Complex roots below are
      // rounded to p bits, then to binary64.
      out.push_back(value_from_mpf(mpf_round(std::move(root.z.re), p)));
    } else {
      const double re = mpf_to_f64(mpf_round(std::move(root.z.re), p));
      const double im = mpf_to_f64(mpf_round(std::move(root.z.im), p));
      out.push_back(py::PyValue::from_complex(re, im));
    }
  }
  return py::PyValue::new_list(std::move(out));
}

py::Result<MpComplex> mpc_div(const MpComplex& num, const MpComplex& den, uint64_t p) {
  // The squares and cross products are exact and each sum is rounded once, toward zero.
  const uint64_t wide = p + 10;
  MpfNum s(wide);
  mpfr_fmma(s.get(), den.re.get(), den.re.get(), den.im.get(), den.im.get(), MPFR_RNDZ);
  // Only an exact zero is refused; a NaN s passes through and yields NaN parts.
  if (s.is_zero()) return py::zero_division();
  MpComplex r{MpfNum(p), MpfNum(p)};
  MpfNum t(wide);
  mpfr_fmma(t.get(), num.re.get(), den.re.get(), num.im.get(), den.im.get(), MPFR_RNDZ);
  mpfr_div(r.re.get(), t.get(), s.get(), MPFR_RNDN);
  mpfr_fmms(t.get(), num.im.get(), den.re.get(), num.re.get(), den.im.get(), MPFR_RNDZ);
  mpfr_div(r.im.get(), t.get(), s.get(), MPFR_RNDN);
  return r;
}

MpfNum mpc_abs(const MpComplex& z, uint64_t p) {
  MpfNum r(p);
  if (!z.im.is_zero() && !z.re.is_zero()) {
    MpfNum sum(p + 4);
    mpfr_fmma(sum.get(), z.re.get(), z.re.get(), z.im.get(), z.im.get(), MPFR_RNDZ);
    if (sum.is_nan()) return r;  // r is NaN
    // fmma overflowed, for example from an infinite part, so the magnitude is +inf.
    if (sum.is_inf()) {
      mpfr_set_inf(r.get(), 1);
      return r;
    }
    mpfr_sqrt(r.get(), sum.get(), MPFR_RNDN);
    return r;
  }
  // With im zero this is |re|; otherwise re is zero and this is |im|, so no square root is taken.
  mpfr_abs(r.get(), z.im.is_zero() ? z.re.get() : z.im.get(), MPFR_RNDN);
  return r;
}

MpfNum mpf_list_max(std::span<const MpfNum> xs) {
  if (xs.empty()) py::internal_failure("mpf_list_max of an empty list");
  MpfNum best = xs.front();
  for (size_t i = 1; i < xs.size(); ++i) {
    if (mpfr_greater_p(xs[i].get(), best.get())) best = xs[i];
  }
  return best;
}

bool root_order_less_mpc(const PolyRoot& a, const PolyRoot& b) {
  const MpfNum ia = mpf_abs_copy(a.z.im);
  const MpfNum ib = mpf_abs_copy(b.z.im);
  // If either |im| is NaN, both tests fail and the order falls through to the real parts.
  if (mpfr_less_p(ia.get(), ib.get())) return true;
  if (mpfr_greater_p(ia.get(), ib.get())) return false;
  return mpfr_less_p(a.z.re.get(), b.z.re.get()) != 0;
}

}  // namespace ov::pympf
