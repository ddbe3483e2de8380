// The input validators every procedure runs before it computes, the refusal primitive _require,
// the confidence-level quantile, and the diagnostic texts of runtime errors.
#include <cmath>
#include <string>

#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/normal_quantile.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/py/text.h"
#include "ov/pymath/math_module.h"

namespace bms {

using ov::py::PyErrKind;
using ov::py::Tag;

namespace {

// Each refusal reads what followed by one of these suffixes, e.g. "the dose" + SUFFIX_POSITIVE;
// SUFFIX_WHOLE ends in a space because the bound's text is appended after it.
constexpr std::string_view SUFFIX_POSITIVE = " must be a positive number";
constexpr std::string_view SUFFIX_NONNEGATIVE = " must be zero or positive";
constexpr std::string_view SUFFIX_FINITE = " must be a finite number";
constexpr std::string_view SUFFIX_FRACTION = " must be a fraction between 0 and 1";
constexpr std::string_view SUFFIX_WHOLE = " must be a whole number of at least ";
constexpr std::string_view LEVEL_WHAT = "the confidence level";
constexpr std::string_view MSG_LEVEL_RANGE = "the confidence level must be a fraction such as 0.95 (or 95%)";

PyValue none() { return PyValue::none(); }

// Joins the two parts into one ValueError message; the buffer is reserved to the exact joined
// length.
std::unexpected<PyErr> refuse(std::string_view what, std::string_view suffix) {
  std::string text;
  text.reserve(what.size() + suffix.size());
  text += what;
  text += suffix;
  return ov::py::value_error(std::move(text));
}

// math.isfinite without the name lookup for the kinds it cannot fail on.
ov::py::Result<bool> is_finite(const PyValue& v) {
  // Floats are tested directly and ints and bools are always finite; any other kind goes through
  // math.isfinite, whose failure is passed up and whose result is read by its truth.
  if (v.is(Tag::Float)) return std::isfinite(v.as_float());
  if (v.is(Tag::Int) || v.is(Tag::Bool)) return true;
  PyResult r = ov::pymath::math_isfinite(v);
  if (!r) return std::unexpected(std::move(r).error());
  return ov::py::value_is_true(*r);
}

// Bool is counted as a number kind here, so each caller that refuses bools tests Tag::Bool
// separately.
bool is_number_kind(const PyValue& v) {
  return v.is(Tag::Int) || v.is(Tag::BigInt) || v.is(Tag::Float) || v.is(Tag::Bool);
}

enum class Bound : uint8_t { None, Positive, Nonnegative };

// The test of one value of a list validator, evaluated left to right with short circuits.
ov::py::Result<bool> list_test(const PyValue& v, Bound bound) {
  // The order is kind, then finiteness, then the bound, so NaN and infinities fail before any
  // comparison; with Nonnegative, -0.0 passes (0 <= -0.0), but with Positive it fails (0 < -0.0 is
  // false).
  if (!is_number_kind(v) || v.is(Tag::Bool)) return false;
  bool finite = OV_TRY(is_finite(v));
  if (!finite) return false;
  if (bound == Bound::None) return true;
  // Built once on first use and shared by every later call.
  static const PyValue ZERO = PyValue::from_int(0);
  PyResult c = bound == Bound::Positive ? ov::py::py_lt(ZERO, v) : ov::py::py_le(ZERO, v);
  if (!c) return std::unexpected(std::move(c).error());
  return c->as_bool();
}

PyResult list_validator(std::string_view what, std::span<const PyValue> values, Bound bound, std::string_view suffix) {
  // Stops at the first failing value; a runtime failure inside the test is returned as that
  // failure, not as the refusal, and an empty span gives None.
  for (const PyValue& v : values) {
    bool ok = OV_TRY(list_test(v, bound));
    if (!ok) return refuse(what, suffix);
  }
  return none();
}

// A code point that diagnostics escape: the C0 and C1 controls, DEL, and the invisible format
// characters.
bool escaped_code_point(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  if (c == 0xad || c == 0x34f || c == 0x61c || c == 0x180e || c == 0xfeff) return true;
  if ((c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f)) return true;
  if ((c >= 0xfff0 && c <= 0xfffb) || (c >= 0xe0000 && c <= 0xe0fff)) return true;
  return false;
}

}  // namespace

// Quotes text for diagnostics by decoding UTF-8 one code point at a time; an ill-formed sequence
// costs one byte, and the scan resumes at the next byte.
std::string debug_quoted(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    char32_t c = b0;
    size_t len = 1;
    if (b0 >= 0x80) {
      // A byte from 0x80 to 0xbf cannot start a sequence and gets length 0. For example, 0xc3 0xa9
      // gives len 2 and c = 0xc3 & 0x1f = 3, then (3 << 6) | 0x29 = 0xe9.
      len = b0 >= 0xf0 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc0 ? 2 : 0;
      bool ok = len != 0 && i + len <= text.size();
      if (ok) {
        c = b0 & (0x7f >> len);
        for (size_t k = 1; k < len; ++k) {
          const auto bk = static_cast<unsigned char>(text[i + k]);
          if ((bk & 0xc0) != 0x80) ok = false;
          c = (c << 6) | (bk & 0x3f);
        }
      }
      if (!ok) {  // an ill-formed byte stands for the replacement character
        out += "\\u{fffd}";
        ++i;
        continue;
      }
    }
    // Quote, backslash, tab, CR and LF get short escapes before escaped_code_point is asked, so
    // they never reach the hex form.
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (escaped_code_point(c)) {
          std::string hex;
          for (char32_t v = c; v != 0 || hex.empty(); v >>= 4) hex.insert(hex.begin(), HEX[v & 15]);
          out += "\\u{" + hex + "}";
        } else {
          // Unescaped code points keep their original bytes.
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

std::string err_debug_text(const PyErr& e) {
  // Indexed by the numeric value of e.kind, so this order must match the enumerators of PyErrKind.
  static constexpr std::string_view NAMES[] = {"Value", "ZeroDivision", "Overflow",    "Type",
                                               "Key",   "Index",        "Unsupported", "Other"};
  std::string out(NAMES[static_cast<size_t>(e.kind)]);
  if (e.has_message()) {
    out.push_back('(');
    out += debug_quoted(e.message);
    out.push_back(')');
  }
  return out;
}

// The condition is judged by its truth, and the message is turned into text with str(); a true
// condition gives None.
PyResult _require(const PyValue& cond, const PyValue& message) {
  if (ov::py::value_is_true(cond)) return none();
  return ov::py::value_error(ov::py::value_str(message));
}

PyResult _require(bool cond, std::string_view message) {
  if (cond) return none();
  return ov::py::value_error(std::string(message));
}

PyResult _positive(std::string_view what, std::span<const PyValue> values) {
  return list_validator(what, values, Bound::Positive, SUFFIX_POSITIVE);
}
PyResult _positive(std::string_view what, std::initializer_list<PyValue> values) {
  return _positive(what, std::span<const PyValue>(values.begin(), values.size()));
}
PyResult _nonnegative(std::string_view what, std::span<const PyValue> values) {
  return list_validator(what, values, Bound::Nonnegative, SUFFIX_NONNEGATIVE);
}
PyResult _nonnegative(std::string_view what, std::initializer_list<PyValue> values) {
  return _nonnegative(what, std::span<const PyValue>(values.begin(), values.size()));
}
PyResult _finite(std::string_view what, std::span<const PyValue> values) {
  return list_validator(what, values, Bound::None, SUFFIX_FINITE);
}
PyResult _finite(std::string_view what, std::initializer_list<PyValue> values) {
  return _finite(what, std::span<const PyValue>(values.begin(), values.size()));
}

// _finite runs first, so a bool, a non-number, NaN or an infinity is refused with the finite
// wording; the upper bound is only compared once the lower one holds, e.g. x = 0 with exclude_zero
// fails at 0 < 0.
PyResult _fraction(std::string_view what, const PyValue& x, bool exclude_zero, bool exclude_one) {
  OV_TRY(_finite(what, {x}));
  const PyValue zero = PyValue::from_int(0);
  const PyValue one = PyValue::from_int(1);
  PyValue low = OV_TRY(exclude_zero ? ov::py::py_lt(zero, x) : ov::py::py_le(zero, x));
  bool ok = low.as_bool();
  if (ok) {
    PyValue high = OV_TRY(exclude_one ? ov::py::py_lt(x, one) : ov::py::py_le(x, one));
    ok = high.as_bool();
  }
  if (!ok) return refuse(what, SUFFIX_FRACTION);
  return none();
}

PyResult _whole_at_least(std::string_view what, const PyValue& x, const PyValue& n) {
  // Bools pass the kind test but are excluded at once, and floats such as 2.0 are refused; the
  // message ends with str(n), e.g. "... at least 1".
  bool ok = (x.is(Tag::Int) || x.is(Tag::BigInt) || x.is(Tag::Bool)) && !x.is(Tag::Bool);
  if (ok) {
    PyValue le = OV_TRY(ov::py::py_le(n, x));
    ok = le.as_bool();
  }
  if (!ok) return ov::py::value_error(std::string(what) + std::string(SUFFIX_WHOLE) + ov::py::value_str(n));
  return none();
}

PyResult _whole_at_least(std::string_view what, const PyValue& x, int64_t n) {
  return _whole_at_least(what, x, PyValue::from_int(n));
}

// Gives false rather than a refusal for bools, non-numbers and non-finite numbers.
ov::py::Result<bool> _real_number(const PyValue& x) {
  if (!is_number_kind(x) || x.is(Tag::Bool)) return false;
  return is_finite(x);
}

// The level must satisfy 0.5 <= level < 1; p = 0.5 + level / 2.0, so 0.95 gives p = 0.975 and a
// quantile near 1.96.
PyResult _z_level(const PyValue& level) {
  OV_TRY(_finite(LEVEL_WHAT, {level}));
  PyValue low = OV_TRY(ov::py::py_le(PyValue::from_float(0.5), level));
  bool ok = low.as_bool();
  if (ok) {
    PyValue high = OV_TRY(ov::py::py_lt(level, PyValue::from_int(1)));
    ok = high.as_bool();
  }
  OV_TRY(_require(ok, MSG_LEVEL_RANGE));
  PyValue half = OV_TRY(ov::py::py_truediv(level, PyValue::from_float(2.0)));
  PyValue p = OV_TRY(ov::py::py_add(PyValue::from_float(0.5), half));
  return ov::py::normal_inv_cdf(p);
}

PyResult py_pow_shift(const PyValue& a, const PyValue& b) {
  // The step is counted before the power runs, so it is charged even when py_pow fails.
  OV_TRY_VOID(ov::py::work_step());
  return ov::py::py_pow(a, b);
}

// Charges count work steps and then returns count as an int; for example, 3 charges three steps
// and gives 3, and a budget failure returns the error instead.
PyResult sum_of_ones(size_t count) {
  OV_TRY_VOID(ov::py::work_steps(count));
  return PyValue::from_int(static_cast<int64_t>(count));
}

}  // namespace bms
