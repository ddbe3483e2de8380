// The format-specifier language of format(value, specifier) and f-string fields: the parser,
// the integer, float, complex and Fraction presentations, padding and thousands separators.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ov/py/value.h"

namespace ov::pyfmt {

// Widths above this are rejected by the parser, so padding never allocates more than a few MiB.
inline constexpr uint64_t MAX_WIDTH = 1048576;
// Every float form that uses a precision (fixed, exponent, significant digits) takes at most
// this many digits; a larger one is refused with MSG_PRECISION_TOO_BIG.
inline constexpr uint64_t MAX_FLOAT_PRECISION = 65535;

inline constexpr std::string_view MSG_PRECISION_TOO_BIG = "precision too big (at most 65535)";
inline constexpr std::string_view MSG_INT_PRECISION = "Precision not allowed in integer format specifier";
inline constexpr std::string_view MSG_CHAR_RANGE = "%c arg not in range(0x110000)";
// The integer presentation's own wording of the 4300-digit limit: the line break of the
// original source left twenty-six blanks after "use".
inline constexpr std::string_view MSG_INT_DIGIT_LIMIT =
    "Exceeds the limit (4300 digits) for integer string conversion; use"
    "                          sys.set_int_max_str_digits() to increase the limit";

// A format specifier as parsed from [[fill]align][sign][z][#][0][width][grouping][.precision][type].
struct FormatSpec {
  bool has_precision = false;
  uint64_t precision = 0;  // meaningful only with has_precision
  std::string type;        // zero or one character (UTF-8)
  uint64_t width = 0;      // 0 when not given; at most MAX_WIDTH
  char32_t fill = U' ';
  char sign = '-';         // '+', '-' or ' '
  char align = 0;          // '<', '=', '>', '^', or 0 for none
  char grouping = 0;       // ',', '_', or 0 for none
  bool alternate = false;  // '#'
  bool zero = false;       // '0'
};

// The parsed specifier, or nothing when it is malformed (a width above MAX_WIDTH, a precision that does not
// fit in 64 bits, a '.' without digits, a type of more than one character, invalid UTF-8).
std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// An integer as the integer presentation sees it: a sign and a magnitude that is a machine
// word or a big-integer magnitude (never negative).
struct IntOperand {
  int sign = 0;  // -1, 0 or +1
  std::variant<uint64_t, mpz_class> magnitude = uint64_t{0};

  static IntOperand from_i64(int64_t v);
  static IntOperand from_big(const mpz_class& z);
};

// The answers of the presentations that may hand the value on to another one.
struct SpecRefused {};  // not a specifier of this presentation: try the next one
// The specifier fits this presentation, but it or the value is wrong: a Value error.
struct SpecError {
  std::string message;
};
using IntSpecResult = std::variant<std::string, SpecError, SpecRefused>;
using FractionSpecResult = std::variant<std::string, SpecRefused>;

// The one entry used outside this module: the text of format(value, specifier).
py::Result<std::string> format_with_spec(const py::PyValue& value, std::string_view spec);

IntSpecResult format_int_spec(const IntOperand& n, std::string_view spec);

// Never fails on a specifier it does not understand (it falls back to simpler forms); the only
// failure is a precision above MAX_FLOAT_PRECISION where the form uses it.
py::Result<std::string> format_float_spec(double x, std::string_view spec);

// Exact ".Nf" (N of one or two digits, optionally written ".+N") of a Fraction, ties to even.
FractionSpecResult format_fraction_fixed(const mpq_class& q, std::string_view spec);

// The exact value of x rounded to `digits` places after the point, ties to even; not finite
// gives the six-digit general form. digits must not exceed MAX_FLOAT_PRECISION.
std::string format_fixed(double x, uint64_t digits, bool commas);

// Exponent form 'd.ddde+XX' with `digits` after the point; digits at most MAX_FLOAT_PRECISION.
std::string format_exponent(double x, uint64_t digits);

// Sign, prefix and body padded to the specifier's width with its fill (counted in code points).
// default_align is used when the specifier names none.
std::string pad_formatted(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view body,
                          char default_align);

// A ',' between each group of three in the leading digit run (after an optional '-').
std::string insert_commas(std::string_view number_text);

// The text of a str value; the empty text for every other kind.
std::string text_if_str(const py::PyValue& value);

}  // namespace ov::pyfmt
