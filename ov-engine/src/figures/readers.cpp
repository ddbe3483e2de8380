// The number-text, assignment and formula readers: each recognises its whole text or gives
// nothing.
#include "ov/figures/readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

// The assignment and formula readers refuse texts over 400 bytes; at most six assignments or six
// distinct formula variables are accepted.
constexpr size_t MAX_READER_BYTES = 400;
constexpr size_t MAX_ASSIGNMENTS = 6;
constexpr size_t MAX_FORMULA_VARIABLES = 6;

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool name_char(char c) { return ascii_letter(c) || ascii_digit(c) || c == '_'; }

// Lowers ASCII letters only; other bytes, including UTF-8, pass unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<NumberText> read_number_text(std::string_view raw) {
  const std::string_view trimmed = num::trim_white_space(raw);
  constexpr std::string_view MINUS_SIGN = "\xE2\x88\x92";  // U+2212
  // The Unicode minus becomes "-" everywhere in the text, in the unit as well as the sign.
  std::string t;
  t.reserve(trimmed.size());
  for (size_t i = 0; i < trimmed.size();) {
    if (trimmed.substr(i, MINUS_SIGN.size()) == MINUS_SIGN) {
      t.push_back('-');
      i += MINUS_SIGN.size();
    } else {
      t.push_back(trimmed[i++]);
    }
  }
  // Empty text or a lone sign gives nothing.
  if (t.empty()) return std::nullopt;
  size_t pos = 0;
  if (t[0] == '+' || t[0] == '-') pos = 1;
  if (pos == t.size()) return std::nullopt;
  size_t mantissa_start = pos;
  bool digit = false;
  while (pos < t.size() && (ascii_digit(t[pos]) || t[pos] == '.')) digit |= ascii_digit(t[pos++]);
  if (pos == mantissa_start || !digit) return std::nullopt;
  size_t end = pos;
  // An "e" with no digits after it stays in the unit, so "5em" reads as 5 with the unit "em".
  if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
    size_t q = pos + 1;
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
    size_t digits_start = q;
    while (q < t.size() && ascii_digit(t[q])) ++q;
    if (q > digits_start) end = q;
  }
  // from_chars reads a leading "-" and a mantissa such as ".5", but no leading "+".
  std::string number = t.substr(t[0] == '+' ? 1 : 0, end - (t[0] == '+' ? 1 : 0));
  double value = 0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  // Text that does not parse whole, or that overflows, gives nothing.
  if (r.ec != std::errc() || r.ptr != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  std::string unit(num::trim_white_space(std::string_view(t).substr(end)));
  // A unit starting with an operator or a bracket marks an expression, such as "2*x" or "3 + 4",
  // and gives nothing.
  if (!unit.empty() && std::string_view("(*+-/^").find(unit[0]) != std::string_view::npos) return std::nullopt;
  return NumberText{value, std::move(unit)};
}

// Reads "name = value" or "name: value" pairs separated by white space, commas or semicolons. Each
// value must be true, false, t, f, 1 or 0 in any case. For example, "p=T, q: 0" gives p and q with
// their values' byte ranges.
std::optional<std::vector<Assignment>> read_assignments(std::string_view text) {
  if (text.empty() || text.size() > MAX_READER_BYTES) return std::nullopt;
  auto white = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  std::vector<Assignment> out;
  size_t pos = 0;
  while (true) {
    while (pos < text.size() && (white(text[pos]) || text[pos] == ',' || text[pos] == ';')) ++pos;
    if (pos == text.size()) break;
    if (!(ascii_letter(text[pos]) || text[pos] == '_')) return std::nullopt;
    size_t name_start = pos;
    while (pos < text.size() && name_char(text[pos])) ++pos;
    std::string name(text.substr(name_start, pos - name_start));
    while (pos < text.size() && white(text[pos])) ++pos;
    if (pos == text.size() || (text[pos] != '=' && text[pos] != ':')) return std::nullopt;
    ++pos;
    while (pos < text.size() && white(text[pos])) ++pos;
    size_t value_start = pos;
    while (pos < text.size() && (ascii_letter(text[pos]) || ascii_digit(text[pos]))) ++pos;
    if (pos == value_start) return std::nullopt;
    std::string v = ascii_lower(text.substr(value_start, pos - value_start));
    if (v != "true" && v != "false" && v != "t" && v != "f" && v != "1" && v != "0") return std::nullopt;
    // A repeated name, a seventh pair or any other text refuses the whole input.
    for (const Assignment& a : out)
      if (a.name == name) return std::nullopt;
    if (out.size() == MAX_ASSIGNMENTS) return std::nullopt;
    out.push_back({std::move(name), value_start, pos});
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<Formula> read_formula(std::string_view text) {
  if (text.size() > MAX_READER_BYTES) return std::nullopt;
  static constexpr std::string_view SYMBOLS[] = {"\xC2\xAC",     "\xE2\x86\x92", "\xE2\x86\x94", "\xE2\x87\x92",
                                                 "\xE2\x87\x94", "\xE2\x88\xA7", "\xE2\x88\xA8", "\xE2\x8A\x95"};
  static constexpr std::string_view WORD_OPERATORS[] = {"and",  "or",   "not", "xor",    "nor",
                                                        "nand", "xnor", "iff", "implies"};
  // Accepts only parentheses, operators, the constants 0, 1, true and false, Unicode white space
  // and variable names; any other character refuses the text.
  Formula f;
  size_t operators = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    std::string_view rest = text.substr(pos);
    if (c == '(' || c == ')') {
      ++pos;
      continue;
    }
    if (std::string_view("!&^|~").find(c) != std::string_view::npos) {
      ++operators;
      ++pos;
      continue;
    }
    if (rest.starts_with("<->") || rest.starts_with("<=>")) {
      ++operators;
      pos += 3;
      continue;
    }
    if (rest.starts_with("->") || rest.starts_with("=>")) {
      ++operators;
      pos += 2;
      continue;
    }
    // A "-", "=" or "<" that does not start an arrow, as in "a = b", means the text is not a
    // formula.
    if (c == '-' || c == '=' || c == '<') return std::nullopt;
    // 0 and 1 are constants only when no point, letter or digit follows, so "10" or "0.5" refuses
    // the text.
    if (c == '0' || c == '1') {
      char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
      if (pos + 1 < text.size() && (next == '.' || ascii_letter(next) || ascii_digit(next))) return std::nullopt;
      ++pos;
      continue;
    }
    // Words are compared case-insensitively with the operators and constants; any other word is a
    // variable, recorded at each occurrence with its byte range and original spelling.
    if (ascii_letter(c) || c == '_') {
      size_t start = pos;
      while (pos < text.size() && name_char(text[pos])) ++pos;
      std::string word(text.substr(start, pos - start));
      std::string lower = ascii_lower(word);
      if (std::find(std::begin(WORD_OPERATORS), std::end(WORD_OPERATORS), lower) != std::end(WORD_OPERATORS)) {
        ++operators;
      } else if (lower != "true" && lower != "false") {
        f.occurrences.push_back({start, pos, std::move(word)});
      }
      continue;
    }
    bool matched = false;
    for (std::string_view s : SYMBOLS)
      if (rest.starts_with(s)) {
        ++operators;
        pos += s.size();
        matched = true;
        break;
      }
    if (matched) continue;
    std::optional<text::Decoded> d = text::decode_utf8(text, pos);
    if (d && text::is_white_space(d->cp)) {
      pos = d->next;
      continue;
    }
    return std::nullopt;
  }
  // The variables are the distinct occurrence names in sorted order. At least one operator and one
  // to six variables are needed, so "p" or "p q" gives nothing.
  for (const Occurrence& o : f.occurrences) f.variables.push_back(o.name);
  std::sort(f.variables.begin(), f.variables.end());
  f.variables.erase(std::unique(f.variables.begin(), f.variables.end()), f.variables.end());
  if (operators == 0 || f.variables.empty() || f.variables.size() > MAX_FORMULA_VARIABLES) return std::nullopt;
  return f;
}

}  // namespace ov::figures
