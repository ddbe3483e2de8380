// The unit table, the unit-text tokenizer and grammar, exact exponent arithmetic, and the split
// of a supplied value into number and unit. Everything here is a pure function.
#include "ov/engine/units.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "ov/f64/f64.h"
#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::engine {

// ---- Rationals -----------------------------------------------------------------------------

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Negating in unsigned arithmetic gives |v| even for the most negative int64, whose magnitude 2^63
// has no positive int64.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Lowest terms with a positive denominator, or nothing when the reduced value does not fit.
// The gcd works on magnitudes, so the most negative 64-bit integer is never divided by -1.
std::optional<Rational> reduce(bool negative, uint64_t num, uint64_t den) {
  // A zero denominator refuses.
  if (den == 0) return std::nullopt;
  uint64_t g = std::gcd(num, den);
  num /= g;
  den /= g;
  // A zero numerator always becomes 0/1, whatever the sign.
  if (num == 0) return Rational{0, 1};
  if (den > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  // A negative result may reach magnitude 2^63, which is INT64_MIN. reduce(true, 2^63, 1)
  // succeeds, while reduce(false, 2^63, 1) refuses.
  if (num > (negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX))) return std::nullopt;
  int64_t n = negative ? static_cast<int64_t>(0 - num) : static_cast<int64_t>(num);
  return Rational{n, static_cast<int64_t>(den)};
}

// The sign comes from the two signs: (4, -6) is negative, gcd 2 reduces 4/6 to 2/3, and the result
// is -2/3.
std::optional<Rational> reduce(int64_t num, int64_t den) {
  return reduce((num < 0) != (den < 0), magnitude(num), magnitude(den));
}

}  // namespace

// The numerator and denominator are formed on 64 bits before reducing: an intermediate that
// leaves that range refuses, which bounds every exponent a unit text can build.
std::optional<Rational> rational_add(Rational a, Rational b) {
  // Cross-multiplication: 1/2 + 1/3 gives 3 + 2 over 6, that is 5/6. Any step that overflows
  // refuses rather than wrapping.
  int64_t ad, cb, bd, sum;
  if (__builtin_mul_overflow(a.num, b.den, &ad) || __builtin_mul_overflow(b.num, a.den, &cb) ||
      __builtin_mul_overflow(a.den, b.den, &bd) || __builtin_add_overflow(ad, cb, &sum))
    return std::nullopt;
  return reduce(sum, bd);
}

std::optional<Rational> rational_sub(Rational a, Rational b) {
  int64_t ad, cb, bd, diff;
  if (__builtin_mul_overflow(a.num, b.den, &ad) || __builtin_mul_overflow(b.num, a.den, &cb) ||
      __builtin_mul_overflow(a.den, b.den, &bd) || __builtin_sub_overflow(ad, cb, &diff))
    return std::nullopt;
  return reduce(diff, bd);
}

// Numerators and denominators are multiplied before reducing, so a product that overflows refuses
// even when its reduced form would fit.
std::optional<Rational> rational_mul(Rational a, Rational b) {
  int64_t ac, bd;
  if (__builtin_mul_overflow(a.num, b.num, &ac) || __builtin_mul_overflow(a.den, b.den, &bd)) return std::nullopt;
  return reduce(ac, bd);
}

namespace {

// ASCII digits appended to `value`; false when the value passes `limit`.
bool accumulate_digits(std::string_view digits, uint64_t& value, uint64_t limit) {
  // Digits continue the value the caller passes in, so the whole and fraction parts of a decimal
  // form one integer. An empty run returns true and leaves the value unchanged.
  for (char c : digits) {
    if (!is_ascii_digit(c)) return false;
    if (__builtin_mul_overflow(value, uint64_t{10}, &value) ||
        __builtin_add_overflow(value, static_cast<uint64_t>(c - '0'), &value) || value > limit)
      return false;
  }
  return true;
}

// An optional "+" or "-" and then ASCII digits only, within the signed 64-bit range.
std::optional<int64_t> read_signed_integer(std::string_view s) {
  // A lone sign refuses. The limit for a negative is 2^63, so "-9223372036854775808" reads.
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  if (!accumulate_digits(s, v, negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX))) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

}  // namespace

// Three forms are tried in order: "p/q" with white space allowed around the slash, a decimal, then
// a plain integer. A zero denominator refuses.
std::optional<Rational> parse_rational(std::string_view text) {
  std::string_view t = num::trim_white_space(text);
  if (size_t slash = t.find('/'); slash != std::string_view::npos) {
    auto p = read_signed_integer(num::trim_white_space(t.substr(0, slash)));
    auto q = read_signed_integer(num::trim_white_space(t.substr(slash + 1)));
    if (!p || !q || *q == 0) return std::nullopt;
    return reduce(*p, *q);
  }
  // The fraction digits are appended to the whole digits over 10^(fraction length): "1.25" is
  // 125/100, which reduces to 5/4. "-.5" is -1/2, "5." reads, and "." refuses. At most 18 fraction
  // digits keeps that power of ten within INT64_MAX.
  if (size_t point = t.find('.'); point != std::string_view::npos) {
    bool negative = t[0] == '-';
    std::string_view whole = t.substr(0, point);
    std::string_view fraction = t.substr(point + 1);
    while (!whole.empty() && (whole[0] == '+' || whole[0] == '-')) whole.remove_prefix(1);
    if (fraction.size() > 18 || (whole.empty() && fraction.empty())) return std::nullopt;
    uint64_t v = 0;
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    if (!accumulate_digits(whole, v, limit) || !accumulate_digits(fraction, v, limit)) return std::nullopt;
    uint64_t den = 1;
    for (size_t i = 0; i < fraction.size(); ++i) den *= 10;
    return reduce(negative, v, den);
  }
  auto n = read_signed_integer(t);
  if (!n) return std::nullopt;
  return Rational{*n, 1};
}

// ---- The unit table ------------------------------------------------------------------------

namespace {

// The exponents follow the dimension order in the comment, `scale` multiplies a value into SI, and
// `prefixable` lets read_word accept a prefix on the row.
struct TableRow {
  std::string_view symbol;
  double scale;
  std::array<int8_t, DIM_COUNT> exps;  // mass length time current temperature amount luminous angle
  bool prefixable;
};

// Rows are matched byte for byte before any prefix split. So "min" is minutes, "mph" and "mmHg"
// are their own rows, and a prefixable row such as "Wh" gives "kWh" a scale of 1000·3600 = 3.6e6.
constexpr TableRow UNIT_TABLE[] = {
    {"%", 0.01, {0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"A", 1, {0, 0, 0, 1, 0, 0, 0, 0}, true},
    {"C", 1, {0, 0, 1, 1, 0, 0, 0, 0}, true},
    {"F", 1, {-1, -2, 4, 2, 0, 0, 0, 0}, true},
    {"H", 1, {1, 2, -2, -2, 0, 0, 0, 0}, true},
    {"J", 1, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"K", 1, {0, 0, 0, 0, 1, 0, 0, 0}, true},
    {"L", 0.001, {0, 3, 0, 0, 0, 0, 0, 0}, true},
    {"N", 1, {1, 1, -2, 0, 0, 0, 0, 0}, true},
    {"S", 1, {-1, -2, 3, 2, 0, 0, 0, 0}, true},
    {"T", 1, {1, 0, -2, -1, 0, 0, 0, 0}, true},
    {"V", 1, {1, 2, -3, -1, 0, 0, 0, 0}, true},
    {"W", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"g", 0.001, {1, 0, 0, 0, 0, 0, 0, 0}, true},
    {"h", 3600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"m", 1, {0, 1, 0, 0, 0, 0, 0, 0}, true},
    {"s", 1, {0, 0, 1, 0, 0, 0, 0, 0}, true},
    {"t", 1000, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {"Hz", 1, {0, 0, -1, 0, 0, 0, 0, 0}, true},
    {"Nm", 1, {1, 2, -2, 0, 0, 0, 0, 0}, false},
    {"Pa", 1, {1, -1, -2, 0, 0, 0, 0, 0}, true},
    {"VA", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"Wb", 1, {1, 2, -2, -1, 0, 0, 0, 0}, true},
    {"Wh", 3600, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"cd", 1, {0, 0, 0, 0, 0, 0, 1, 0}, false},
    {"eV", 1.602176634e-19, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"ft", 0.3048, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {"hp", 745.6998715822702, {1, 2, -3, 0, 0, 0, 0, 0}, false},
    {"hr", 3600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"kg", 1, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {"mi", 1609.344, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {"yd", 0.9144, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {"yr", 31557600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"Ω", 1, {1, 2, -3, -2, 0, 0, 0, 0}, true},  // U+03A9 GREEK CAPITAL LETTER OMEGA
    {"var", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"mol", 1, {0, 0, 0, 0, 0, 1, 0, 0}, true},
    {"day", 86400, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"atm", 101325, {1, -1, -2, 0, 0, 0, 0, 0}, false},
    {"bar", 100000, {1, -1, -2, 0, 0, 0, 0, 0}, true},
    {"ohm", 1, {1, 2, -3, -2, 0, 0, 0, 0}, true},
    {"mph", 0.44704, {0, 1, -1, 0, 0, 0, 0, 0}, false},
    {"cal", 4.184, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {"Cal", 4184, {1, 2, -2, 0, 0, 0, 0, 0}, false},
    {"rpm", 0.10471975511965977, {0, 0, -1, 0, 0, 0, 0, 1}, false},  // 2π/60 rad/s
    {"VAr", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {"mho", 1, {-1, -2, 3, 2, 0, 0, 0, 0}, false},
    {"min", 60, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {"rad", 1, {0, 0, 0, 0, 0, 0, 0, 1}, true},
    {"mmHg", 133.322387415, {1, -1, -2, 0, 0, 0, 0, 0}, false},
    // The acoustic impedance unit of ultrasound, kg/(m^2*s), mostly written MRayl.
    {"Rayl", 1, {1, -2, -1, 0, 0, 0, 0, 0}, true},
};

// A special word sets one dimension's exponent to 1. A non-zero offset marks an offset unit, which
// the parser refuses to raise to a power or combine with another unit.
struct SpecialWord {
  std::string_view word;
  size_t dim;
  double scale;
  double offset;
};

// Consulted only when the table has no row for the word; they take no prefix.
constexpr SpecialWord SPECIAL_WORDS[] = {
    {"°", DIM_ANGLE, 0.017453292519943295, 0},                                              // π/180
    {"deg", DIM_ANGLE, 0.017453292519943295, 0}, {"rev", DIM_ANGLE, 6.283185307179586, 0},  // 2π
    {"°C", DIM_TEMPERATURE, 1, 273.15},          {"degC", DIM_TEMPERATURE, 1, 273.15},
};

struct Prefix {
  char32_t cp;
  double factor;
};

// A prefix is matched on the word's first code point, so both micro characters and "u" give 1e-6:
// "µs" is 1e-6 s and "cm" is 0.01 m.
constexpr Prefix PREFIXES[] = {
    {U'G', 1e9},       {U'M', 1e6},   {U'k', 1e3},       {U'c', 1e-2},
    {U'm', 1e-3},      {U'u', 1e-6},  {U'\u00B5', 1e-6},  // micro sign
    {U'\u03BC', 1e-6},                                    // Greek small letter mu
    {U'n', 1e-9},      {U'p', 1e-12}, {U'f', 1e-15},
};

const TableRow* find_row(std::string_view word) {
  for (const TableRow& row : UNIT_TABLE)
    if (row.symbol == word) return &row;
  return nullptr;
}

Dims dims_of(const std::array<int8_t, DIM_COUNT>& exps) {
  Dims d;
  for (size_t i = 0; i < DIM_COUNT; ++i) d.exps[i] = Rational{exps[i], 1};
  return d;
}

}  // namespace

// Table rows only: special words and prefixed forms give nothing here.
std::optional<BaseUnit> base_unit(std::string_view word) {
  const TableRow* row = find_row(word);
  if (!row) return std::nullopt;
  return BaseUnit{row->exps, row->scale, row->prefixable};
}

// ---- Unit texts ----------------------------------------------------------------------------

namespace {

// Counted in code points, after normalization and trimming.
constexpr size_t MAX_UNIT_CHARS = 60;

const std::string EMPTY_OR_OVERSIZED = "empty or oversized unit";
const std::string UNBALANCED = "unbalanced parenthesis";
const std::string OFFSET_POWER = "an offset unit cannot be raised to a power";
const std::string OFFSET_COMBINED = "an offset unit cannot be combined with another unit";

std::string not_a_unit(std::string_view given) { return "not a unit: " + std::string(given); }
std::string unknown_unit(std::string_view word) { return "unknown unit: " + std::string(word); }

// Superscripts, middle dots and the minus sign written as the plain characters of the grammar,
// then "**" as "^".
std::string normalize_unit_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // Works by code point: "m²" becomes "m^2" and "N·m" becomes "N*m". Every other character is
  // copied byte for byte.
  while (auto d = text::decode_utf8(text, pos)) {
    switch (d->cp) {
      case U'\u00B2': out += "^2"; break;
      case U'\u00B3': out += "^3"; break;
      case U'\u00B7':
      case U'\u22C5': out += '*'; break;
      case U'\u2212': out += '-'; break;
      default: out.append(text.substr(pos, d->next - pos));
    }
    pos = d->next;
  }
  // Pairs of stars are merged from the left, so "m**2" becomes "m^2" and "***" becomes "^*".
  std::string joined;
  joined.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '*' && i + 1 < out.size() && out[i + 1] == '*') {
      joined += '^';
      ++i;
    } else {
      joined += out[i];
    }
  }
  return joined;
}

// ASCII letters plus the degree, micro, capital omega and mu signs, so "°C" and "kΩ" are single
// words. Digits are not word characters, so "m2" fails to tokenize.
bool is_word_char(char32_t cp) {
  return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || cp == U'\u00B0' || cp == U'\u00B5' ||
         cp == U'\u03A9' || cp == U'\u03BC';
}

enum class Tok { LPAREN, RPAREN, STAR, SLASH, ONE, POWER, WORD };

struct Token {
  Tok kind;
  std::string_view text;  // a view into the prepared unit text
};

// Splits the prepared text into tokens; false for a character no token can hold.
bool tokenize(std::string_view s, std::vector<Token>& out) {
  // Yields '\0' past the end, so lookahead needs no bounds check.
  auto at = [&](size_t i) -> char { return i < s.size() ? s[i] : '\0'; };
  auto skip_ws = [&](size_t i) {
    while (auto d = text::decode_utf8(s, i)) {
      if (!text::is_white_space(d->cp)) break;
      i = d->next;
    }
    return i;
  };
  auto skip_digits = [&](size_t i) {
    while (is_ascii_digit(at(i))) ++i;
    return i;
  };
  size_t pos = 0;
  while (auto d = text::decode_utf8(s, pos)) {
    char32_t cp = d->cp;
    size_t start = pos;
    if (text::is_white_space(cp)) {
      pos = d->next;
      continue;
    }
    switch (cp) {
      case U'(':
        out.push_back({Tok::LPAREN, s.substr(start, 1)});
        pos = d->next;
        continue;
      case U')':
        out.push_back({Tok::RPAREN, s.substr(start, 1)});
        pos = d->next;
        continue;
      case U'*':
        out.push_back({Tok::STAR, s.substr(start, 1)});
        pos = d->next;
        continue;
      case U'/':
        out.push_back({Tok::SLASH, s.substr(start, 1)});
        pos = d->next;
        continue;
      // "%" is a word by itself, which lets the table's "%" row be read without letters around it.
      case U'%':
        out.push_back({Tok::WORD, s.substr(start, 1)});
        pos = d->next;
        continue;
      default: break;
    }
    if (cp == U'1') {
      // A lone "1" is the dimensionless one; "10", "1.5" or "1x" are numbers or junk, not units.
      if (auto after = text::decode_utf8(s, d->next)) {
        char32_t n = after->cp;
        if (text::is_alphabetic(n) || text::is_number_category(n) || n == U'.' || n == U'_') return false;
      }
      out.push_back({Tok::ONE, s.substr(start, 1)});
      pos = d->next;
      continue;
    }
    // The accepted forms are "^2", "^-2", "^1.5" (a point counts only when a digit follows it),
    // and "^(3)" or "^( -3 / 2 )" with white space allowed inside the parentheses. A "^" followed
    // by white space before its digits refuses.
    if (cp == U'^') {
      size_t i = start + 1;
      if (at(i) == '(') {
        i = skip_ws(i + 1);
        if (at(i) == '-') ++i;
        size_t digits = i;
        i = skip_digits(i);
        if (i == digits) return false;
        i = skip_ws(i);
        if (at(i) == '/') {
          i = skip_ws(i + 1);
          digits = i;
          i = skip_digits(i);
          if (i == digits) return false;
          i = skip_ws(i);
        }
        if (at(i) != ')') return false;
        ++i;
      } else {
        if (at(i) == '-') ++i;
        size_t digits = i;
        i = skip_digits(i);
        if (i == digits) return false;
        // "^2." leaves the "." behind, and no token takes it, so the whole text refuses.
        if (at(i) == '.' && is_ascii_digit(at(i + 1))) i = skip_digits(i + 1);
      }
      out.push_back({Tok::POWER, s.substr(start, i - start)});
      pos = i;
      continue;
    }
    // A word runs as far as word characters go, so "kWh" is one token while "N*m" is three.
    if (is_word_char(cp)) {
      size_t i = d->next;
      while (auto w = text::decode_utf8(s, i)) {
        if (!is_word_char(w->cp)) break;
        i = w->next;
      }
      out.push_back({Tok::WORD, s.substr(start, i - start)});
      pos = i;
      continue;
    }
    return false;
  }
  return true;
}

// The exponent of a power token: its text after "^" without white space or parentheses.
std::string exponent_text(std::string_view power_token) {
  // "^( -3 / 2 )" yields "-3/2", which parse_rational reads.
  std::string out;
  std::string_view s = power_token.substr(1);
  size_t pos = 0;
  while (auto d = text::decode_utf8(s, pos)) {
    if (!text::is_white_space(d->cp) && d->cp != U'(' && d->cp != U')') out.append(s.substr(pos, d->next - pos));
    pos = d->next;
  }
  return out;
}

// Each exponent is multiplied by r, so m^(1/2) has length exponent 1/2. Any overflow refuses.
std::optional<Dims> scale_dims(const Dims& d, Rational r) {
  Dims out;
  for (size_t i = 0; i < DIM_COUNT; ++i) {
    auto e = rational_mul(d.exps[i], r);
    if (!e) return std::nullopt;
    out.exps[i] = *e;
  }
  return out;
}

std::optional<Dims> combine_dims(const Dims& a, const Dims& b, bool divide) {
  Dims out;
  for (size_t i = 0; i < DIM_COUNT; ++i) {
    auto e = divide ? rational_sub(a.exps[i], b.exps[i]) : rational_add(a.exps[i], b.exps[i]);
    if (!e) return std::nullopt;
    out.exps[i] = *e;
  }
  return out;
}

// The meaning of one word: a table row, else a special word, else a prefix on a prefixable row.
std::optional<ParsedUnit> read_word(std::string_view word) {
  // A prefix is split off only after the table and special words fail, and the rest must be a
  // prefixable row. "kΩ" reads as 1e3 Ω, while "kkg" fails because "kg" takes no prefix. A word of
  // one code point with no row gives nothing.
  if (const TableRow* row = find_row(word)) return ParsedUnit{dims_of(row->exps), row->scale, 0.0};
  for (const SpecialWord& sw : SPECIAL_WORDS) {
    if (sw.word == word) {
      ParsedUnit u{{}, sw.scale, sw.offset};
      u.dims.exps[sw.dim] = Rational{1, 1};
      return u;
    }
  }
  auto first = text::decode_utf8(word, 0);
  if (!first || first->next >= word.size()) return std::nullopt;
  const TableRow* row = find_row(word.substr(first->next));
  if (!row || !row->prefixable) return std::nullopt;
  for (const Prefix& p : PREFIXES)
    if (p.cp == first->cp) return ParsedUnit{dims_of(row->exps), p.factor * row->scale, 0.0};
  return std::nullopt;
}

// Recursive descent over the token list with one forward-only position. Nesting depth is
// bounded by the 60-character limit on the text.
class UnitParser {
 public:
  // Keeps references: the token vector and the text its tokens view must outlive the parser.
  UnitParser(const std::vector<Token>& tokens, std::string_view given) : tokens_(tokens), given_(given) {}

  // Every token must be consumed, so a stray ")" or a trailing token gives "not a unit".
  std::expected<ParsedUnit, std::string> parse_all() {
    auto u = parse_unit_product();
    if (!u) return u;
    if (pos_ != tokens_.size()) return std::unexpected(not_a_unit(given_));
    return u;
  }

 private:
  // Left-associative: "J/kg/K" is (J/kg)/K, and "km/h" has scale 1000/3600, about 0.2778. An
  // offset unit alone, even in parentheses, passes, but "°C*m" refuses.
  std::expected<ParsedUnit, std::string> parse_unit_product() {
    auto left = parse_unit_factor();
    if (!left) return left;
    while (pos_ < tokens_.size() && (tokens_[pos_].kind == Tok::STAR || tokens_[pos_].kind == Tok::SLASH)) {
      bool divide = tokens_[pos_].kind == Tok::SLASH;
      ++pos_;
      auto right = parse_unit_factor();
      if (!right) return right;
      if (left->offset != 0.0 || right->offset != 0.0) return std::unexpected(OFFSET_COMBINED);
      auto dims = combine_dims(left->dims, right->dims, divide);
      if (!dims) return std::unexpected(not_a_unit(given_));
      left->dims = *dims;
      left->scale = divide ? left->scale / right->scale : left->scale * right->scale;
      left->offset = 0.0;
    }
    return left;
  }

  // An RPAREN, operator or power where a factor should start gives "not a unit".
  std::expected<ParsedUnit, std::string> parse_unit_factor() {
    if (pos_ >= tokens_.size()) return std::unexpected(not_a_unit(given_));
    const Token& tok = tokens_[pos_];
    ParsedUnit unit;
    switch (tok.kind) {
      case Tok::ONE: ++pos_; break;
      case Tok::LPAREN: {
        ++pos_;
        auto inner = parse_unit_product();
        if (!inner) return inner;
        if (pos_ >= tokens_.size() || tokens_[pos_].kind != Tok::RPAREN) return std::unexpected(UNBALANCED);
        ++pos_;
        unit = *inner;
        break;
      }
      case Tok::WORD: {
        auto w = read_word(tok.text);
        if (!w) return std::unexpected(unknown_unit(tok.text));
        ++pos_;
        unit = *w;
        break;
      }
      case Tok::RPAREN:
      case Tok::STAR:
      case Tok::SLASH:
      case Tok::POWER: return std::unexpected(not_a_unit(given_));
    }
    // A power binds only to the factor just before it, so "m/s^2" divides by s². The scale is
    // raised to num/den as a double: "cm^2" has scale 1e-4. An unreadable exponent is reported
    // before the offset check.
    if (pos_ < tokens_.size() && tokens_[pos_].kind == Tok::POWER) {
      auto r = parse_rational(exponent_text(tokens_[pos_].text));
      ++pos_;
      if (!r) return std::unexpected(not_a_unit(given_));
      if (unit.offset != 0.0) return std::unexpected(OFFSET_POWER);
      auto dims = scale_dims(unit.dims, *r);
      if (!dims) return std::unexpected(not_a_unit(given_));
      unit.dims = *dims;
      unit.scale = f64::f64_pow(unit.scale, static_cast<double>(r->num) / static_cast<double>(r->den));
    }
    return unit;
  }

  const std::vector<Token>& tokens_;
  std::string_view given_;
  size_t pos_ = 0;
};

}  // namespace

namespace {

// Error messages quote the caller's text as given, not the normalized text.
std::expected<ParsedUnit, std::string> parse_quantity_text(std::string_view unit_text) {
  std::string prepared = normalize_unit_text(unit_text);
  std::string_view trimmed = num::trim_white_space(prepared);
  // Count characters only up to the limit, so a huge text costs no more than needed.
  size_t count = 0;
  // The count stops once it passes the limit, so at most 61 code points are ever decoded.
  for (size_t pos = 0; count <= MAX_UNIT_CHARS;) {
    auto d = text::decode_utf8(trimmed, pos);
    if (!d) break;
    ++count;
    pos = d->next;
  }
  if (trimmed.empty() || count > MAX_UNIT_CHARS) return std::unexpected(EMPTY_OR_OVERSIZED);
  std::vector<Token> tokens;
  if (!tokenize(trimmed, tokens)) return std::unexpected(not_a_unit(unit_text));
  return UnitParser(tokens, unit_text).parse_all();
}

// Readings of the unit texts a thread has met, since every number input reads its unit (or
// its kind's SI unit) on every compute. Short texts only, and the table starts afresh when
// full, so it stays small whatever the input.
constexpr size_t UNIT_CACHE_MAX_TEXT = 48;
constexpr size_t UNIT_CACHE_MAX_ENTRIES = 256;

}  // namespace

// Texts over 48 bytes bypass the cache. Failures are cached too, keyed on the exact bytes, so
// "m/s" and "m / s" are separate entries. At 256 entries the whole table is cleared before the new
// one is inserted.
std::expected<ParsedUnit, std::string> parse_quantity(std::string_view unit_text) {
  if (unit_text.size() > UNIT_CACHE_MAX_TEXT) return parse_quantity_text(unit_text);
  thread_local std::unordered_map<std::string, std::expected<ParsedUnit, std::string>> cache;
  std::string key(unit_text);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() >= UNIT_CACHE_MAX_ENTRIES) cache.clear();
  return cache.emplace(std::move(key), parse_quantity_text(unit_text)).first->second;
}

// ---- Values with units ---------------------------------------------------------------------

std::optional<ValueUnit> split_value_unit(std::string_view text, std::string_view default_unit) {
  // Empty text, or white space only, gives nothing.
  size_t pos = 0;
  while (auto d = text::decode_utf8(text, pos)) {
    if (!text::is_white_space(d->cp)) break;
    pos = d->next;
  }
  if (pos >= text.size()) return std::nullopt;
  auto at = [&](size_t i) -> char { return i < text.size() ? text[i] : '\0'; };
  size_t start = pos;
  size_t i = pos;
  // An optional sign, then digits with an optional fraction, "5." included, or a point followed by
  // a digit. Anything else, "." alone for one, gives nothing.
  if (at(i) == '+' || at(i) == '-') ++i;
  if (is_ascii_digit(at(i))) {
    while (is_ascii_digit(at(i))) ++i;
    if (at(i) == '.') {
      ++i;
      while (is_ascii_digit(at(i))) ++i;
    }
  } else if (at(i) == '.' && is_ascii_digit(at(i + 1))) {
    ++i;
    while (is_ascii_digit(at(i))) ++i;
  } else {
    return std::nullopt;
  }
  // An exponent belongs to the number only when complete, so "3eV" is 3 electronvolts.
  if (at(i) == 'e' || at(i) == 'E') {
    size_t j = i + 1;
    if (at(j) == '+' || at(j) == '-') ++j;
    if (is_ascii_digit(at(j))) {
      while (is_ascii_digit(at(j))) ++j;
      i = j;
    }
  }
  // The scanned span is parsed, and the trimmed rest is the unit, with the default used when
  // nothing follows: "3 km" is 3 and "km", and "3" with default "m" is 3 and "m".
  auto number = num::parse_float_text(text.substr(start, i - start));
  if (!number) return std::nullopt;
  std::string_view rest = num::trim_white_space(text.substr(i));
  return ValueUnit{*number, std::string(rest.empty() ? default_unit : rest)};
}

// Always takes the default unit. The conversion to double rounds integers beyond 2^53.
ValueUnit split_value_unit(int64_t value, std::string_view default_unit) {
  return ValueUnit{static_cast<double>(value), std::string(default_unit)};
}

ValueUnit split_value_unit(double value, std::string_view default_unit) {
  return ValueUnit{value, std::string(default_unit)};
}

double to_si(double value, const ParsedUnit& unit, bool difference_kind) {
  // The offset of a difference kind is taken as 0, not skipped: -0 °C becomes +0 either way.
  double offset = difference_kind ? 0.0 : unit.offset;
  // 20 °C gives 20·1 + 273.15 = 293.15, and for a difference kind it gives 20.
  return value * unit.scale + offset;
}

// An unreadable unit is reported before the dimension is compared.
std::expected<double, QuantityFailure> quantity_to_si(const ValueUnit& value, const Dims& kind_dim,
                                                      bool difference_kind) {
  auto unit = parse_quantity(value.unit);
  if (!unit) return std::unexpected(QuantityFailure::UNREADABLE_UNIT);
  if (!unit_matches(*unit, kind_dim)) return std::unexpected(QuantityFailure::WRONG_DIMENSION);
  return to_si(value.number, *unit, difference_kind);
}

}  // namespace ov::engine
