// The program's number-to-text routines: integer decimal text, shortest float text,
// significant-digit formatting, big-integer decimal text under the 4300-digit limit, and
// float() of a text.
#pragma once

#include <gmpxx.h>

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "ov/result/result.h"

namespace ov::num {

inline constexpr size_t INT_MAX_STR_DIGITS = 4300;

// The decimal text of a machine integer ("-12", "0", "18446744073709551615"), appended to `out`
// or as a new string. 24 characters hold any 64-bit integer, so to_chars cannot fail.
template <std::integral Int>
void append_decimal(std::string& out, Int n) {
  char buf[24];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}
template <std::integral Int>
std::string decimal_text(Int n) {
  std::string out;
  append_decimal(out, n);
  return out;
}

std::string float_repr(double x);
void append_float_repr(std::string& out, double x);  // float_repr(x) appended
std::string complex_part_text(double x);
py::Result<std::string> big_int_to_decimal(const mpz_class& n);
std::string format_number(double x, int significant_digits);
std::optional<double> parse_float_text(std::string_view text);

// The text without the Unicode White_Space characters at either end (tab, line feed, vertical
// tab, form feed, carriage return, space, U+0085, U+00A0, U+3000, ...). An ill-formed UTF-8
// sequence is not white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace ov::num
