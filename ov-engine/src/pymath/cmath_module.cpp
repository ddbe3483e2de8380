// The cmath module by name. The algorithms are CPython's (its branch cuts, its large- and
// tiny-argument rescalings, its constants) over the engine's own exp, log, log1p and hyperbolic
// functions and the platform's hypot, atan2, asinh and trigonometric functions.
#include "ov/pymath/cmath_module.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ov/f64/f64.h"
#include "ov/py/convert.h"
#include "ov/pymath/math_module.h"

namespace ov::pymath {

using py::PyResult;
using py::PyValue;

namespace {

// Beyond LARGE a sum of squares could overflow, so the formulas halve their arguments first.
constexpr double LARGE = 4.4942328371557893e307;  // DBL_MAX / 4
// Real parts above this send exp, cosh, sinh and tanh to their rescaled branches.
constexpr double LOG_LARGE = 708.3964185322641;
constexpr double SQRT_LARGE = 6.703903964971298e153;
// This squared is 0x1p-1022, so an imaginary part below it has a square outside the normal range.
// atanh uses it next to its pole at 1.
constexpr double SQRT_MIN = 0x1p-511;
// This is the smallest normal double. When both parts lie below it, sqrt and log scale by 2^53
// before calling hypot.
constexpr double MIN = 0x1p-1022;
constexpr double LN2 = 0.6931471805599453;
constexpr double TWO_LN2 = 1.3862943611198906;
constexpr double MANT_DIG_LN2 = 36.7368005696771;  // 53 * LN2
constexpr double LN10 = 2.302585092994046;
constexpr double E = 2.718281828459045;
constexpr double HALF_PI = 1.5707963267948966;

bool finite_parts(double re, double im) { return std::isfinite(re) && std::isfinite(im); }

// Every function here checks finiteness first, so infinite or nan parts are refused with
// Unsupported rather than carried through as IEEE special values.
std::unexpected<py::PyErr> not_finite(std::string_view fn) {
  return py::unsupported("cmath." + std::string(fn) + " of an infinite or nan argument");
}

std::unexpected<py::PyErr> domain_error() { return py::value_error(std::string(MSG_MATH_DOMAIN)); }

// Inputs are finite by the time this runs, so an infinite part means the true result overflowed.
ComplexResult overflow_checked(Complex64 r) {
  if (std::isinf(r.re) || std::isinf(r.im)) return py::overflow_error();
  return r;
}

// log|z| + 2 ln 2 for |z| beyond LARGE, without squaring.
double log_large_modulus_plus_two_ln2(double re, double im) {
  // Halving both parts keeps hypot finite near DBL_MAX. The sum is log(|z|/2) + 2 ln 2, which is
  // log(2|z|), the large-|z| leading term used by acos, acosh and asinh.
  return f64::f64_log(std::hypot(re * 0.5, im * 0.5)) + TWO_LN2;
}

enum class CFn : uint8_t {
  Exp,
  Log,
  Log10,
  Sqrt,
  Cos,
  Sin,
  Tan,
  Cosh,
  Sinh,
  Tanh,
  Acos,
  Asin,
  Atan,
  Acosh,
  Asinh,
  Atanh,
  Phase,
  Polar,
  Isnan,
  Isfinite,
};

struct NamedCFn {
  std::string_view name;
  CFn fn;
};

constexpr NamedCFn CMATH_FUNCTIONS[] = {
    {"exp", CFn::Exp},     {"log", CFn::Log},     {"log10", CFn::Log10}, {"sqrt", CFn::Sqrt},
    {"cos", CFn::Cos},     {"sin", CFn::Sin},     {"tan", CFn::Tan},     {"cosh", CFn::Cosh},
    {"sinh", CFn::Sinh},   {"tanh", CFn::Tanh},   {"acos", CFn::Acos},   {"asin", CFn::Asin},
    {"atan", CFn::Atan},   {"acosh", CFn::Acosh}, {"asinh", CFn::Asinh}, {"atanh", CFn::Atanh},
    {"phase", CFn::Phase}, {"polar", CFn::Polar}, {"isnan", CFn::Isnan}, {"isfinite", CFn::Isfinite},
};

// This is a linear scan of the table. Each name appears once, so the order of entries does not
// change the result.
std::optional<CFn> find_cfn(std::string_view name) {
  for (const NamedCFn& f : CMATH_FUNCTIONS)
    if (f.name == name) return f.fn;
  return std::nullopt;
}

PyResult complex_value(ComplexResult r) {
  if (!r) return std::unexpected(std::move(r).error());
  return PyValue::from_complex(r->re, r->im);
}

}  // namespace

ComplexResult complex_from_value(const PyValue& x, std::string_view name) {
  std::optional<std::pair<double, double>> c = py::value_to_complex(x);
  if (!c) return py::unsupported_operand(name);
  return Complex64{c->first, c->second};
}

ComplexResult cmath_exp(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("exp");
  Complex64 r;
  // exp(re) is formed as exp(re − 1)·E, so the factor from f64_exp stays finite and only the final
  // product can overflow.
  if (re > LOG_LARGE) {
    double l = f64::f64_exp(re - 1.0);
    r.re = (std::cos(im) * l) * E;
    r.im = (std::sin(im) * l) * E;
  } else {
    double l = f64::f64_exp(re);
    r.re = std::cos(im) * l;
    r.im = std::sin(im) * l;
  }
  return overflow_checked(r);
}

ComplexResult cmath_sqrt(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("sqrt");
  // Zero returns im unchanged, so a negative zero imaginary part keeps its sign. Below, d =
  // ai/(2s) would be 0/0 here.
  if (re == 0 && im == 0) return Complex64{0.0, im};
  double ar = std::fabs(re);
  double ai = std::fabs(im);
  double s;
  if (ar < MIN && ai < MIN) {
    // Both parts subnormal: scale up by 2^53 so that hypot keeps its precision.
    ar = ar * 0x1p53;
    // sqrt(2^53·t)·2^-27 equals sqrt(t/2), the same s as the other branch.
    s = std::sqrt(ar + std::hypot(ar, ai * 0x1p53)) * 0x1p-27;
  } else {
    // Scaling by 1/8 keeps ar + hypot from overflowing, and the final ×2 restores the value, so s
    // = sqrt((|re| + |z|)/2). For 3+4j: ar = 0.375, hypot(0.375, 0.5) = 0.625, s = sqrt(1)·2 = 2,
    // and d = 4/4 = 1, giving 2+1j.
    ar = ar * 0.125;
    s = std::sqrt(ar + std::hypot(ar, ai * 0.125)) * 2.0;
  }
  double d = ai / (s * 2.0);
  // For re < 0 the two parts swap, and the imaginary sign follows im, including a signed zero.
  // This picks the side of the cut along the negative real axis.
  if (re >= 0) return Complex64{s, std::copysign(d, im)};
  return Complex64{d, std::copysign(s, im)};
}

ComplexResult cmath_log(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("log");
  double ar = std::fabs(re);
  double ai = std::fabs(im);
  double real;
  if (ar > LARGE || ai > LARGE) {
    real = f64::f64_log(std::hypot(ar * 0.5, ai * 0.5)) + LN2;
  } else if (ar < MIN && ai < MIN) {
    // Only this branch can see zero, and log of zero is a domain error.
    if (re == 0 && im == 0) return domain_error();
    // The 2^53 factor lifts subnormal parts to full precision. Subtracting 53 ln 2 removes it from
    // the logarithm again.
    real = f64::f64_log(std::hypot(ar * 0x1p53, ai * 0x1p53)) - MANT_DIG_LN2;
  } else {
    double h = std::hypot(ar, ai);
    if (0.71 <= h && h <= 1.73) {
      // Near the unit circle log(h) loses digits; log1p of h^2 - 1 keeps them.
      double am = ar > ai ? ar : ai;
      double an = ar > ai ? ai : ar;
      // an² + (am+1)(am−1) is h² − 1 built from the parts, and half of its log1p is log h.
      real = f64::f64_log1p(an * an + (am + 1.0) * (am - 1.0)) * 0.5;
    } else {
      real = f64::f64_log(h);
    }
  }
  return Complex64{real, std::atan2(im, re)};
}

ComplexResult cmath_cosh(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("cosh");
  Complex64 r;
  if (std::fabs(re) > LOG_LARGE) {
    // x1 moves re one unit toward zero. For |re| this large, cosh(x1)·e and sinh(x1)·e match
    // cosh(re) and sinh(re) while keeping the intermediate finite.
    double x1 = re - std::copysign(1.0, re);
    r.re = (f64::f64_cosh(x1) * std::cos(im)) * E;
    r.im = (f64::f64_sinh(x1) * std::sin(im)) * E;
  } else {
    r.re = f64::f64_cosh(re) * std::cos(im);
    r.im = f64::f64_sinh(re) * std::sin(im);
  }
  return overflow_checked(r);
}

ComplexResult cmath_sinh(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("sinh");
  Complex64 r;
  if (std::fabs(re) > LOG_LARGE) {
    double x1 = re - std::copysign(1.0, re);
    r.re = (f64::f64_sinh(x1) * std::cos(im)) * E;
    r.im = (f64::f64_cosh(x1) * std::sin(im)) * E;
  } else {
    r.re = f64::f64_sinh(re) * std::cos(im);
    r.im = f64::f64_cosh(re) * std::sin(im);
  }
  return overflow_checked(r);
}

ComplexResult cmath_tanh(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("tanh");
  // At this size the real part of tanh is ±1 to double precision. The imaginary part is its
  // leading term, 4·sin(im)·cos(im)·e^(−2|re|).
  if (std::fabs(re) > LOG_LARGE) {
    return Complex64{std::copysign(1.0, re),
                     f64::f64_exp(std::fabs(re) * -2.0) * (std::cos(im) * (std::sin(im) * 4.0))};
  }
  // With tx = tanh(re), ty = tan(im) and c = sech(re): real = tx(1+ty²)/(1+tx²ty²) and imaginary =
  // ty·c²/(1+tx²ty²).
  double tx = f64::f64_tanh(re);
  double ty = std::tan(im);
  double c = 1.0 / f64::f64_cosh(re);
  double denom = (tx * ty) * (tx * ty) + 1.0;
  return Complex64{((ty * ty + 1.0) * tx) / denom, ((ty / denom) * c) * c};
}

ComplexResult cmath_sin(double re, double im) {
  // sin z = −i·sinh(iz), where iz = −im + i·re. Multiplying by −i maps (a, b) to (b, −a). tan,
  // asin and atan below use the same rotation.
  Complex64 s = OV_TRY(cmath_sinh(-im, re));
  return Complex64{s.im, -s.re};
}

ComplexResult cmath_tan(double re, double im) {
  Complex64 s = OV_TRY(cmath_tanh(-im, re));
  return Complex64{s.im, -s.re};
}

ComplexResult cmath_acos(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("acos");
  if (std::fabs(re) > LARGE || std::fabs(im) > LARGE) {
    // For large |z|, the real part is the angle of (re, |im|). The imaginary part is log(2|z|),
    // with the sign opposite to im's.
    return Complex64{std::atan2(std::fabs(im), re), std::copysign(log_large_modulus_plus_two_ln2(re, im), -im)};
  }
  // s1 = sqrt(1 − z) and s2 = sqrt(1 + z) are principal roots, so they carry the branch cuts into
  // the atan2 and asinh below.
  Complex64 s1 = OV_TRY(cmath_sqrt(1.0 - re, -im));
  Complex64 s2 = OV_TRY(cmath_sqrt(re + 1.0, im));
  return Complex64{2.0 * std::atan2(s1.re, s2.re), std::asinh(s1.im * s2.re - s2.im * s1.re)};
}

ComplexResult cmath_asin(double re, double im) {
  Complex64 s = OV_TRY(cmath_asinh(-im, re));
  return Complex64{s.im, -s.re};
}

ComplexResult cmath_atan(double re, double im) {
  Complex64 s = OV_TRY(cmath_atanh(-im, re));
  return Complex64{s.im, -s.re};
}

ComplexResult cmath_acosh(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("acosh");
  if (std::fabs(re) > LARGE || std::fabs(im) > LARGE) {
    return Complex64{log_large_modulus_plus_two_ln2(re, im), std::atan2(im, re)};
  }
  // Here s1 = sqrt(z − 1) and s2 = sqrt(z + 1) are principal roots, which set the sign of the
  // imaginary part through atan2.
  Complex64 s1 = OV_TRY(cmath_sqrt(re - 1.0, im));
  Complex64 s2 = OV_TRY(cmath_sqrt(re + 1.0, im));
  return Complex64{std::asinh(s1.re * s2.re + s1.im * s2.im), 2.0 * std::atan2(s1.im, s2.re)};
}

ComplexResult cmath_asinh(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("asinh");
  if (std::fabs(re) > LARGE || std::fabs(im) > LARGE) {
    return Complex64{std::copysign(log_large_modulus_plus_two_ln2(re, im), re), std::atan2(im, std::fabs(re))};
  }
  Complex64 s1 = OV_TRY(cmath_sqrt(1.0 + im, -re));
  Complex64 s2 = OV_TRY(cmath_sqrt(1.0 - im, re));
  return Complex64{std::asinh(s1.re * s2.im - s1.im * s2.re), std::atan2(im, s1.re * s2.re - s1.im * s2.im)};
}

ComplexResult cmath_atanh(double re, double im) {
  if (!finite_parts(re, im)) return not_finite("atanh");
  // atanh is odd, so a negative re is reflected and the result negated. Below this point re ≥ 0.
  if (re < 0) {
    Complex64 r = OV_TRY(cmath_atanh(-re, -im));
    return Complex64{-r.re, -r.im};
  }
  double ay = std::fabs(im);
  // Here atanh z ≈ 1/z. h = |z|/2, so (re/4)/h/h = re/|z|². Dividing twice avoids forming h². For
  // re = 1e300, im = 0: h = 5e299, 2.5e299/h = 0.5, and 0.5/h = 1e-300, with imaginary part +π/2.
  if (re > SQRT_LARGE || ay > SQRT_LARGE) {
    double h = std::hypot(re * 0.5, im * 0.5);
    return Complex64{((re * 0.25) / h) / h, std::copysign(HALF_PI, im)};
  }
  // re = 1 is a pole. im = 0 is a domain error. A tiny nonzero im uses a closed form, because the
  // general formula would underflow (1 − re)² + im² to zero.
  if (re == 1 && ay < SQRT_MIN) {
    if (ay == 0) return domain_error();
    return Complex64{-f64::f64_log(std::sqrt(ay) / std::sqrt(std::hypot(ay, 2.0))),
                     std::copysign(std::atan2(2.0, -ay) * 0.5, im)};
  }
  // In the general case the real part is log1p(4re/((1 − re)² + im²))/4.
  return Complex64{f64::f64_log1p((4.0 * re) / ((1.0 - re) * (1.0 - re) + im * im)) * 0.25,
                   std::atan2(im * -2.0, (re + 1.0) * (1.0 - re) - im * im) * -0.5};
}

py::Result<double> cmath_abs(double re, double im) {
  double a = std::fabs(re);
  double b = std::fabs(im);
  // A nan real part gives inf only when im is infinite; an infinite part outranks a nan one in
  // either position.
  if (std::isnan(re)) return std::isinf(b) ? HUGE_VAL : NAN;
  if (std::isinf(a) && std::isnan(im)) return HUGE_VAL;
  std::array<double, 2> parts{a, b};
  double r = f64::math_vector_norm(parts, std::isnan(im), b > a ? b : a);
  // An infinite norm from finite parts is reported as Overflow instead of returned.
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) return py::overflow_error();
  return r;
}

PyResult cmath_call(std::string_view name, const PyValue& x) {
  std::optional<CFn> fn = find_cfn(name);
  // The name is checked before the argument is converted, so an unknown name is Unsupported
  // whatever x holds.
  if (!fn) return py::unsupported("cmath." + std::string(name));
  Complex64 z = OV_TRY(complex_from_value(x, name));
  switch (*fn) {
    case CFn::Exp: return complex_value(cmath_exp(z.re, z.im));
    case CFn::Log: return complex_value(cmath_log(z.re, z.im));
    // Both parts of the natural log are divided by ln 10, so log10 of zero raises the same domain
    // error as log.
    case CFn::Log10: {
      Complex64 r = OV_TRY(cmath_log(z.re, z.im));
      return PyValue::from_complex(r.re / LN10, r.im / LN10);
    }
    case CFn::Sqrt: return complex_value(cmath_sqrt(z.re, z.im));
    // cos z equals cosh(iz), with iz = −im + i·re, and needs no rotation afterwards.
    case CFn::Cos: return complex_value(cmath_cosh(-z.im, z.re));
    case CFn::Sin: return complex_value(cmath_sin(z.re, z.im));
    case CFn::Tan: return complex_value(cmath_tan(z.re, z.im));
    case CFn::Cosh: return complex_value(cmath_cosh(z.re, z.im));
    case CFn::Sinh: return complex_value(cmath_sinh(z.re, z.im));
    case CFn::Tanh: return complex_value(cmath_tanh(z.re, z.im));
    case CFn::Acos: return complex_value(cmath_acos(z.re, z.im));
    case CFn::Asin: return complex_value(cmath_asin(z.re, z.im));
    case CFn::Atan: return complex_value(cmath_atan(z.re, z.im));
    case CFn::Acosh: return complex_value(cmath_acosh(z.re, z.im));
    case CFn::Asinh: return complex_value(cmath_asinh(z.re, z.im));
    case CFn::Atanh: return complex_value(cmath_atanh(z.re, z.im));
    case CFn::Phase: return PyValue::from_float(std::atan2(z.im, z.re));
    case CFn::Polar: {
      // polar fails only when abs overflows. Its angle is atan2(im, re), exactly as phase computes
      // it.
      double r = OV_TRY(cmath_abs(z.re, z.im));
      std::vector<PyValue> items;
      items.push_back(PyValue::from_float(r));
      items.push_back(PyValue::from_float(std::atan2(z.im, z.re)));
      return PyValue::new_tuple(std::move(items));
    }
    case CFn::Isnan: return PyValue::from_bool(std::isnan(z.re) || std::isnan(z.im));
    case CFn::Isfinite: return PyValue::from_bool(finite_parts(z.re, z.im));
  }
  // Reached only for an enum value that has no case above; each of the twenty values has one.
  py::internal_failure("cmath function without a case");
}

}  // namespace ov::pymath
