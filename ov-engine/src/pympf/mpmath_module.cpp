// The mpmath module by name: the multi-precision path of the one-argument elementary functions,
// the binary64 table of every other name, mpc and the multi-precision fsum.
#include "ov/pympf/mpmath_module.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ov/f64/f64.h"
#include "ov/py/builtins.h"
#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/power.h"
#include "ov/pymath/cmath_module.h"
#include "ov/pymath/math_module.h"
#include "ov/pymp/quad.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/mpf_ops.h"
#include "ov/pympf/polyroots.h"
#include "ov/pympf/special.h"
#include "ov/pysym/diff_root.h"

namespace ov::pympf {
namespace {

using py::PyResult;
using py::PyValue;

// The message of needs_mpc; the caller sees it as an unsupported-feature error.
constexpr std::string_view MSG_MPC = "mpc";
constexpr std::string_view MSG_FSUM_NON_NUMBER = "fsum of a non-number";
constexpr std::string_view MSG_TAYLOR_POINT = "taylor() needs a point";
constexpr std::string_view MSG_TAYLOR_ORDER = "taylor() needs an order";
// Passed through unknown_name, so the error reads "mpmath.besselj of a non-integer order"; the
// degree message below is prefixed the same way.
constexpr std::string_view MSG_BESSEL_ORDER = "besselj of a non-integer order";
constexpr std::string_view MSG_ORTHO_DEGREE = "orthogonal polynomial of this degree";

// The guard bits of expm1 and log1p grow with -log2|x|; beyond this the argument is refused.
constexpr int64_t TINY_GUARD_MAX = 4096;
// Orders with a larger magnitude are refused before the cast to int, which keeps that cast in
// range.
constexpr double BESSEL_ORDER_MAX = 1e6;
// The largest Chebyshev or Legendre degree orthopoly accepts.
constexpr double ORTHO_DEGREE_MAX = 5000;

// The refusal for any name or case the module does not handle, prefixed with "mpmath.".
std::unexpected<py::PyErr> unknown_name(std::string_view name) {
  return py::unsupported("mpmath." + std::string(name));
}

// Used both for calls with too few arguments and for the final refusal of linspace.
std::unexpected<py::PyErr> missing_argument(std::string_view name) {
  return py::type_error(std::string(name) + "() missing an argument");
}

// Real-valued routines return this when the true result would be complex (log, sqrt, asin or acos
// out of range, log1p below -1).
std::unexpected<py::PyErr> needs_mpc() { return py::unsupported(std::string(MSG_MPC)); }

PyValue float_value(double d) { return PyValue::from_float(d); }

// Names whose one argument above 53 bits computes in multi-precision.
bool admitted(std::string_view name) {
  // Four-letter names must match exactly. Every other name except "ln" is admitted by its first
  // three letters, so expm1, log1p and log10 all pass.
  if (name.size() == 4) {
    for (std::string_view n : {"sqrt", "asin", "acos", "atan", "sinh", "cosh", "tanh", "fabs"}) {
      if (name == n) return true;
    }
  }
  if (name == "ln") return true;
  // Two-letter names other than "ln", and shorter names, are never multi-precision.
  if (name.size() < 3) return false;
  const std::string_view head = name.substr(0, 3);
  for (std::string_view h : {"exp", "log", "sin", "cos", "tan", "sec", "csc", "cot"}) {
    if (head == h) return true;
  }
  return false;
}

// ---- multi-precision path -----------------------------------------------------------------

using MpfnUnary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// The library's ternary result is dropped; only the value rounded to nearest at p bits is kept.
MpfNum library_unary(MpfnUnary f, const MpfNum& x, uint64_t p) {
  MpfNum r(p);
  f(r.get(), x.get(), MPFR_RNDN);
  return r;
}

// The value returned for log 0 and log1p(-1) instead of an error.
MpfNum neg_infinity(uint64_t p) {
  MpfNum r(p);
  mpfr_set_inf(r.get(), -1);
  return r;
}

// NaN is never negative; -inf is.
bool is_negative(const MpfNum& x) { return !x.is_nan() && x.is_negative(); }

// A zero divisor becomes a ZeroDivisionError, so sec, csc and cot never return an infinity.
py::Result<MpfNum> divide(const MpfNum& a, const MpfNum& b, uint64_t p) {
  if (b.is_zero()) return py::zero_division();
  MpfNum r(p);
  mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN);
  return r;
}

// expm1 and log1p with guard bits that follow the argument's smallness.
py::Result<MpfNum> expm1_log1p(std::string_view name, const MpfNum& x, uint64_t p) {
  // Zero is returned unchanged at its own precision, sign included; value_from_mpf later rounds it
  // to the working precision.
  if (x.is_zero()) return x;
  // Sixteen guard bits for |x| ≥ 1, NaN and infinities; only a regular x below 1 in magnitude gets
  // more.
  int64_t g = 16;
  if (x.is_regular() && mpfr_cmpabs_ui(x.get(), 1) < 0) {
    // |x| = 0.m × 2^e with 1/2 ≤ m < 1, so ceiling(-log2 |x|) = 1 - e.
    g = 16 + (1 - x.exponent());
  }
  // Example: x = 2^-10 is 0.5 × 2^-9, so e = -9 and g = 16 + 10 = 26. For x = 2^-5000, e = -4999
  // and g = 5016, which exceeds the cap and is refused.
  if (g > TINY_GUARD_MAX) return py::unsupported("mpmath." + std::string(name) + " of a tiny argument");
  // Working width p + g + 64; for p = 100 and x = 2^-10 that is 190 bits.
  const uint64_t w = p + static_cast<uint64_t>(g) + 64;
  MpfNum r(w);
  if (name == "expm1") {
    // e^x − 1 cancels about −log2|x| leading bits, which the extra g bits in w absorb.
    const MpfNum e = mpf_exp(x, w);
    mpfr_sub_ui(r.get(), e.get(), 1, MPFR_RNDN);
  } else {
    MpfNum s(w);
    // 1 + x rounded to w bits; it is exactly zero only for x = -1, which gives -inf rather than an
    // error.
    mpfr_add_ui(s.get(), x.get(), 1, MPFR_RNDN);
    if (s.is_zero()) return neg_infinity(p);
    if (is_negative(s)) return needs_mpc();
    mpfr_log(r.get(), s.get(), MPFR_RNDN);
  }
  // The w-bit result is rounded again to nearest at p bits, so the answer is rounded twice.
  mpfr_prec_round(r.get(), static_cast<mpfr_prec_t>(p), MPFR_RNDN);
  return r;
}

// Dispatches an admitted name at p bits. Exponential, logarithm, sine and cosine use the engine's
// routines; the rest use the library. Out-of-domain arguments yield -inf or the mpc refusal.
py::Result<MpfNum> mp_elementary(std::string_view name, const MpfNum& x, uint64_t p) {
  if (name == "exp") return mpf_exp(x, p);
  if (name == "log" || name == "ln") {
    // Zero of either sign gives -inf. The zero test comes first, so -0 never reaches the
    // negativity check.
    if (x.is_zero()) return neg_infinity(p);
    if (is_negative(x)) return needs_mpc();
    return mpf_log(x, p);
  }
  if (name == "sin") return mpf_sin(x, p);
  if (name == "cos") return mpf_cos(x, p);
  // Tangent goes straight to the library rather than through sin/cos.
  if (name == "tan") return library_unary(mpfr_tan, x, p);
  if (name == "sec" || name == "csc" || name == "cot") {
    // Both sin and cos are computed at p bits even when one is needed, and the quotient is then
    // rounded again at p bits. cot is cos/sin.
    const MpfNum s = mpf_sin(x, p);
    const MpfNum c = mpf_cos(x, p);
    MpfNum one(p);
    mpfr_set_ui(one.get(), 1, MPFR_RNDN);
    if (name == "sec") return divide(one, c, p);
    if (name == "csc") return divide(one, s, p);
    return divide(c, s, p);
  }
  if (name == "sqrt") {
    if (is_negative(x)) return needs_mpc();
    return library_unary(mpfr_sqrt, x, p);
  }
  if (name == "asin" || name == "acos") {
    // The range test uses the binary64 value of x; NaN fails the comparison and goes on to the
    // library.
    if (std::fabs(mpf_to_f64(x)) > 1) return needs_mpc();
    return library_unary(name == "asin" ? mpfr_asin : mpfr_acos, x, p);
  }
  if (name == "atan") return library_unary(mpfr_atan, x, p);
  if (name == "sinh") return library_unary(mpfr_sinh, x, p);
  if (name == "cosh") return library_unary(mpfr_cosh, x, p);
  if (name == "tanh") return library_unary(mpfr_tanh, x, p);
  // A copy at x's own precision with the sign bit cleared; NaN and infinities keep their kind.
  if (name == "fabs") {
    MpfNum r = x;
    mpfr_setsign(r.get(), r.get(), 0, MPFR_RNDN);
    return r;
  }
  if (name == "expm1" || name == "log1p") return expm1_log1p(name, x, p);
  // Reached by admitted names with no branch above, such as log10 or tan-prefixed names other than
  // tan.
  return py::unsupported("mpmath." + std::string(name) + " at extended precision");
}

// The multi-precision answer, or nothing when the call belongs to the binary64 path.
std::optional<PyResult> try_multi_precision(std::string_view name, std::span<const PyValue> args) {
  // Any other argument count, a working precision of at most 53 bits, or an unadmitted name falls
  // to the binary64 path.
  if (args.size() != 1 || py::py_context().mp_prec <= 53 || !admitted(name)) return std::nullopt;
  std::optional<MpfNum> x = value_to_mpf(args[0]);
  // Values value_to_mpf cannot convert, such as strings and complex numbers, also take the
  // binary64 path.
  if (!x) return std::nullopt;
  const py::Result<uint64_t> p = mp_working_prec();
  // From here, errors are returned as the call's result rather than falling back to binary64.
  if (!p) return PyResult(std::unexpected(p.error()));
  py::Result<MpfNum> r = mp_elementary(name, *x, *p);
  if (!r) return PyResult(std::unexpected(r.error()));
  return PyResult(value_from_mpf(std::move(*r)));
}

// ---- binary64 path ------------------------------------------------------------------------

PyResult math_on_float(std::string_view name, const PyValue& x) {
  // Any real argument is converted to a double before the math module sees it.
  const double v = OV_TRY(py::value_to_float(x));
  return pymath::math_call(name, float_value(v));
}

// "ln" is answered as "log". Negative reals go to cmath for a complex result. A zero of either
// sign gives -inf for log, since -0.0 < 0 is false.
PyResult log_or_sqrt(std::string_view name, const PyValue& x) {
  const bool is_log = name != "sqrt";
  const std::string_view fn = is_log ? "log" : "sqrt";
  if (x.is(py::Tag::Complex)) return pymath::cmath_call(fn, x);
  const double v = OV_TRY(py::value_to_float(x));
  if (v < 0) return pymath::cmath_call(fn, float_value(v));
  if (is_log && v == 0) return float_value(-HUGE_VAL);
  return pymath::math_call(fn, float_value(v));
}

// copysign(1, v), NaN for NaN; a failed Gamma counts as positive.
double gamma_sign(double v) {
  const pymath::GammaResult g = pymath::math_gamma(v);
  if (!g) return 1.0;
  if (std::isnan(*g)) return std::nan("");
  return std::copysign(1.0, *g);
}

// The first argument is converted before the count check, so its conversion error is reported
// ahead of a missing second argument. The sign is the product of the Gamma signs of v, w and v +
// w; the magnitude is f64_exp of beta_lgamma(v) + beta_lgamma(w) − beta_lgamma(v + w).
PyResult beta(std::string_view name, std::span<const PyValue> args) {
  const double v = OV_TRY(py::value_to_float(args[0]));
  if (args.size() < 2) return missing_argument(name);
  const double w = OV_TRY(py::value_to_float(args[1]));
  const double vw = v + w;
  const double sign = gamma_sign(v) * gamma_sign(w) * gamma_sign(vw);
  const double la = OV_TRY(beta_lgamma(v));
  const double lb = OV_TRY(beta_lgamma(w));
  const double lab = OV_TRY(beta_lgamma(vw));
  return float_value(sign * f64::f64_exp(la + lb - lab));
}

// The order v must be an integer of magnitude at most BESSEL_ORDER_MAX; NaN fails the negated
// comparison. ::jn then gives the Bessel function of the first kind at u.
PyResult besselj(std::string_view name, std::span<const PyValue> args) {
  const double v = OV_TRY(py::value_to_float(args[0]));
  if (args.size() < 2) return missing_argument(name);
  const double u = OV_TRY(py::value_to_float(args[1]));
  if (!(std::trunc(v) == v) || !(std::fabs(v) <= BESSEL_ORDER_MAX)) return unknown_name(MSG_BESSEL_ORDER);
  return float_value(::jn(static_cast<int>(v), u));
}

// The degree is checked before the argument count. The point is passed as the exact rational value
// of its double, and any name other than chebyt selects Legendre.
PyResult orthopoly(std::string_view name, std::span<const PyValue> args) {
  const double v = OV_TRY(py::value_to_float(args[0]));
  if (!(std::trunc(v) == v) || !(v >= 0) || !(v <= ORTHO_DEGREE_MAX)) return unknown_name(MSG_ORTHO_DEGREE);
  if (args.size() < 2) return missing_argument(name);
  const double u = OV_TRY(py::value_to_float(args[1]));
  const mpq_class q = OV_TRY(py::float_as_integer_ratio(u));
  const OrthoPoly which = name == "chebyt" ? OrthoPoly::ChebyshevT : OrthoPoly::Legendre;
  return float_value(orthopoly_eval(which, static_cast<uint64_t>(v), q));
}

// Horner's rule with coefficients from the highest degree first; an empty list gives 0. Example:
// [2, 3, 4] at u = 10 gives ((0·10 + 2)·10 + 3)·10 + 4 = 234.
PyResult polyval(std::string_view name, std::span<const PyValue> args) {
  if (args.size() < 2) return missing_argument(name);
  const double u = OV_TRY(py::value_to_float(args[1]));
  const std::vector<PyValue> items = OV_TRY(py::value_iter(args[0]));
  double acc = 0.0;
  for (const PyValue& item : items) {
    const double c = OV_TRY(py::value_to_float(item));
    acc = acc * u + c;
  }
  return float_value(acc);
}

PyResult polyroots(const PyValue& coefficients) {
  const std::vector<PyValue> items = OV_TRY(py::value_iter(coefficients));
  // The multi-precision solver is tried only above 53 bits. When it declines, the coefficients are
  // iterated a second time for the binary64 solver.
  if (py::py_context().mp_prec > 53 && polyroots_keywords_known({})) {
    py::HandOff<PyValue> r = polyroots_mpf(items);
    if (r.is_mine()) return std::move(r).take();
    const std::vector<PyValue> fresh = OV_TRY(py::value_iter(coefficients));
    return polyroots_f64(fresh);
  }
  return polyroots_f64(items);
}

// mp_fsum declines at 53 bits or less. math_fsum then iterates the original iterable again.
PyResult fsum(const PyValue& iterable) {
  const std::vector<PyValue> items = OV_TRY(py::value_iter(iterable));
  py::HandOff<PyValue> r = mp_fsum(items);
  if (r.is_mine()) return std::move(r).take();
  return py::math_fsum(iterable);
}

// sec is 1/cos, csc is 1/sin, cot is cos/sin. Only an exactly zero denominator is an error.
PyResult sec_csc_cot(std::string_view name, const PyValue& x) {
  const double v = OV_TRY(py::value_to_float(x));
  const double s = std::sin(v);
  const double c = std::cos(v);
  const double num = name == "cot" ? c : 1.0;
  const double den = name == "sec" ? c : s;
  if (den == 0) return py::zero_division();
  return float_value(num / den);
}

// args is non-empty here, since mpmath_call answers empty calls itself.
PyResult binary64_call(std::string_view name, std::span<const PyValue> args) {
  const PyValue& x = args[0];
  const bool complex_arg = x.is(py::Tag::Complex);

  // Strings at 53 bits or less are parsed as a float; other values are converted to a double.
  if (name == "mpf") {
    if (py::py_context().mp_prec > 53) return mp_mpf(x);
    if (x.is(py::Tag::Str)) return py::py_float(x);
    return float_value(OV_TRY(py::value_to_float(x)));
  }
  if (name == "mpc") return mp_mpc(args);
  if (name == "re") return py::value_real(x);
  if (name == "im") return py::value_imag(x);
  // Complex arguments of these names go to cmath, everything else to math on the double.
  for (std::string_view n : {"exp", "sin", "cos", "tan", "sinh", "cosh", "tanh", "atan", "expm1", "log1p", "log10"}) {
    if (name == n) return complex_arg ? pymath::cmath_call(name, x) : math_on_float(name, x);
  }
  if (name == "asin" || name == "acos") {
    if (complex_arg) return pymath::cmath_call(name, x);
    const double v = OV_TRY(py::value_to_float(x));
    // A real argument outside [-1, 1] is handed to cmath, which gives a complex result.
    if (std::fabs(v) > 1) return pymath::cmath_call(name, float_value(v));
    return pymath::math_call(name, float_value(v));
  }
  if (name == "log" || name == "ln" || name == "sqrt") return log_or_sqrt(name, x);
  if (name == "fabs") {
    if (complex_arg) return pymath::cmath_call(name, x);
    return float_value(std::fabs(OV_TRY(py::value_to_float(x))));
  }
  if (name == "ceil" || name == "floor") {
    if (complex_arg) return pymath::cmath_call(name, x);
    const double v = OV_TRY(py::value_to_float(x));
    return float_value(name == "ceil" ? std::ceil(v) : std::floor(v));
  }
  if (name == "erf") return float_value(std::erf(OV_TRY(py::value_to_float(x))));
  if (name == "erfc") return float_value(std::erfc(OV_TRY(py::value_to_float(x))));
  if (name == "sec" || name == "csc" || name == "cot") return sec_csc_cot(name, x);
  // factorial(v) is Gamma(v + 1); a failed Gamma becomes a ValueError carrying the name.
  if (name == "gamma" || name == "factorial") {
    const double v = OV_TRY(py::value_to_float(x));
    const pymath::GammaResult g = pymath::math_gamma(name == "gamma" ? v : v + 1);
    if (!g) return py::value_error(std::string(name));
    return float_value(*g);
  }
  if (name == "beta") return beta(name, args);
  // Only the base is converted to a double; the exponent is passed to py_pow as given.
  if (name == "power") {
    const double v = OV_TRY(py::value_to_float(x));
    if (args.size() < 2) return missing_argument(name);
    return py::py_pow(float_value(v), args[1]);
  }
  if (name == "atan2") {
    if (args.size() < 2) return missing_argument(name);
    return pymath::math_atan2(args[0], args[1]);
  }
  if (name == "zeta") return float_value(OV_TRY(mp_zeta(OV_TRY(py::value_to_float(x)))));
  if (name == "e1") return mp_e1(x);
  if (name == "gammainc") {
    const double a = OV_TRY(py::value_to_float(x));
    // A missing second argument is taken as z = 0.
    const double z = args.size() < 2 ? 0.0 : OV_TRY(py::value_to_float(args[1]));
    return float_value(OV_TRY(mp_gammainc(a, z)));
  }
  if (name == "besselj") return besselj(name, args);
  if (name == "chebyt" || name == "legendre") return orthopoly(name, args);
  if (name == "polyval") return polyval(name, args);
  if (name == "polyroots") return polyroots(x);
  if (name == "fsum") return fsum(x);
  if (name == "quad") {
    if (args.size() < 2) return missing_argument(name);
    return pymp::mp_quad(args[0], args[1]);
  }
  if (name == "diff") return pysym::mp_diff(args);
  if (name == "findroot") {
    if (args.size() < 2) return missing_argument(name);
    return pysym::mp_findroot(args[0], args[1]);
  }
  // The point must convert to a float. The call then fails with the order message in every case.
  if (name == "taylor") {
    if (args.size() < 2) return py::type_error(std::string(MSG_TAYLOR_POINT));
    (void)OV_TRY(py::value_to_float(args[1]));
    return py::type_error(std::string(MSG_TAYLOR_ORDER));
  }
  if (name == "linspace") {
    // mpmath's linspace builds a list, which no procedure needs: it is refused after the checks
    // of its arguments.
    (void)OV_TRY(py::value_to_float(args[0]));
    if (args.size() >= 2) (void)OV_TRY(py::value_to_float(args[1]));
    return missing_argument(name);
  }
  return unknown_name(name);
}

// Names the module answers, for the call without arguments.
bool known_name(std::string_view name) {
  for (std::string_view n :
       {"mpf",       "mpc",   "re",    "im",    "exp",      "sin",      "cos",     "tan",    "sinh",     "cosh",
        "tanh",      "atan",  "expm1", "log1p", "log10",    "asin",     "acos",    "log",    "ln",       "sqrt",
        "fabs",      "ceil",  "floor", "erf",   "erfc",     "sec",      "csc",     "cot",    "gamma",    "factorial",
        "beta",      "power", "atan2", "zeta",  "e1",       "gammainc", "besselj", "chebyt", "legendre", "polyval",
        "polyroots", "fsum",  "quad",  "diff",  "findroot", "taylor",   "linspace"}) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace

// Called without arguments, a known name gives a missing-argument TypeError and an unknown one the
// unsupported refusal. Otherwise the multi-precision path is tried before binary64.
PyResult mpmath_call(std::string_view name, std::span<const PyValue> args) {
  if (args.empty()) return known_name(name) ? missing_argument(name) : unknown_name(name);
  if (std::optional<PyResult> r = try_multi_precision(name, args)) return std::move(*r);
  return binary64_call(name, args);
}

// Any count other than two uses only the first argument. With two, the result is a + b·i: re = Re
// a − Im b and im = Re b + Im a. Example: mpc(1+2j, 3+4j) gives re = 1 − 4 = −3 and im = 3 + 2 =
// 5.
PyResult mp_mpc(std::span<const PyValue> args) {
  const auto bad = [] { return py::unsupported_operand("complex"); };
  if (args.empty()) return bad();
  const std::optional<std::pair<double, double>> a = py::value_to_complex(args[0]);
  if (!a) return bad();
  if (args.size() != 2) return PyValue::from_complex(a->first, a->second);
  const std::optional<std::pair<double, double>> b = py::value_to_complex(args[1]);
  if (!b) return bad();
  // Only complex parts are added in, so a real -0.0 keeps its sign.
  double re = a->first;
  double im = b->first;
  if (args[1].is(py::Tag::Complex)) re -= b->second;
  if (args[0].is(py::Tag::Complex)) im += a->second;
  return PyValue::from_complex(re, im);
}

// Each term is added with rounding to nearest at p + 64 bits, then the total is rounded to p. An
// empty list gives +0, and any non-number ends the sum with a TypeError.
py::HandOff<PyValue> mp_fsum(std::span<const PyValue> items) {
  if (py::py_context().mp_prec <= 53) return py::NOT_MINE;
  const uint64_t p = OV_TRY(mp_working_prec());
  MpfNum acc(p + 64);
  mpfr_set_zero(acc.get(), 1);
  for (const PyValue& item : items) {
    const std::optional<MpfNum> x = value_to_mpf(item);
    if (!x) return py::type_error(std::string(MSG_FSUM_NON_NUMBER));
    mpfr_add(acc.get(), acc.get(), x->get(), MPFR_RNDN);
  }
  mpfr_prec_round(acc.get(), static_cast<mpfr_prec_t>(p), MPFR_RNDN);
  return value_from_mpf(std::move(acc));
}

}  // namespace ov::pympf
