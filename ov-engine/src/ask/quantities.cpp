// Units after numbers, written lists and the comparisons of stated values.
#include "ov/ask/quantities.h"

#include <algorithm>
#include <cmath>

#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::ask {

// The floor of 1e-300 lets two zeros compare equal, since 0 <= tolerance * 1e-300. Example with
// tolerance 1e-6: 100 and 100.00005 differ by 5e-5, which is within 1e-6 * 100.00005, so they
// count as equal. A NaN or infinity on either side is never equal.
bool near_equal(double a, double b, double tolerance) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return std::fabs(a - b) <= tolerance * std::max({std::fabs(a), std::fabs(b), 1e-300});
}

// Each token that parse_quantity reads replaces the reading, so the longest readable prefix wins.
// Example "5 mg/L": "mg" reads (1 token), "mg/" is skipped for its trailing "/", and "mg/L" reads
// (3 tokens).
std::optional<UnitReading> read_unit_after(const TokenList& tokens, size_t position) {
  std::string text;
  std::optional<UnitReading> reading;
  for (size_t i = 1; i <= 7; ++i) {
    // The second test stops the loop if position + i wraps around.
    if (position + i >= tokens.size() || position + i < position) break;
    const QuestionToken& t = tokens[position + i];
    // Only the first unit token may have a space before it, so "5 m per s" ends after "m".
    if (i >= 2 && t.space_before) break;
    switch (t.token_kind) {
      // A list token, or a symbol outside the accepted set, ends the run with the longest reading
      // found so far.
      case TokenKind::List: return reading;
      case TokenKind::Symbol: {
        const std::string& r = t.raw_text;
        bool taken = i == 1 ? (r == "%" || r == "\u00B0")
                            : (r == "/" || r == "^" || r == "*" || r == "(" || r == ")" || r == "\u00B0" || r == "%" ||
                               r == "-");
        if (!taken) return reading;
        break;
      }
      case TokenKind::Number:
        // A number right after the number cannot start a unit, but a later one can, as the "2" in
        // "m^2".
        if (i == 1) return reading;
        break;
      case TokenKind::Word: break;
    }
    text += t.raw_text;
    const char last = text.back();
    // A text ending in an operator or "(" waits for the next token instead of being parsed, since
    // it cannot be a complete unit.
    if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
    if (auto parsed = engine::parse_quantity(text)) reading = UnitReading{text, i, *parsed};
  }
  return reading;
}

namespace {

// Arrays of numbers and arrays, nesting at most three levels, each at most 2000 elements.
bool passes_shape(const json::Value& v, size_t level) {
  // Called with level 1, so the `level >= 3` test allows at most three levels of brackets. An
  // element that is neither a number nor an array rejects the whole value.
  if (!v.is_array() || v.as_array().size() > MAX_LIST_ELEMENTS) return false;
  for (const json::Value& e : v.as_array()) {
    if (e.is_number()) continue;
    if (!e.is_array() || level >= 3 || !passes_shape(e, level + 1)) return false;
  }
  return true;
}

bool is_ws(char32_t c) { return text::is_white_space(c); }

std::optional<double> finite_number(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  std::optional<double> x = num::parse_float_text(v.number_text());
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

}  // namespace

std::optional<std::pair<json::Value, size_t>> parse_bracket_list(std::u32string_view s, size_t pos, size_t depth) {
  // Depth counts from 0 and is checked before each nested "[". The deeper limit is applied
  // afterwards by passes_shape in read_list_value.
  if (depth > 3 || pos >= s.size() || s[pos] != U'[') return std::nullopt;
  ++pos;
  json::Value::Array items;
  while (true) {
    while (pos < s.size() && is_ws(s[pos])) ++pos;
    if (pos >= s.size()) return std::nullopt;
    if (s[pos] == U'[') {
      auto nested = parse_bracket_list(s, pos, depth + 1);
      if (!nested) return std::nullopt;
      items.push_back(std::move(nested->first));
      pos = nested->second;
    } else if (s[pos] == U']') {
      return std::make_pair(json::Value::from_array(std::move(items)), pos + 1);
    } else {
      std::string run;
      while (pos < s.size() && ((s[pos] >= U'0' && s[pos] <= U'9') || s[pos] == U'+' || s[pos] == U'-' ||
                                s[pos] == U'.' || s[pos] == U'e' || s[pos] == U'E'))
        run.push_back(static_cast<char>(s[pos++]));
      // A run with no digit, such as a lone "-" or "e", is rejected and is not parsed as a number.
      if (run.empty() || run.find_first_of("0123456789") == std::string::npos) return std::nullopt;
      std::optional<double> x = num::parse_float_text(run);
      if (!x || !std::isfinite(*x)) return std::nullopt;
      items.push_back(json::Value::from_f64(*x));
    }
    // This is checked after each element, so an overlong list fails as soon as it reaches
    // MAX_LIST_ELEMENTS + 1 elements.
    if (items.size() > MAX_LIST_ELEMENTS) return std::nullopt;
    while (pos < s.size() && is_ws(s[pos])) ++pos;
    if (pos >= s.size()) return std::nullopt;
    if (s[pos] == U',') {
      ++pos;
    } else if (s[pos] != U']') {
      return std::nullopt;
    }
  }
}

std::optional<json::Value> read_list_value(std::string_view input) {
  std::string s(num::trim_white_space(input));
  // Outer parentheses become brackets, so "(3, 4)" is read as "[3, 4]" by both readers.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = "[" + s.substr(1, s.size() - 2) + "]";
  std::optional<json::Value> value;
  if (auto doc = json::read(s, json::ReadOptions{.max_depth = 8})) {
    value = std::move(*doc);
  } else {
    std::vector<char32_t> cps = text::code_points(s);
    std::u32string_view chars(cps.data(), cps.size());
    auto parsed = parse_bracket_list(chars, 0, 0);
    // The lenient reader must consume every character; trailing text after the closing "]" rejects
    // the value.
    if (!parsed || parsed->second != chars.size()) return std::nullopt;
    value = std::move(parsed->first);
  }
  if (!passes_shape(*value, 1)) return std::nullopt;
  return value;
}

bool lists_equal(const json::Value& a, const json::Value& b) {
  if (a.is_array() && b.is_array()) {
    const auto& x = a.as_array();
    const auto& y = b.as_array();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!lists_equal(x[i], y[i])) return false;
    return true;
  }
  // Where either side is not an array, both must be finite numbers. A number compared with an
  // array is therefore unequal.
  std::optional<double> x = finite_number(a), y = finite_number(b);
  return x && y && near_equal(*x, *y, 1e-9);
}

namespace {

std::optional<json::Value> string_as_list(const std::string& s) {
  if (auto list = read_list_value(s)) return list;
  // A bare comma-separated text is retried inside brackets, so "1, 2, 3" reads as [1, 2, 3] and
  // "5" as [5].
  return read_list_value("[" + s + "]");
}

bool arrays_agree(const json::Value::Array& x, const json::Value::Array& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (!values_agree(x[i], y[i], false)) return false;
  return true;
}

}  // namespace

bool values_agree(const json::Value& a, const json::Value& b, bool by_si) {
  if (by_si) {
    const json::Value* sa = a.is_object() ? a.find("si") : nullptr;
    const json::Value* sb = b.is_object() ? b.find("si") : nullptr;
    if (!sa || !sb) return false;
    std::optional<double> x = finite_number(*sa), y = finite_number(*sb);
    return x && y && near_equal(*x, *y, 1e-6);
  }
  if (a.is_number()) {
    std::optional<double> x = finite_number(a), y = finite_number(b);
    return x && y && near_equal(*x, *y, 1e-6);
  }
  if (a.is_string() && b.is_string()) {
    std::optional<json::Value> la = string_as_list(a.as_string());
    // The second string is only read as a list when the first one was.
    std::optional<json::Value> lb = la ? string_as_list(b.as_string()) : std::nullopt;
    if (la && lb) return values_agree(*la, *lb, false);
    // Otherwise the comparison goes token by token: numbers at the same position agree within 1e-9
    // and every other token must match byte for byte. So "5 mg" agrees with "5.0 mg".
    TokenList ta = tokenize_question(a.as_string());
    TokenList tb = tokenize_question(b.as_string());
    if (ta.size() != tb.size()) return false;
    for (size_t i = 0; i < ta.size(); ++i) {
      if (ta[i].token_kind == TokenKind::Number && tb[i].token_kind == TokenKind::Number) {
        if (!near_equal(ta[i].number_value, tb[i].number_value, 1e-9)) return false;
      } else if (ta[i].raw_text != tb[i].raw_text) {
        return false;
      }
    }
    return true;
  }
  if (a.is_array() && b.is_array()) return arrays_agree(a.as_array(), b.as_array());
  // A list written as text agrees with an array when its elements agree one by one.
  if ((a.is_array() && b.is_string()) || (a.is_string() && b.is_array())) {
    const json::Value& arr = a.is_array() ? a : b;
    const json::Value& str = a.is_string() ? a : b;
    std::optional<json::Value> list = string_as_list(str.as_string());
    return list && arrays_agree(list->as_array(), arr.as_array());
  }
  // Everything else, such as objects without by_si, booleans and null, must be equal as JSON
  // values.
  return a == b;
}

json::Value input_value_to_json(const engine::InputValue& value) {
  using engine::InputValue;
  if (auto s = std::get_if<InputValue::Str>(&value.value)) return json::Value::from_string(s->text);
  if (auto i = std::get_if<InputValue::Int>(&value.value)) return json::Value::from_i64(i->value);
  if (auto f = std::get_if<InputValue::Float>(&value.value)) return json::Value::from_f64(f->value);
  return std::get<InputValue::Json>(value.value).value;
}

}  // namespace ov::ask
