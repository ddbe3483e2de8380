// The explanation filler: placeholders looked up in the context's inputs and outputs, values
// written by the program's number formatting.
#include "ov/explain/explain.h"

#include <cmath>

#include "ov/num/number_text.h"

namespace ov::explain {
namespace {

// Six significant digits, passed to num::format_number for every number that is not written as a
// plain integer, including both parts of a complex value.
constexpr int EXPLAIN_DIGITS = 6;

// The checks are ASCII only, so a placeholder name never accepts bytes above 127 or letters that
// depend on the locale.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A member of an object, or null pointer for a missing member or a value that is not an object.
const json::Value* object_member(const json::Value& object, std::string_view key) {
  return object.is_object() ? object.find(key) : nullptr;
}

const json::Value* entry_in(const json::Value* map, std::string_view name) {
  return map ? object_member(*map, name) : nullptr;
}

// A missing or null unit gives an empty text, a string is taken as is, and any other JSON value is
// written as JSON text; "1" also counts as no unit, so {val:x} prints no trailing unit for it and
// {unit:x} fails.
std::string unit_text(const json::Value& entry) {
  const json::Value* unit = entry.find("unit");
  std::string text;
  if (unit == nullptr || unit->is_null())
    text.clear();
  else if (unit->is_string())
    text = unit->as_string();
  else
    text = json::write(*unit);
  if (text == "1") text.clear();
  return text;
}

// Parses the number's own source text; text that does not parse becomes NaN, which the complex
// branch of format_value then rejects.
double read_double(const json::Value& number) {
  return num::parse_float_text(number.number_text()).value_or(std::nan(""));
}

}  // namespace

// The kind is everything before the first colon, so "out:bmi} kg" gives kind Out, name "bmi" and
// consumed 3 + 1 + 3 + 1 = 8, while "note: x}" fails because "note" is not a kind.
std::optional<Placeholder> parse_placeholder(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind_text = text.substr(0, colon);
  PlaceholderKind kind;
  if (kind_text == "in")
    kind = PlaceholderKind::In;
  else if (kind_text == "out")
    kind = PlaceholderKind::Out;
  else if (kind_text == "val")
    kind = PlaceholderKind::Val;
  else if (kind_text == "unit")
    kind = PlaceholderKind::Unit;
  else
    return std::nullopt;
  size_t close = text.find('}', colon + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = text.substr(colon + 1, close - colon - 1);
  // A name must start with a letter or an underscore and hold only letters, digits and
  // underscores; an empty name such as "in:}" fails.
  if (name.empty() || !(is_ascii_letter(name[0]) || name[0] == '_')) return std::nullopt;
  for (char c : name)
    if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '_')) return std::nullopt;
  return Placeholder{kind, name, kind_text.size() + 1 + name.size() + 1};
}

// If the context has no "inputs" or "outputs" object, that pointer is null and every placeholder
// that looks only there fails.
std::optional<std::string> fill_template(std::string_view tpl, const json::Value& context) {
  const json::Value* inputs = object_member(context, "inputs");
  const json::Value* outputs = object_member(context, "outputs");
  std::string out;
  out.reserve(tpl.size() + 32);
  // When a placeholder fails, the failure is recorded and the scan goes on to the end, but the
  // built text is then discarded.
  bool ok = true;
  std::string_view rest = tpl;
  while (true) {
    size_t brace = rest.find('{');
    if (brace == std::string_view::npos) {
      out += rest;
      break;
    }
    out += rest.substr(0, brace);
    // The brace is consumed before parsing, so a brace that is not a placeholder is written back
    // and the scan resumes just after it; "{{in:x}" gives "{" followed by the filled placeholder.
    rest.remove_prefix(brace + 1);
    std::optional<Placeholder> p = parse_placeholder(rest);
    if (!p) {
      out.push_back('{');
      continue;
    }
    const json::Value* entry = nullptr;
    switch (p->kind) {
      case PlaceholderKind::In: entry = entry_in(inputs, p->name); break;
      case PlaceholderKind::Out: entry = entry_in(outputs, p->name); break;
      // val and unit look in outputs first, so a symbol present in both maps shows its output
      // entry.
      case PlaceholderKind::Val:
      case PlaceholderKind::Unit:
        entry = entry_in(outputs, p->name);
        if (entry == nullptr) entry = entry_in(inputs, p->name);
        break;
    }
    // The placeholder is removed before the entry is checked, so a failed placeholder adds nothing
    // to the text.
    rest.remove_prefix(p->consumed);
    if (entry == nullptr || !entry->is_object()) {
      ok = false;
      continue;
    }
    std::string unit = unit_text(*entry);
    // An empty unit still counts as a failure, even though the empty text is appended.
    if (p->kind == PlaceholderKind::Unit) {
      if (unit.empty()) ok = false;
      out += unit;
      continue;
    }
    const json::Value* value = entry->find("value");
    std::optional<std::string> text = value ? format_value(*value) : std::nullopt;
    if (!text) {
      ok = false;
      continue;
    }
    out += *text;
    // The value and the unit are joined by one space; {"value": 70, "unit": "kg"} gives "70 kg",
    // and a unit of "1" gives just "70".
    if (!unit.empty()) {
      out.push_back(' ');
      out += unit;
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> format_value(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::Null: return std::nullopt;
    case json::Value::Kind::Bool: return std::string(value.as_bool() ? "yes" : "no");
    case json::Value::Kind::Number: {
      const std::string& text = value.number_text();
      // Integer text is kept with all its digits, even beyond double precision, and "-0" becomes
      // "0"; any text with a point or an exponent goes through a double and is shown to six
      // significant digits.
      if (text.find_first_of(".eE") == std::string::npos) return text == "-0" ? std::string("0") : text;
      return num::format_number(read_double(value), EXPLAIN_DIGITS);
    }
    case json::Value::Kind::String: return value.as_string();
    case json::Value::Kind::Array: {
      std::string out = "[";
      bool first = true;
      for (const json::Value& item : value.as_array()) {
        std::optional<std::string> t = format_value(item);
        if (!t) return std::nullopt;
        if (!first) out += ", ";
        first = false;
        out += *t;
      }
      out.push_back(']');
      return out;
    }
    case json::Value::Kind::Object: {
      const json::Value::Object& members = value.as_object();
      const json::Value* re = value.find("re");
      const json::Value* im = value.find("im");
      // Only an object with exactly the two members re and im is complex; it is written as "r + i"
      // or "r - |i|", followed by "i", and a negative-zero imaginary part takes the minus sign.
      if (members.size() == 2 && re && im) {
        if (!re->is_number() || !im->is_number()) return std::nullopt;
        double r = read_double(*re), i = read_double(*im);
        if (std::isnan(r) || std::isnan(i)) return std::nullopt;
        bool negative = i < 0 || (i == 0 && std::signbit(i));
        return num::format_number(r, EXPLAIN_DIGITS) + " " + (negative ? "-" : "+") + " " +
               num::format_number(std::fabs(i), EXPLAIN_DIGITS) + "i";
      }
      // Any other object is written as "{key: value, ...}" in member order with unquoted keys, and
      // one member without text makes the whole value fail.
      std::string out = "{";
      bool first = true;
      for (const json::Value::Member& m : members) {
        std::optional<std::string> t = format_value(m.second);
        if (!t) return std::nullopt;
        if (!first) out += ", ";
        first = false;
        out += m.first;
        out += ": ";
        out += *t;
      }
      out.push_back('}');
      return out;
    }
  }
  // Reached only for a kind outside the listed enumerators.
  return std::nullopt;
}

}  // namespace ov::explain
