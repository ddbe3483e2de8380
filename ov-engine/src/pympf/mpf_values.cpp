// The working-precision rules and the conversions between runtime values, decimal text and Mpf
// numbers: mp_set_workprec, value_to_mpf, mpf_from_text, value_from_mpf, mpmath's mpf().
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "ov/num/number_text.h"
#include "ov/py/convert.h"
#include "ov/py/slots.h"
#include "ov/py/text.h"
#include "ov/pympf/mpf.h"

namespace ov::pympf {
namespace {

constexpr std::string_view MSG_MPF_FROM_KIND = "cannot create mpf from this value";
constexpr std::string_view MSG_MPF_FROM_TEXT = "cannot create mpf from ";

// log2(10), the digits-to-bits factor of mpmath's dps.
constexpr double BITS_PER_DIGIT = 3.3219280948873626;

// sat(v): truncated toward zero into an unsigned count; negative and NaN give 0.
uint64_t sat(double v) {
  const double t = std::trunc(v);
  if (!(t > 0)) return 0;
  if (t >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(t);
}

uint64_t sat_add(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

bool prec_in_range(uint64_t bits) { return bits >= MP_PREC_MIN && bits <= MP_PREC_MAX; }

// NaN for a precision the library cannot take, flagged as the library flags invalid arguments.
MpfNum refused_precision() {
  MpfNum nan(64);
  mpfr_set_nanflag();
  return nan;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// The text with Unicode White_Space removed from both ends (ill-formed UTF-8 is kept).
std::string_view trim_white_space(std::string_view s) {
  if (s.size() > static_cast<size_t>(INT32_MAX)) return s;  // beyond ICU's index type
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t n = static_cast<int32_t>(s.size());
  int32_t begin = 0;
  while (begin < n) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(p, next, n, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = n;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(p, begin, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

}  // namespace

py::PyValue new_mpf_value(MpfNum n) { return py::PyValue::from_box(py::Tag::Mpf, new MpfBox(std::move(n))); }

py::Result<uint64_t> mp_working_prec() {
  const uint64_t p = py::py_context().mp_prec;
  if (p > MP_PREC_MAX) {
    return py::unsupported("a working precision beyond " + std::to_string(MP_PREC_MAX) + " bits");
  }
  return p;
}

uint64_t workdps_bits(double digits) {
  const double b = std::round((std::trunc(digits) + 1.0) * BITS_PER_DIGIT);
  const uint64_t bits = sat(b);
  return bits == 0 ? 1 : bits;
}

py::Result<uint64_t> mp_set_workprec(std::string_view name, const py::PyValue& n) {
  const double x = OV_TRY(py::value_to_float(n));
  uint64_t& prec = py::py_context().mp_prec;
  const uint64_t old = prec;
  uint64_t next = 0;
  if (name == "workdps") {
    next = workdps_bits(x);
  } else if (name == "workprec") {
    next = sat(x);
  } else if (name == "extradps") {
    const uint64_t total = sat_add(old, workdps_bits(x));
    next = total > 3 ? total - 3 : 0;
  } else {
    next = sat_add(old, sat(x));
  }
  prec = next == 0 ? 1 : next;
  return old;
}

MpfNum mpf_from_text(std::string_view text, uint64_t bits) {
  if (!prec_in_range(bits)) return refused_precision();
  MpfNum out(bits);  // NaN until read
  const size_t n = text.size();
  size_t i = 0;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (n - i >= 3 && ascii_lower(text[i]) == 'i' && ascii_lower(text[i + 1]) == 'n' && ascii_lower(text[i + 2]) == 'f') {
    mpfr_set_inf(out.get(), negative ? -1 : 1);
    return out;
  }
  if (i < n && ascii_lower(text[i]) == 'n') return out;

  const size_t int_begin = i;
  while (i < n && is_digit(text[i])) ++i;
  const std::string_view int_digits = text.substr(int_begin, i - int_begin);
  std::string_view frac_digits;
  if (i < n && text[i] == '.') {
    const size_t frac_begin = ++i;
    while (i < n && is_digit(text[i])) ++i;
    frac_digits = text.substr(frac_begin, i - frac_begin);
  }
  if (int_digits.empty() && frac_digits.empty()) return out;

  // The exponent saturates far outside the 32-bit range; its later digits cannot matter.
  constexpr int64_t EXP_CAP = int64_t{1} << 40;
  int64_t exponent = 0;
  if (i < n && ascii_lower(text[i]) == 'e') {
    ++i;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      ++i;
    }
    for (; i < n && is_digit(text[i]); ++i) {
      if (exponent < EXP_CAP) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }

  // The decimal exponent of the number written as 0.ddd… × 10^e.
  const int64_t point_exponent = exponent + static_cast<int64_t>(int_digits.size());
  if (point_exponent < INT32_MIN) {
    mpfr_set_zero(out.get(), 1);
    return out;
  }
  if (point_exponent > INT32_MAX) {
    mpfr_set_inf(out.get(), negative ? -1 : 1);
    return out;
  }

  // A clean literal for the library's correctly rounded reading.
  std::string literal;
  literal.reserve(int_digits.size() + frac_digits.size() + 24);
  if (negative) literal.push_back('-');
  if (int_digits.empty()) {
    literal.push_back('0');
  } else {
    literal.append(int_digits);
  }
  if (!frac_digits.empty()) {
    literal.push_back('.');
    literal.append(frac_digits);
  }
  literal.push_back('e');
  num::append_decimal(literal, exponent);
  char* stop = nullptr;
  mpfr_strtofr(out.get(), literal.c_str(), &stop, 10, MPFR_RNDN);
  if (stop == nullptr || *stop != '\0') py::internal_failure("decimal literal not read whole");
  return out;
}

std::optional<MpfNum> value_to_mpf(const py::PyValue& x) {
  const uint64_t p = std::max<uint64_t>(64, py::py_context().mp_prec);
  switch (x.tag()) {
    case py::Tag::Mpf: return mpf_of(x);
    case py::Tag::Bool:
    case py::Tag::Int:
    case py::Tag::BigInt:
    case py::Tag::Float:
    case py::Tag::Fraction: break;
    default: return std::nullopt;
  }
  if (!prec_in_range(p)) return refused_precision();
  MpfNum out(p);
  switch (x.tag()) {
    case py::Tag::Bool: mpfr_set_ui(out.get(), x.as_bool() ? 1 : 0, MPFR_RNDN); break;
    case py::Tag::Int: mpfr_set_si(out.get(), x.as_int(), MPFR_RNDN); break;
    // Reading the decimal digits at p bits is a correct rounding of the integer, which is what
    // the library's integer conversion computes directly.
    case py::Tag::BigInt: mpfr_set_z(out.get(), x.big_int().get_mpz_t(), MPFR_RNDN); break;
    case py::Tag::Float: mpfr_set_d(out.get(), x.as_float(), MPFR_RNDN); break;
    case py::Tag::Fraction: {
      // Numerator and denominator are each rounded to p bits before the division, as mpmath
      // does, so the quotient is not always the correct rounding of the exact fraction.
      MpfNum den(p);
      mpfr_set_z(out.get(), x.fraction().get_num_mpz_t(), MPFR_RNDN);
      mpfr_set_z(den.get(), x.fraction().get_den_mpz_t(), MPFR_RNDN);
      mpfr_div(out.get(), out.get(), den.get(), MPFR_RNDN);
      break;
    }
    default: break;
  }
  return out;
}

py::PyValue value_from_mpf(MpfNum x) {
  const uint64_t p = py::py_context().mp_prec;
  if (p <= 53) return py::PyValue::from_float(mpf_to_f64(x));
  return new_mpf_value(mpf_round(std::move(x), p));
}

py::PyResult mp_mpf(const py::PyValue& x) {
  if (py::py_context().mp_prec <= 53) {
    const double d = OV_TRY(py::value_to_float(x));
    return py::PyValue::from_float(d);
  }
  const uint64_t p = OV_TRY(mp_working_prec());
  if (x.is(py::Tag::Str)) {
    MpfNum n = mpf_from_text(trim_white_space(x.str()), p);
    if (n.is_nan()) return py::value_error(std::string(MSG_MPF_FROM_TEXT) + py::value_repr(x));
    return value_from_mpf(std::move(n));
  }
  std::optional<MpfNum> n = value_to_mpf(x);
  if (!n) return py::type_error(std::string(MSG_MPF_FROM_KIND));
  return value_from_mpf(std::move(*n));
}

// ---- type slots --------------------------------------------------------------------------
// Registered here, beside new_mpf_value, so every program that can make an mpf has them.
namespace {

py::Ordering mpf_compare(const py::PyValue& a, const py::PyValue& b) {
  std::optional<MpfNum> x = value_to_mpf(a);
  if (!x) return py::Ordering::Unordered;
  std::optional<MpfNum> y = value_to_mpf(b);
  if (!y) return py::Ordering::Unordered;
  if (mpfr_nan_p(x->get()) || mpfr_nan_p(y->get())) return py::Ordering::Unordered;
  const int c = mpfr_cmp(x->get(), y->get());
  return c < 0 ? py::Ordering::Less : (c > 0 ? py::Ordering::Greater : py::Ordering::Equal);
}

py::PyResult mpf_neg(const py::PyValue& x) {
  const MpfNum& n = mpf_of(x);
  MpfNum r(n.precision());
  mpfr_neg(r.get(), n.get(), MPFR_RNDN);  // exact at the operand's own precision
  return value_from_mpf(std::move(r));
}

py::PyResult mpf_abs(const py::PyValue& x) {
  MpfNum n = mpf_of(x);
  mpfr_abs(n.get(), n.get(), MPFR_RNDN);  // exact at the number's own precision
  return value_from_mpf(std::move(n));
}

const bool MPF_SLOTS = py::register_type_slots(
    py::Tag::Mpf,
    py::TypeSlots{
        .binop = mpf_binop,
        .neg = mpf_neg,
        .abs = mpf_abs,
        .to_float = [](const py::PyValue& v) -> py::Result<double> { return mpf_to_f64(mpf_of(v)); },
        .truth = [](const py::PyValue& v) { return !mpfr_zero_p(mpf_of(v).get()); },
        .repr = [](const py::PyValue& v) { return "mpf('" + num::float_repr(mpf_to_f64(mpf_of(v))) + "')"; },
        .eq = [](const py::PyValue& a, const py::PyValue& b) { return mpf_compare(a, b) == py::Ordering::Equal; },
        .compare = mpf_compare,
    });

}  // namespace

}  // namespace ov::pympf
