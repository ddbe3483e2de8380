// Number text shared by the whole program: the shortest float text, significant-digit formatting,
// big-integer decimals under the 4300-digit limit, float() of a text, and Unicode trimming.
#include "ov/num/number_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace ov::num {
namespace {

// Decimal digits d1 d2 ... dk of a positive finite number and its exponent E, so that the
// number is d1.d2...dk × 10^E. The digits lie in the buffer the caller gave the conversion.
struct Digits {
  std::string_view digits;
  int exponent = 0;
};

// Reads the text of std::to_chars in scientific form ("d.ddde+XX") in place: the first digit
// moves onto the point, so that the digits are one run of the buffer and need no copy.
Digits split_scientific(char* first, char* last) {
  Digits d;
  char* e = first;
  while (e != last && *e != 'e') ++e;
  if (e - first >= 2 && first[1] == '.') {
    first[1] = first[0];
    d.digits = std::string_view(first + 1, static_cast<size_t>(e - first - 1));
  } else {
    d.digits = std::string_view(first, static_cast<size_t>(e - first));
  }
  if (e != last) {
    const char* p = e + 1;
    if (p != last && *p == '+') ++p;
    std::from_chars(p, last, d.exponent);
  }
  return d;
}

// The shortest digits that read back to x (x positive and finite); among several of that
// length, the one nearest to x's exact value, as std::to_chars guarantees. `buf` holds them.
Digits shortest_digits(double x, char (&buf)[64]) {
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  return split_scientific(buf, r.ptr);
}

void append_exponent(std::string& out, int e) {
  out.push_back('e');
  out.push_back(e < 0 ? '-' : '+');
  unsigned mag = e < 0 ? static_cast<unsigned>(-e) : static_cast<unsigned>(e);
  if (mag < 10) out.push_back('0');
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, mag);
  out.append(buf, r.ptr);
}

// The named values that both float_repr and format_number write in words.
const char* non_finite_text(double x) {
  if (std::isnan(x)) return "nan";
  return x > 0 ? "inf" : "-inf";
}

size_t last_non_zero_end(std::string_view s, size_t from) {
  size_t end = s.size();
  while (end > from && s[end - 1] == '0') --end;
  return end;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal order of magnitude of a literal that std::from_chars found out of range: positive
// means it overflowed, otherwise it underflowed. `text` is digits, an optional point and an
// optional exponent, already checked to be well formed.
bool literal_overflows(std::string_view text) {
  size_t e_pos = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e_pos);
  int64_t exponent = 0;
  if (e_pos != std::string_view::npos) {
    std::string_view exp_text = text.substr(e_pos + 1);
    bool negative = false;
    if (!exp_text.empty() && (exp_text[0] == '+' || exp_text[0] == '-')) {
      negative = exp_text[0] == '-';
      exp_text.remove_prefix(1);
    }
    // Saturate: anything beyond a billion decides the direction on its own.
    for (char c : exp_text) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 1'000'000'000) break;
    }
    if (negative) exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  std::string_view int_digits = mantissa.substr(0, point);
  std::string_view frac_digits = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  size_t first_int = int_digits.find_first_not_of('0');
  int64_t order;
  if (first_int != std::string_view::npos) {
    order = static_cast<int64_t>(int_digits.size() - first_int);
  } else {
    size_t first_frac = frac_digits.find_first_not_of('0');
    order = first_frac == std::string_view::npos ? INT64_MIN / 2 : -static_cast<int64_t>(first_frac);
  }
  return order + exponent > 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t start = text.size();
  size_t end = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // ICU's decoder takes 32-bit offsets, so it is given one character's window at a time.
    const int32_t window = static_cast<int32_t>(std::min<size_t>(4, text.size() - pos));
    int32_t used = 0;
    UChar32 c;
    U8_NEXT(bytes + pos, used, window, c);
    if (c < 0 || !u_isUWhiteSpace(c)) {
      if (start == text.size()) start = pos;
      end = pos + static_cast<size_t>(used);
    }
    pos += static_cast<size_t>(used);
  }
  if (start >= end) return text.substr(0, 0);
  return text.substr(start, end - start);
}

void append_float_repr(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += non_finite_text(x);
    return;
  }
  if (x == 0) {
    out += std::signbit(x) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  const Digits d = shortest_digits(std::fabs(x), buf);
  const std::string_view ds = d.digits;
  const int k = static_cast<int>(ds.size());
  const int e = d.exponent;
  if (x < 0) out.push_back('-');
  if (e < -4 || e > 15) {
    out.push_back(ds[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(ds, 1);
    }
    append_exponent(out, e);
  } else if (e < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-e - 1), '0');
    out += ds;
  } else if (e + 1 < k) {
    out.append(ds, 0, static_cast<size_t>(e + 1));
    out.push_back('.');
    out.append(ds, static_cast<size_t>(e + 1));
  } else {
    out += ds;
    out.append(static_cast<size_t>(e + 1 - k), '0');
    out += ".0";
  }
}

std::string float_repr(double x) {
  std::string out;
  out.reserve(24);
  append_float_repr(out, x);
  return out;
}

std::string complex_part_text(double x) {
  std::string t = float_repr(x);
  if (std::isfinite(x) && t.ends_with(".0")) t.resize(t.size() - 2);
  return t;
}

py::Result<std::string> big_int_to_decimal(const mpz_class& n) {
  // 14284 bits hold at most 4300 digits and 14289 bits at least 4302, so only the few bit
  // lengths between need the digits counted.
  constexpr size_t ALWAYS_FITS_BITS = 14284;
  constexpr size_t NEVER_FITS_BITS = 14289;
  const size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
  auto limit_error = [] {
    return py::value_error("Exceeds the limit (" + std::to_string(INT_MAX_STR_DIGITS) +
                           " digits) for integer string conversion; use sys.set_int_max_str_digits() "
                           "to increase the limit");
  };
  if (bits >= NEVER_FITS_BITS) return limit_error();
  std::string text = n.get_str(10);
  if (bits > ALWAYS_FITS_BITS) {
    size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
    if (digits > INT_MAX_STR_DIGITS) return limit_error();
  }
  return text;
}

std::string format_number(double x, int significant_digits) {
  constexpr int MAX_SIGNIFICANT_DIGITS = 65536;
  if (significant_digits > MAX_SIGNIFICANT_DIGITS)
    py::internal_failure("format_number: more than 65536 significant digits");
  const int n = significant_digits < 1 ? 1 : significant_digits;
  if (!std::isfinite(x)) return non_finite_text(x);
  if (x == 0) return std::signbit(x) ? "-0" : "0";

  // to_chars rounds the exact binary value to nearest, ties to even, and carries into the
  // exponent (9.9999999 at three digits gives 1.00e+01).
  // A few digits, as figures and messages ask for, convert on the stack.
  char small[96];
  std::string large;
  char* first = small;
  size_t room = sizeof small;
  if (static_cast<size_t>(n) + 32 > room) {
    large.assign(static_cast<size_t>(n) + 32, '\0');
    first = large.data();
    room = large.size();
  }
  auto r = std::to_chars(first, first + room, std::fabs(x), std::chars_format::scientific, n - 1);
  const Digits d = split_scientific(first, r.ptr);
  const std::string_view ds = d.digits;
  const int e = d.exponent;

  std::string out;
  if (std::signbit(x)) out.push_back('-');
  if (e < -4 || e >= n) {
    out.push_back(ds[0]);
    size_t end = last_non_zero_end(ds, 1);
    if (end > 1) {
      out.push_back('.');
      out.append(ds, 1, end - 1);
    }
    append_exponent(out, e);
  } else if (e < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-e - 1), '0');
    out.append(ds, 0, last_non_zero_end(ds, 0));
  } else {
    const size_t whole = static_cast<size_t>(e + 1);
    out.append(ds, 0, whole);
    size_t end = last_non_zero_end(ds, whole);
    if (end > whole) {
      out.push_back('.');
      out.append(ds, whole, end - whole);
    }
  }
  return out;
}

std::optional<double> parse_float_text(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.empty()) return std::nullopt;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }

  auto lower_equals = [](std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (lower_equals(t, "inf") || lower_equals(t, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (lower_equals(t, "nan")) return std::numeric_limits<double>::quiet_NaN();

  std::string literal;
  literal.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '_') {
      if (i == 0 || i + 1 == t.size() || !is_ascii_digit(t[i - 1]) || !is_ascii_digit(t[i + 1])) return std::nullopt;
      continue;
    }
    literal.push_back(c);
  }

  bool any_digit = false;
  for (char c : literal) {
    if (is_ascii_digit(c)) {
      any_digit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
      return std::nullopt;
    }
  }
  if (!any_digit) return std::nullopt;
  const char first = literal[0];
  if (first == 'e' || first == 'E' || first == '+' || first == '-') return std::nullopt;

  double value = 0;
  const char* begin = literal.data();
  const char* end = begin + literal.size();
  auto r = std::from_chars(begin, end, value, std::chars_format::general);
  if (r.ptr != end) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    value = literal_overflows(literal) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc{}) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace ov::num
