// mpmath's quad: tanh-sinh levels on finite intervals, adaptive Gauss-Kronrod for infinite ends,
// all in binary64 with complex integrand values.
#include "ov/pymp/quad.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/pymp/gk15_table.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/numeric_derivative.h"

namespace ov::pymp {

namespace {

constexpr std::string_view MSG_QUAD_TWO_POINTS = "quad needs at least two points";

constexpr double HALF_PI = 1.5707963267948966;
constexpr double SMALLEST_NORMAL = 2.2250738585072014e-308;
// Each tanh-sinh level visits at most NODES_PER_UNIT × 2^k abscissa pairs.
constexpr double NODES_PER_UNIT = 20.0;
constexpr int GK_MAX_SPLITS = 4000;

bool is_finite(Complex64 z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// |z| by the engine's own scaled norm, so it neither overflows nor underflows early.
double modulus(Complex64 z) {
  double parts[2] = {std::fabs(z.re), std::fabs(z.im)};
  const bool found_nan = std::isnan(parts[0]) || std::isnan(parts[1]);
  const double max = std::fmax(parts[0], parts[1]);
  return f64::math_vector_norm(parts, found_nan, max);
}

// The level limit, error bound and node cut-off that the working precision sets.
struct TanhSinhLimits {
  int maxdeg;
  double eps;
  double tol;
  double prec;
};

TanhSinhLimits limits_for(uint64_t p) {
  const double pd = static_cast<double>(p);
  const double growth = std::fmax(0.0, f64::f64_log2(pd / 30.0));
  const int maxdeg = 2 + static_cast<int>(4.0 + growth);
  // p is bounded by mp_working_prec, so these exponents fit an int; beyond -1074 they are 0.
  return TanhSinhLimits{maxdeg, std::ldexp(1.0, -2 - static_cast<int>(p)), std::ldexp(1.0, -10 - static_cast<int>(p)),
                        pd};
}

bool same(Complex64 x, Complex64 y) { return x.re == y.re && x.im == y.im; }
Complex64 minus(Complex64 x, Complex64 y) { return {x.re - y.re, x.im - y.im}; }

// The error estimate after level k (results holds r_1 ... r_k, k ≥ 2), as mpmath's tanh-sinh
// estimates it: from the decimal digits gained between the last levels.
double level_error(const std::vector<Complex64>& results, double a_sum, const TanhSinhLimits& lim) {
  const size_t k = results.size();
  const Complex64 rk = results[k - 1];
  if (k == 2) return modulus(minus(rk, results[0]));
  const Complex64 r1 = results[k - 2];
  const Complex64 r2 = results[k - 3];
  if (same(rk, r1) && same(rk, r2)) return 0.0;
  const double scale = std::fmax(std::fmax(modulus(rk), a_sum), SMALLEST_NORMAL);
  const double d1 = modulus(minus(rk, r1));
  const double d2 = modulus(minus(rk, r2));
  const double big_d1 = f64::f64_log10(d1);
  const double big_d2 = f64::f64_log10(d2);
  const double digits = std::fmin(0.0, std::fmax(std::fmax(big_d1 * big_d1 / big_d2, 2.0 * big_d1), -lim.prec));
  double e = f64::f64_pow(10.0, std::trunc(digits));
  if (d1 <= 1e-14 * scale && d2 <= 1e-13 * scale) e = std::fmin(e, lim.eps);
  return e;
}

py::Result<Complex64> tanh_sinh(const py::PyValue& f, double a, double b, const TanhSinhLimits& lim) {
  const double half = (b - a) * 0.5;
  const double mid = (a + b) * 0.5;
  const double w_scale = half * HALF_PI;
  std::vector<Complex64> results;
  double a_sum = 0.0;
  for (int k = 1; k <= lim.maxdeg; ++k) {
    const double h = std::ldexp(1.0, -k);
    // Neumaier's compensated sum, one per part, with the compensation always added at the end.
    py::CompensatedSum s_re, s_im;
    double sa = 0.0;
    double step = 2.0 * h;
    if (k == 1) {
      const Complex64 fm = OV_TRY(call_fn_complex(f, mid));
      s_re.add(fm.re * w_scale);
      s_im.add(fm.im * w_scale);
      sa = modulus(fm) * std::fabs(w_scale);
      step = h;
    }
    const double t0 = h;
    const int64_t last = static_cast<int64_t>(NODES_PER_UNIT * std::ldexp(1.0, k));
    for (int64_t j = 0; j <= last; ++j) {
      const double t = static_cast<double>(j) * step + t0;
      const double u = f64::f64_sinh(t) * HALF_PI;
      // 1 - tanh(u) without cancellation.
      const double d = 2.0 / (f64::f64_exp(2.0 * u) + 1.0);
      if (d <= lim.tol) break;
      const double cu = f64::f64_cosh(u);
      const double w = f64::f64_cosh(t) * w_scale / (cu * cu);
      const Complex64 fl = OV_TRY(call_fn_complex_guarded(f, b - d * half, a, b));
      const Complex64 fr = OV_TRY(call_fn_complex_guarded(f, a + d * half, a, b));
      s_re.add(w * (fl.re + fr.re));
      s_im.add(w * (fl.im + fr.im));
      sa += std::fabs(w) * (modulus(fl) + modulus(fr));
    }
    Complex64 total{s_re.s + s_re.comp, s_im.s + s_im.comp};
    if (!results.empty()) {
      // The previous level's nodes are this level's even nodes; its sum is reused, not recomputed.
      total.re += results.back().re / (2.0 * h);
      total.im += results.back().im / (2.0 * h);
    }
    results.push_back(Complex64{h * total.re, h * total.im});
    a_sum = k == 1 ? h * sa : h * (a_sum / (2.0 * h) + sa);
    if (k >= 2 && level_error(results, a_sum, lim) <= lim.eps) break;
  }
  return results.back();
}

// A key in binary64's total order, in which a positive NaN lies above +inf: a NaN error is split first.
int64_t total_order_key(double x) {
  const int64_t bits = std::bit_cast<int64_t>(x);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

struct GkRecord {
  double lo;
  double hi;
  QuadEstimate estimate;
};

QuadEstimate sum_records(const std::vector<GkRecord>& records) {
  QuadEstimate total;
  for (const GkRecord& r : records) {
    total.value.re += r.estimate.value.re;
    total.value.im += r.estimate.value.im;
    total.error += r.estimate.error;
  }
  return total;
}

py::Result<QuadEstimate> gk_over_unit(const py::PyValue& f, double offset, double direction) {
  // x = offset ± (1 - t) / t maps t in (0, 1] onto a half line; dx = dt / t².
  const Integrand g = [&f, offset, direction](double t) -> py::Result<Complex64> {
    const double y = (1.0 - t) / t;
    const double x = direction < 0 ? offset - y : offset + y;
    const Complex64 v = OV_TRY(call_fn_complex(f, x));
    const double t2 = t * t;
    return Complex64{v.re / t2, v.im / t2};
  };
  return gk_adaptive(g, 0.0, 1.0);
}

}  // namespace

py::Result<Complex64> call_fn_complex(const py::PyValue& f, double x) {
  const py::PyValue arg = py::PyValue::from_float(x);
  const py::PyValue result = OV_TRY(py::py_call(f, std::span(&arg, 1)));
  if (result.is(py::Tag::Complex)) return Complex64{result.re(), result.im()};
  const double re = OV_TRY(py::value_to_float(result));
  return Complex64{re, 0.0};
}

py::Result<Complex64> call_fn_complex_guarded(const py::PyValue& f, double x, double end_a, double end_b) {
  if (std::fmin(end_a, end_b) < x && x < std::fmax(end_a, end_b)) return call_fn_complex(f, x);
  // A node rounded onto an end, where the integrand may be singular: it weighs nothing there.
  py::Result<Complex64> v = call_fn_complex(f, x);
  if (!v || !is_finite(*v)) return Complex64{};
  return *v;
}

py::Result<QuadEstimate> gk15_rule(const Integrand& g, double lo, double hi) {
  const double c = (lo + hi) * 0.5;
  const double half = (hi - lo) * 0.5;
  const Complex64 fc = OV_TRY(g(c));
  Complex64 k{gk15::WGK_CENTRE * fc.re, gk15::WGK_CENTRE * fc.im};
  Complex64 gs{gk15::WG_CENTRE * fc.re, gk15::WG_CENTRE * fc.im};
  for (size_t i = 0; i < gk15::POSITIVE_NODES; ++i) {
    const double dx = gk15::XGK[i] * half;
    const Complex64 left = OV_TRY(g(c - dx));
    const Complex64 right = OV_TRY(g(c + dx));
    const Complex64 s{left.re + right.re, left.im + right.im};
    k.re += gk15::WGK[i] * s.re;
    k.im += gk15::WGK[i] * s.im;
    if (i % 2 == 1) {
      gs.re += gk15::WG[i / 2] * s.re;
      gs.im += gk15::WG[i / 2] * s.im;
    }
  }
  QuadEstimate out;
  out.value = Complex64{half * k.re, half * k.im};
  out.error = std::fabs(half * (k.re - gs.re)) + std::fabs(half * (k.im - gs.im));
  return out;
}

py::Result<QuadEstimate> gk_adaptive(const Integrand& g, double lo, double hi) {
  std::vector<GkRecord> records;
  records.reserve(GK_MAX_SPLITS + 1);
  records.push_back(GkRecord{lo, hi, OV_TRY(gk15_rule(g, lo, hi))});
  for (int splits = 0;;) {
    const QuadEstimate total = sum_records(records);
    const double tol = std::fmax(1e-14 * modulus(total.value), 1e-300);
    if (total.error <= tol) return total;

    size_t worst = 0;
    for (size_t i = 1; i < records.size(); ++i) {
      if (total_order_key(records[i].estimate.error) >= total_order_key(records[worst].estimate.error)) worst = i;
    }
    const GkRecord taken = records[worst];
    records[worst] = records.back();
    const double m = (taken.lo + taken.hi) * 0.5;
    if (!(taken.lo < m && m < taken.hi)) {
      // The interval cannot be halved any more; nothing better can be had.
      records.back() = GkRecord{taken.lo, taken.hi, OV_TRY(gk15_rule(g, taken.lo, taken.hi))};
      return sum_records(records);
    }
    records.back() = GkRecord{taken.lo, m, OV_TRY(gk15_rule(g, taken.lo, m))};
    records.push_back(GkRecord{m, taken.hi, OV_TRY(gk15_rule(g, m, taken.hi))});
    if (++splits >= GK_MAX_SPLITS) return sum_records(records);
  }
}

py::Result<QuadEstimate> gk_integrate(const py::PyValue& f, double a, double b) {
  if (a == b) return QuadEstimate{};
  if (a > b) {
    QuadEstimate r = OV_TRY(gk_integrate(f, b, a));
    r.value = Complex64{-r.value.re, -r.value.im};
    return r;
  }
  const bool a_inf = std::isinf(a);
  const bool b_inf = std::isinf(b);
  if (a_inf && b_inf) {
    const QuadEstimate left = OV_TRY(gk_over_unit(f, 0.0, -1.0));
    const QuadEstimate right = OV_TRY(gk_over_unit(f, 0.0, 1.0));
    return QuadEstimate{Complex64{left.value.re + right.value.re, left.value.im + right.value.im},
                        left.error + right.error};
  }
  if (a_inf) return gk_over_unit(f, b, -1.0);
  if (b_inf) return gk_over_unit(f, a, 1.0);
  const Integrand g = [&f](double x) { return call_fn_complex(f, x); };
  return gk_adaptive(g, a, b);
}

py::PyResult mp_quad(const py::PyValue& f, const py::PyValue& points) {
  const std::vector<py::PyValue> items = OV_TRY(py::value_iter(points));
  std::vector<double> xs;
  xs.reserve(items.size());
  sym::ValueCursor cursor{items};
  std::optional<py::PyErr> error;
  while (std::optional<double> x = sym::next_value_as_f64(cursor, error)) xs.push_back(*x);
  if (error) return std::unexpected(std::move(*error));
  if (xs.size() < 2) return py::type_error(std::string(MSG_QUAD_TWO_POINTS));

  // Bounds the level limit, and with it the number of nodes a level visits.
  const uint64_t p = OV_TRY(pympf::mp_working_prec());
  const TanhSinhLimits lim = limits_for(p);
  Complex64 total;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    const double a = xs[i];
    const double b = xs[i + 1];
    if (a == b) continue;
    Complex64 part;
    if (!std::isfinite(a) || !std::isfinite(b)) {
      part = OV_TRY(gk_integrate(f, a, b)).value;
    } else {
      part = OV_TRY(tanh_sinh(f, a, b, lim));
    }
    total.re += part.re;
    total.im += part.im;
  }
  if (total.im == 0.0) return py::PyValue::from_float(total.re);
  return py::PyValue::from_complex(total.re, total.im);
}

}  // namespace ov::pymp
