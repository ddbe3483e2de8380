// The format-specifier language: parsing a specifier, the integer, float, complex and Fraction
// presentations, and the padding and grouping they share.
#include "ov/pyfmt/format_spec.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "ov/num/number_text.h"
#include "ov/py/convert.h"
#include "ov/py/text.h"

namespace ov::pyfmt {
namespace {

using py::PyValue;
using py::Result;
using py::Tag;

// The four alignment characters of the spec language: left, after-sign, right, centre.
bool is_align(char c) { return c == '<' || c == '=' || c == '>' || c == '^'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Decoded {
  int32_t code_point;  // negative for an ill-formed sequence
  size_t length;       // bytes consumed
};

// One code point of `text` at byte `pos` (pos < text.size()). The window of four bytes keeps
// ICU's int32 indices safe on texts of any length.
Decoded decode_at(std::string_view text, size_t pos) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + pos);
  int32_t length = static_cast<int32_t>(std::min<size_t>(4, text.size() - pos));
  int32_t i = 0;
  UChar32 c = 0;
  // U8_NEXT always moves i by at least one byte; for an ill-formed sequence it sets a negative
  // code point, which parse_format_spec refuses.
  U8_NEXT(s, i, length, c);
  return {c, static_cast<size_t>(i)};
}

// Encodes one code point into 1 to 4 bytes. The unsafe variant does no checks, so the caller must
// pass a valid scalar value.
void append_code_point(std::string& out, char32_t c) {
  std::array<uint8_t, 4> buf{};
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf.data(), n, static_cast<UChar32>(c));
  out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
}

// Our own texts are well-formed UTF-8, so counting the bytes that start a sequence counts
// code points.
size_t count_chars(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Decimal digits at `pos` read into a 64-bit value; nothing when they do not fit. Moves pos
// past the digits either way.
std::optional<uint64_t> read_u64_digits(std::string_view text, size_t& pos) {
  uint64_t value = 0;
  bool fits = true;
  for (; pos < text.size() && is_digit(text[pos]); ++pos) {
    auto d = static_cast<uint64_t>(text[pos] - '0');
    // Tests whether value*10+d still fits in 64 bits without computing it; after an overflow the
    // loop keeps going, so pos still ends past every digit.
    if (value > (UINT64_MAX - d) / 10) fits = false;
    if (fits) value = value * 10 + d;
  }
  if (!fits) return std::nullopt;
  return value;
}

std::string u64_text(uint64_t v, int base = 10) {
  std::array<char, 64> buf{};
  // 64 characters are enough for any 64-bit value even in base 2.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, base);
  return std::string(buf.data(), end);
}

Result<void> check_float_precision(uint64_t digits) {
  // Each float presentation checks its precision here, so an oversized precision becomes a
  // ValueError instead of reaching format_fixed's internal_failure.
  if (digits > MAX_FLOAT_PRECISION) return py::value_error(std::string(MSG_PRECISION_TOO_BIG));
  return {};
}

std::string general_form(double x, uint64_t digits) { return num::format_number(x, static_cast<int>(digits)); }

// The precision part of the core layer: '.', an optional '+', and digits that fit in 64 bits.
std::optional<uint64_t> core_precision(std::string_view part) {
  // ".+12" gives 12. ".", ".+" and ".x" give nothing, and the caller then uses its default
  // precision.
  if (part.size() < 2 || part[0] != '.') return std::nullopt;
  size_t pos = 1;
  if (part[pos] == '+') ++pos;
  if (pos == part.size()) return std::nullopt;
  size_t start = pos;
  auto value = read_u64_digits(part, pos);
  if (pos != part.size() || pos == start) return std::nullopt;
  return value;
}

// The core layer of the float presentation, applied to a raw specifier text. It never rejects
// a specifier: whatever it does not understand falls back to a simpler form.
Result<std::string> float_core(double x, std::string_view spec) {
  // Trace of 1234.5 with "+,.2f": plus and commas are set, the rest ".2f" splits into precision 2
  // and type "f", fixed form gives "1,234.50", and the result is "+1,234.50".
  size_t pos = 0;
  bool plus = false;
  bool commas = false;
  if (pos < spec.size() && spec[pos] == '+') {
    plus = true;
    ++pos;
  }
  if (pos < spec.size() && spec[pos] == ',') {
    commas = true;
    ++pos;
  }
  std::string_view rest = spec.substr(pos);
  size_t split = 0;
  while (split < rest.size() && !is_ascii_letter(rest[split]) && rest[split] != '%') ++split;
  std::optional<uint64_t> precision = core_precision(rest.substr(0, split));
  std::string_view type = rest.substr(split);

  std::string text;
  if (type.empty()) {
    // With no type letter, the general form is used with 12 significant digits unless a precision
    // is given.
    uint64_t digits = precision.value_or(12);
    OV_TRY_VOID(check_float_precision(digits));
    text = general_form(x, digits);
    if (commas) text = insert_commas(text);
  } else if (type.size() == 1) {
    uint64_t digits = precision.value_or(6);
    switch (type[0]) {
      case '%':
        OV_TRY_VOID(check_float_precision(digits));
        // Percent scales before rounding, so 0.125 with ".1%" gives "12.5%".
        text = format_fixed(x * 100.0, digits, commas);
        text += '%';
        break;
      case 'e':
      case 'E':
        OV_TRY_VOID(check_float_precision(digits));
        text = format_exponent(x, digits);
        break;
      case 'f':
      case 'F':
        OV_TRY_VOID(check_float_precision(digits));
        text = format_fixed(x, digits, commas);
        break;
      case 'g':
      case 'G':
        OV_TRY_VOID(check_float_precision(digits));
        text = general_form(x, digits);
        if (commas) text = insert_commas(text);
        break;
      // An unknown single letter and any longer type text both fall back to the shortest repr.
      default: text = num::float_repr(x); break;
    }
  } else {
    text = num::float_repr(x);
  }
  // '+' is added only when the text does not already start with '-'.
  if (plus && (text.empty() || text[0] != '-')) text.insert(0, 1, '+');
  return text;
}

// Digits of an integer magnitude in a base, most significant first.
std::string magnitude_digits(const IntOperand& n, int base, bool upper) {
  std::string digits;
  if (const auto* word = std::get_if<uint64_t>(&n.magnitude)) {
    digits = u64_text(*word, base);
  } else {
    const mpz_class& big = std::get<mpz_class>(n.magnitude);
    // mpz_sizeinbase may overestimate by one; room for the terminator too.
    digits.resize(mpz_sizeinbase(big.get_mpz_t(), base) + 2);
    mpz_get_str(digits.data(), base, big.get_mpz_t());
    // Trims to the length that mpz_get_str really wrote, dropping the spare room and the
    // terminator.
    digits.resize(std::char_traits<char>::length(digits.data()));
  }
  // Only the letters a to f can appear in base 16, so upper-casing affects hex digits alone.
  if (upper)
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return digits;
}

std::string group_digits(std::string_view digits, char separator, size_t every) {
  std::string out;
  out.reserve(digits.size() + digits.size() / every);
  for (size_t k = 0; k < digits.size(); ++k) {
    // A separator goes before each digit that has a multiple of `every` digits after it: "1234567"
    // with 3 gives "1,234,567", and "12345678" with '_' and 4 gives "1234_5678".
    if (k > 0 && (digits.size() - k) % every == 0) out += separator;
    out += digits[k];
  }
  return out;
}

bool is_big(const IntOperand& n) { return std::holds_alternative<mpz_class>(n.magnitude); }

// The 'c' presentation: the code point itself, when the value is one.
IntSpecResult format_char(const IntOperand& n, const FormatSpec& spec) {
  const auto* word = std::get_if<uint64_t>(&n.magnitude);
  // A character needs a non-negative magnitude below 0x110000 that is not a UTF-16 surrogate; a
  // big magnitude is always refused.
  bool scalar = word != nullptr && n.sign >= 0 && *word < 0x110000 && !(*word >= 0xD800 && *word <= 0xDFFF);
  if (!scalar) return SpecError{std::string(MSG_CHAR_RANGE)};
  std::string body;
  append_code_point(body, static_cast<char32_t>(*word));
  // Characters align left by default, unlike numbers.
  return pad_formatted(spec, "", "", body, '<');
}

// An int or bool: the integer presentation, else the float presentation of its nearest
// binary64.
Result<std::string> int_value_with_spec(const IntOperand& n, const PyValue& value, std::string_view spec) {
  // A spec the integer presentation refuses, such as ".2f", falls through to the float form:
  // format(5, ".2f") gives "5.00". A SpecError is reported instead and is not retried as a float.
  IntSpecResult r = format_int_spec(n, spec);
  if (auto* text = std::get_if<std::string>(&r)) return std::move(*text);
  if (auto* err = std::get_if<SpecError>(&r)) return py::value_error(std::move(err->message));
  double x = OV_TRY(py::value_to_float(value));
  return format_float_spec(x, spec);
}

Result<std::string> complex_with_spec(double re, double im, std::string_view spec) {
  std::string text = OV_TRY(format_float_spec(re, spec));
  std::string imag = OV_TRY(format_float_spec(im, spec));
  // Both parts use the same spec; '+' joins them only when the imaginary text has no sign, so 1+2j
  // with ".1f" gives "1.0+2.0j".
  if (imag.empty() || (imag[0] != '-' && imag[0] != '+')) text += '+';
  text += imag;
  text += 'j';
  return text;
}

std::unexpected<py::PyErr> spec_not_for_value(std::string_view spec) {
  return py::unsupported("format spec " + std::string(spec) + " for this value");
}

}  // namespace

IntOperand IntOperand::from_i64(int64_t v) {
  IntOperand n;
  n.sign = v < 0 ? -1 : (v > 0 ? 1 : 0);
  // Unsigned negation keeps the most negative value's magnitude 2^63 exact.
  n.magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return n;
}

IntOperand IntOperand::from_big(const mpz_class& z) {
  IntOperand n;
  n.sign = sgn(z);
  // The magnitude is always stored big here, even when it would fit in 64 bits, so is_big is true
  // for every value built this way.
  n.magnitude = mpz_class(abs(z));
  return n;
}

std::optional<FormatSpec> parse_format_spec(std::string_view text) {
  FormatSpec spec;
  size_t pos = 0;
  const size_t n = text.size();
  // An empty spec keeps every default.
  if (n == 0) return spec;

  Decoded first = decode_at(text, 0);
  if (first.code_point < 0) return std::nullopt;
  // The first code point is a fill only when an alignment character follows it: "*^9" gives fill
  // '*' and centre, "<5" gives align '<' with width 5, and "<<5" gives fill '<' with align '<'.
  if (first.length < n && is_align(text[first.length])) {
    spec.fill = static_cast<char32_t>(first.code_point);
    spec.align = text[first.length];
    pos = first.length + 1;
  } else if (is_align(text[0])) {
    spec.align = text[0];
    pos = 1;
  }

  if (pos < n && (text[pos] == '+' || text[pos] == '-' || text[pos] == ' ')) spec.sign = text[pos++];
  // 'z' is read and dropped without changing the spec.
  if (pos < n && text[pos] == 'z') ++pos;  // accepted for compatibility; no effect
  if (pos < n && text[pos] == '#') {
    spec.alternate = true;
    ++pos;
  }
  if (pos < n && text[pos] == '0') {
    spec.zero = true;
    ++pos;
  }

  for (; pos < n && is_digit(text[pos]); ++pos) {
    spec.width = spec.width * 10 + static_cast<uint64_t>(text[pos] - '0');
    // Width is capped at MAX_WIDTH as the digits are read, so a long run of digits cannot
    // overflow.
    if (spec.width > MAX_WIDTH) return std::nullopt;
  }

  if (pos < n && (text[pos] == ',' || text[pos] == '_')) spec.grouping = text[pos++];

  if (pos < n && text[pos] == '.') {
    ++pos;
    size_t start = pos;
    auto precision = read_u64_digits(text, pos);
    // A '.' with no digits, or digits that overflow 64 bits, makes the whole spec unparsable.
    if (pos == start || !precision) return std::nullopt;
    spec.has_precision = true;
    spec.precision = *precision;
  }

  if (pos < n) {
    Decoded type = decode_at(text, pos);
    // The type must be exactly one well-formed code point ending the text, so "xx" is refused.
    if (type.code_point < 0 || pos + type.length != n) return std::nullopt;
    spec.type = std::string(text.substr(pos));
  }

  // A '0' flag with no explicit alignment pads with zeros after the sign: -5 with "08" gives
  // "-0000005".
  if (spec.zero && spec.align == 0) {
    spec.fill = U'0';
    spec.align = '=';
  }
  return spec;
}

IntSpecResult format_int_spec(const IntOperand& n, std::string_view spec_text) {
  std::optional<FormatSpec> parsed = parse_format_spec(spec_text);
  // SpecRefused means the spec is not an integer spec and the caller may try the float form;
  // SpecError is a real error in an integer spec.
  if (!parsed) return SpecRefused{};
  const FormatSpec& spec = *parsed;

  int base = 10;
  bool upper = false;
  const std::string& type = spec.type;
  if (type == "c") return format_char(n, spec);
  if (type == "b") {
    base = 2;
  } else if (type == "o") {
    base = 8;
  } else if (type == "x" || type == "X") {
    base = 16;
    upper = type == "X";
  } else if (!(type.empty() || type == "d" || type == "n")) {
    return SpecRefused{};
  }
  const bool decimal = base == 10;

  if (spec.has_precision) return SpecError{std::string(MSG_INT_PRECISION)};
  if (spec.grouping == ',' && !decimal) return SpecError{"Cannot specify ',' with '" + type + "'."};

  // The limit is decided from the bit length, so a huge integer is refused before any
  // decimal conversion; only the few bit lengths that straddle 4300 digits are converted.
  size_t bits = 0;
  if (decimal && is_big(n)) {
    bits = mpz_sizeinbase(std::get<mpz_class>(n.magnitude).get_mpz_t(), 2);
    if (bits > 14288) return SpecError{std::string(MSG_INT_DIGIT_LIMIT)};
  }
  std::string digits = n.sign == 0 ? std::string("0") : magnitude_digits(n, base, upper);
  // The digit count is tested only for magnitudes above 14284 bits; anything above 14288 bits has
  // already been refused.
  if (bits > 14284 && digits.size() > num::INT_MAX_STR_DIGITS) return SpecError{std::string(MSG_INT_DIGIT_LIMIT)};

  // Decimal digits group in threes and other bases in fours; ',' has already been refused for
  // non-decimal bases, so those use '_'.
  if (spec.grouping != 0) digits = group_digits(digits, spec.grouping, decimal ? 3 : 4);

  // A negative value always shows '-'; otherwise ' ' or '+' comes from the spec, and '-' or no
  // sign shows nothing.
  std::string_view sign = n.sign < 0 ? "-" : spec.sign == ' ' ? " " : spec.sign == '+' ? "+" : "";
  std::string prefix;
  if (spec.alternate && base != 10) {
    prefix = "0";
    // The prefix copies the type letter, so "#X" gives "0X", and "#b" gives "0b".
    prefix += type;
  }
  return pad_formatted(spec, sign, prefix, digits, '>');
}

Result<std::string> format_float_spec(double x, std::string_view spec) {
  if (spec.empty()) return num::float_repr(x);
  std::optional<FormatSpec> parsed = parse_format_spec(spec);
  // A spec that fails to parse, or has no width, no alignment and no ' ' sign, goes straight to
  // float_core as raw text: ".3f" does, while "10.3f" takes the padded path.
  if (!parsed || (parsed->width == 0 && parsed->align == 0 && parsed->sign != ' ')) return float_core(x, spec);

  // Padded layer: format the number alone, then pad it with its sign kept in front.
  const FormatSpec& s = *parsed;
  std::string core;
  // The core spec is rebuilt from the parsed fields; a ' ' sign is left out here because the
  // padding step adds it.
  if (s.sign == '+') core += '+';
  if (s.grouping != 0) core += s.grouping;
  if (s.has_precision) {
    core += '.';
    core += u64_text(s.precision);
  }
  core += s.type;
  // A spec with only layout parts, such as "10", pads the shortest repr.
  std::string text = core.empty() ? num::float_repr(x) : OV_TRY(float_core(x, core));
  std::string_view body = text;
  std::string_view sign = s.sign == ' ' ? " " : "";
  // The sign is split from the digits so '=' padding goes between them: -1.5 with "08.2f" gives
  // core "-1.50", then sign "-", three zero fills and "1.50", making "-0001.50".
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    sign = body.substr(0, 1);
    body.remove_prefix(1);
  }
  return pad_formatted(s, sign, "", body, '>');
}

FractionSpecResult format_fraction_fixed(const mpq_class& q, std::string_view spec) {
  // Exactly ".Nf" or ".+Nf" with N of one or two digits; anything else goes to the float form.
  if (spec.size() < 3 || spec[0] != '.' || spec.back() != 'f') return SpecRefused{};
  std::string_view digits_text = spec.substr(1, spec.size() - 2);
  if (!digits_text.empty() && digits_text[0] == '+') digits_text.remove_prefix(1);
  if (digits_text.empty() || digits_text.size() > 2 || !std::all_of(digits_text.begin(), digits_text.end(), is_digit))
    return SpecRefused{};
  unsigned long places = 0;
  for (char c : digits_text) places = places * 10 + static_cast<unsigned long>(c - '0');

  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
  mpz_class num = q.get_num() * scale;
  const mpz_class& den = q.get_den();
  mpz_class whole;
  mpz_class rem;
  // Floor division leaves a remainder in [0, den) even for a negative numerator: -100/8 gives -13
  // with remainder 4.
  mpz_fdiv_qr(whole.get_mpz_t(), rem.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  int half = cmp(mpz_class(rem * 2), den);
  // Above half rounds up; exactly half rounds to the even neighbour, so -1/8 with ".2f" moves -13
  // to -12 and gives "-0.12".
  if (half > 0 || (half == 0 && mpz_odd_p(whole.get_mpz_t()))) ++whole;

  std::string digits = mpz_class(abs(whole)).get_str(10);
  // Zero-pads so at least one digit stays before the point: whole 5 with two places becomes "005",
  // then "0.05".
  if (digits.size() < places + 1) digits.insert(0, places + 1 - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - places, 1, '.');
  // A negative value that rounds to zero keeps its sign: -1/1000 with ".2f" gives "-0.00".
  if (sgn(whole) < 0 || (sgn(whole) == 0 && sgn(q) < 0)) digits.insert(0, 1, '-');
  return digits;
}

std::string format_fixed(double x, uint64_t digits, bool commas) {
  // inf and nan take the general form and not fixed digits.
  if (!std::isfinite(x)) return general_form(x, 6);
  if (digits > MAX_FLOAT_PRECISION) py::internal_failure("format_fixed: precision beyond its range");
  // At most 309 integer digits, a sign and a point besides the requested places.
  std::string text(digits + 320, '\0');
  auto [end, ec] =
      std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, static_cast<int>(digits));
  // The buffer sizing above makes this branch unreachable for finite input within the precision
  // limit.
  if (ec != std::errc{}) py::internal_failure("format_fixed: buffer too small");
  text.resize(static_cast<size_t>(end - text.data()));
  return commas ? insert_commas(text) : text;
}

std::string format_exponent(double x, uint64_t digits) {
  if (!std::isfinite(x)) return general_form(x, 6);
  if (digits > MAX_FLOAT_PRECISION) py::internal_failure("format_exponent: precision beyond its range");
  // An exponent form has one integer digit, so 32 spare characters cover the sign, point and
  // exponent.
  std::string text(digits + 32, '\0');
  auto [end, ec] =
      std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::scientific, static_cast<int>(digits));
  if (ec != std::errc{}) py::internal_failure("format_exponent: buffer too small");
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

std::string pad_formatted(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view body,
                          char default_align) {
  // Width is measured in code points, not bytes, so a multi-byte fill or body pads to the right
  // visible length.
  size_t used = count_chars(sign) + count_chars(prefix) + count_chars(body);
  std::string out;
  // Text already at or beyond the width is returned whole; nothing is truncated.
  if (used >= spec.width) {
    out.reserve(sign.size() + prefix.size() + body.size());
    out.append(sign).append(prefix).append(body);
    return out;
  }
  std::string fill_char;
  append_code_point(fill_char, spec.fill);
  const size_t fills = spec.width - used;
  auto add_fills = [&](size_t k) {
    for (size_t i = 0; i < k; ++i) out += fill_char;
  };
  out.reserve(sign.size() + prefix.size() + body.size() + fills * fill_char.size());
  // An explicit alignment wins; otherwise numbers use '>' and characters use '<'.
  switch (spec.align != 0 ? spec.align : default_align) {
    case '<':
      out.append(sign).append(prefix).append(body);
      add_fills(fills);
      break;
    case '=':
      out.append(sign).append(prefix);
      add_fills(fills);
      out.append(body);
      break;
    case '^':
      // Centre puts the smaller half on the left: 5 fills with width 7 gives 2 before and 3 after.
      add_fills(fills / 2);
      out.append(sign).append(prefix).append(body);
      add_fills(fills - fills / 2);
      break;
    default:  // '>'
      add_fills(fills);
      out.append(sign).append(prefix).append(body);
      break;
  }
  return out;
}

std::string insert_commas(std::string_view text) {
  // Groups only the run of digits after an optional '-' and copies the rest as it is:
  // "-1234567.5e3" gives "-1,234,567.5e3".
  size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  size_t end = start;
  while (end < text.size() && is_digit(text[end])) ++end;
  std::string out(text.substr(0, start));
  out += group_digits(text.substr(start, end - start), ',', 3);
  out += text.substr(end);
  return out;
}

// A non-str value gives an empty string.
std::string text_if_str(const PyValue& value) { return value.is(Tag::Str) ? std::string(value.str()) : std::string(); }

Result<std::string> format_with_spec(const PyValue& value, std::string_view spec) {
  switch (value.tag()) {
    case Tag::Bool:
      // An empty spec prints a bool as True or False; any other spec formats it as 1 or 0, so
      // format(True, "d") gives "1".
      if (spec.empty()) return std::string(value.as_bool() ? "True" : "False");
      return int_value_with_spec(IntOperand::from_i64(value.as_bool() ? 1 : 0), value, spec);
    case Tag::Int: return int_value_with_spec(IntOperand::from_i64(value.as_int()), value, spec);
    case Tag::BigInt: {
      const mpz_class& z = value.big_int();
      // These four specs on a big int skip spec parsing and go to decimal conversion directly.
      if (spec.empty() || spec == "d") return num::big_int_to_decimal(z);
      if (spec == "," || spec == ",d") return insert_commas(OV_TRY(num::big_int_to_decimal(z)));
      return int_value_with_spec(IntOperand::from_big(z), value, spec);
    }
    case Tag::Float: return format_float_spec(value.as_float(), spec);
    case Tag::Complex:
      if (spec.empty()) return py::value_str(value);
      return complex_with_spec(value.re(), value.im(), spec);
    case Tag::Fraction: {
      if (spec.empty()) return py::value_str(value);
      // Only ".Nf" and ".+Nf" are formatted exactly from the rational value; every other spec goes
      // through the nearest float.
      FractionSpecResult r = format_fraction_fixed(value.fraction(), spec);
      if (auto* text = std::get_if<std::string>(&r)) return std::move(*text);
      double x = OV_TRY(py::value_to_float(value));
      return format_float_spec(x, spec);
    }
    case Tag::Str:
      if (spec.empty()) return std::string(value.str());
      // A str accepts only the empty spec; any other spec is an Unsupported error.
      return spec_not_for_value(spec);
    default:
      if (spec.empty()) return py::value_str(value);
      return spec_not_for_value(spec);
  }
}

}  // namespace ov::pyfmt
