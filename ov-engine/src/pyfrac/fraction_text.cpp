// Reading exact rationals from ratio and decimal text; every step is integer arithmetic, so
// "0.1" is exactly 1/10.
#include "ov/pyfrac/fraction_text.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include "ov/num/number_text.h"
#include "ov/py/text.h"

namespace ov::pyfrac {
namespace {

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The integer of a run of ASCII digits (possibly empty, giving 0).
mpz_class digits_value(std::string_view digits) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  return mpz_class(std::string(digits.substr(first)), 10);
}

mpz_class pow10(uint64_t n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
  return p;
}

// The signed exponent of an exponent text: an optional sign followed by at least one digit,
// digits only, within the signed 64-bit range.
std::optional<int64_t> read_exponent(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || !all_digits(digits)) return std::nullopt;
  // from_chars takes a "-" but not a "+"; both signs are settled above.
  std::string_view number = s[0] == '+' ? digits : s;
  int64_t e = 0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), e);
  if (r.ec != std::errc{} || r.ptr != number.data() + number.size()) return std::nullopt;
  return e;
}

}  // namespace

py::Result<mpq_class> fraction_from_text(std::string_view text) {
  auto invalid = [text] { return py::value_error("Invalid literal for Fraction: " + py::str_repr(text)); };

  std::string_view r = num::trim_white_space(text);
  bool negative = false;
  if (!r.empty() && (r[0] == '+' || r[0] == '-')) {
    negative = r[0] == '-';
    r.remove_prefix(1);
  }

  mpq_class q;
  if (size_t slash = r.find('/'); slash != std::string_view::npos) {
    std::string_view num_text = r.substr(0, slash);
    std::string_view den_text = r.substr(slash + 1);
    if (num_text.empty() || den_text.empty() || !all_digits(num_text) || !all_digits(den_text)) return invalid();
    mpz_class d = digits_value(den_text);
    if (d == 0) return py::zero_division();
    q = mpq_class(digits_value(num_text), d);
    q.canonicalize();
  } else {
    size_t e_pos = r.find_first_of("eE");
    std::string_view mantissa = r.substr(0, e_pos);
    size_t point = mantissa.find('.');
    std::string_view int_digits = mantissa.substr(0, point);
    std::string_view frac_digits = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
    if (!all_digits(int_digits) || !all_digits(frac_digits)) return invalid();
    if (int_digits.empty() && frac_digits.empty()) return invalid();

    int64_t e = 0;
    if (e_pos != std::string_view::npos) {
      auto exponent = read_exponent(r.substr(e_pos + 1));
      if (!exponent) return invalid();
      e = *exponent;
    }

    // x = e − (number of fraction digits); an overflow of that subtraction is far below the limit.
    int64_t x = 0;
    const bool out_of_range = __builtin_sub_overflow(e, static_cast<int64_t>(frac_digits.size()), &x) ||
                              x < -MAX_DECIMAL_EXPONENT || x > MAX_DECIMAL_EXPONENT;
    if (out_of_range) return py::unsupported("a decimal exponent beyond 100000");

    std::string all(int_digits);
    all += frac_digits;
    mpz_class n = digits_value(all);
    if (x < 0) {
      q = mpq_class(n, pow10(static_cast<uint64_t>(-x)));
      q.canonicalize();
    } else {
      q = mpq_class(n * pow10(static_cast<uint64_t>(x)));
    }
  }
  if (negative) q = -q;
  return q;
}

}  // namespace ov::pyfrac
