// Figure labels and value texts: every function is a plain function of its arguments and gives
// an absent result rather than failing.
#include "ov/figures/labels.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

// Limits are counted in Unicode characters, not bytes, and each applies to the text before any
// entry or unit is added.
constexpr size_t SHORT_TEXT_CHARS = 48;
constexpr size_t LABEL_LIST_LIMIT = 400;
constexpr size_t QUANTITY_LABEL_CHARS = 48;
constexpr size_t AXIS_LABEL_CHARS = 52;

// Empty and "1" both add nothing, so a dimensionless value reads "k = 3", not "k = 3 1".
bool adds_unit(std::string_view unit) { return !unit.empty() && unit != "1"; }

// True only for finite integral values: for an infinity, inf - inf is NaN, which never equals 0.
bool is_whole(double x) { return x - std::trunc(x) == 0; }

}  // namespace

std::string figure_number(double x) {
  // Axis ticks are mostly whole numbers: below 2^53 their decimal digits are exact, so they
  // round to four digits in integer arithmetic (to nearest, ties to even, as format_number
  // rounds), without its general conversion.
  const double a = std::fabs(x);
  // Zero, fractions, non-finite values and magnitudes from 2^53 up go to format_number.
  if (!(a >= 1 && a < 0x1p53 && is_whole(a))) return num::format_number(x, FIGURE_DIGITS);
  uint64_t m = static_cast<uint64_t>(a);
  char digits[20];
  int count = 0;
  for (uint64_t t = m; t != 0; t /= 10) ++count;
  std::string out;
  if (std::signbit(x)) out.push_back('-');
  // Up to four digits nothing is dropped, so 1234 prints as plain 1234 with no exponent.
  if (count <= FIGURE_DIGITS) {
    num::append_decimal(out, m);
    return out;
  }
  // scale is 10^(count - 4), the weight of the dropped digits. For 123456: count 6, scale 100, q
  // 1234, r 56; 2r = 112 exceeds 100, so q becomes 1235 and the text is 1.235e+05.
  uint64_t scale = 1;
  for (int i = FIGURE_DIGITS; i < count; ++i) scale *= 10;
  uint64_t q = m / scale;
  const uint64_t r = m % scale;
  // Halves go to the even quotient: 12345 gives q 1234, r 5, 2r equal to scale 10 with q even, so
  // it stays 1234.
  if (2 * r > scale || (2 * r == scale && (q & 1) != 0)) ++q;
  int exponent = count - 1;
  uint64_t limit = 1;
  for (int i = 0; i < FIGURE_DIGITS; ++i) limit *= 10;
  if (q == limit) {  // carried into one digit more: 99995 gives 1.000e+05
    q = limit / 10;
    ++exponent;
  }
  for (int i = FIGURE_DIGITS; i-- > 0; q /= 10) digits[i] = static_cast<char>('0' + q % 10);
  int end = FIGURE_DIGITS;
  while (end > 1 && digits[end - 1] == '0') --end;
  out.push_back(digits[0]);
  if (end > 1) {
    out.push_back('.');
    out.append(digits + 1, static_cast<size_t>(end - 1));
  }
  out += "e+";
  // The exponent is at least 4 here and is written with two digits, so 5 becomes e+05 while 12
  // stays e+12.
  if (exponent < 10) out.push_back('0');
  num::append_decimal(out, exponent);
  return out;
}

std::optional<double> finite_number(const json::Value& value) {
  if (!value.is_number()) return std::nullopt;
  std::optional<double> x = value.as_f64();
  // A JSON number too large for binary64 gives an infinity or nothing here, and either counts as
  // no number.
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

std::optional<std::string_view> short_value_view(const json::Value& value) {
  if (value.is_bool()) return std::string_view(value.as_bool() ? "yes" : "no");
  if (value.is_string()) {
    const std::string& s = value.as_string();
    // An empty string or one over 48 characters is not short; the view points into the value's own
    // string, so it lives only as long as the value.
    if (!s.empty() && text::char_count(s) <= SHORT_TEXT_CHARS) return s;
  }
  return std::nullopt;
}

std::optional<std::string> short_value_text(const json::Value& value) {
  if (std::optional<std::string_view> v = short_value_view(value)) return std::string(*v);
  return std::nullopt;
}

std::optional<std::string> input_value_text(const engine::InputValue& value) {
  using IV = engine::InputValue;
  // JSON booleans read true/false here, unlike the yes/no of short_value_text.
  if (const auto* s = std::get_if<IV::Str>(&value.value)) return s->text;
  if (const auto* i = std::get_if<IV::Int>(&value.value)) return std::to_string(i->value);
  if (const auto* f = std::get_if<IV::Float>(&value.value)) return num::float_repr(f->value);
  const json::Value& j = std::get<IV::Json>(value.value).value;
  if (j.is_bool()) return std::string(j.as_bool() ? "true" : "false");
  if (j.is_string()) return j.as_string();
  // JSON numbers, arrays and objects give nothing; caption_suffix writes those as (list).
  return std::nullopt;
}

std::optional<std::vector<double>> numbers_of_list(const json::Value& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<double> out;
  out.reserve(value.as_array().size());
  for (const json::Value& item : value.as_array()) {
    std::optional<double> x = finite_number(item);
    // One non-finite or non-numeric element rejects the whole list; an empty array gives an empty
    // vector, not nothing.
    if (!x) return std::nullopt;
    out.push_back(*x);
  }
  return out;
}

std::optional<std::pair<double, double>> complex_of_json(const json::Value& value) {
  // A plain finite number counts as a complex with zero imaginary part, so real and complex
  // answers read alike.
  if (std::optional<double> x = finite_number(value)) return std::pair{*x, 0.0};
  if (!value.is_object()) return std::nullopt;
  const json::Value* re = value.find("re");
  const json::Value* im = value.find("im");
  if (!re || !im) return std::nullopt;
  std::optional<double> r = finite_number(*re), i = finite_number(*im);
  if (!r || !i) return std::nullopt;
  return std::pair{*r, *i};
}

std::string complex_text(double re, double im) {
  if (im == 0) return figure_number(re);
  // The sign sits between the parts: (1, -2) gives "1 - 2i".
  return figure_number(re) + " " + (im < 0 ? "-" : "+") + " " + figure_number(std::fabs(im)) + "i";
}

const AnswerOutput* find_output(std::span<const AnswerOutput> outputs, std::string_view symbol) {
  for (const AnswerOutput& o : outputs)
    if (o.symbol == symbol) return &o;
  return nullptr;
}

std::optional<std::string> output_value_label(const AnswerOutput& o) {
  std::string unit_part = adds_unit(o.unit) ? " " + o.unit : std::string();
  if (std::optional<double> x = finite_number(o.value)) return o.symbol + " = " + figure_number(*x) + unit_part;
  // Reached only for objects with re and im, since plain numbers were taken above; no unit is
  // written.
  if (auto c = complex_of_json(o.value)) return o.symbol + " = " + complex_text(c->first, c->second);
  if (o.value.is_array()) {
    size_t n = o.value.as_array().size();
    // An empty list or one over 400 items falls through to the short-text test, which gives
    // nothing for an array.
    if (n >= 1 && n <= LABEL_LIST_LIMIT) {
      if (std::optional<std::vector<double>> xs = numbers_of_list(o.value)) {
        std::string items;
        // At most four items are written: [1, 2, 3, 4, 5] becomes "v = [1, 2, 3, 4, ...]" plus the
        // unit.
        for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
          if (i) items += ", ";
          items += figure_number((*xs)[i]);
        }
        return o.symbol + " = [" + items + (n > 4 ? ", ..." : "") + "]" + unit_part;
      }
    }
  }
  if (std::optional<std::string> t = short_value_text(o.value)) return o.symbol + " = " + *t;
  return std::nullopt;
}

std::string output_name_text(std::span<const AnswerOutput> outputs, std::string_view symbol) {
  const AnswerOutput* o = find_output(outputs, symbol);
  // An unknown symbol names itself; a known one prefers its meaning, else its symbol.
  if (o == nullptr) return std::string(symbol);
  return o->meaning.empty() ? o->symbol : o->meaning;
}

std::optional<std::string> output_short_text(std::span<const AnswerOutput> outputs,
                                             const std::optional<std::string>& symbol) {
  if (!symbol) return std::nullopt;
  const AnswerOutput* o = find_output(outputs, *symbol);
  return o ? short_value_text(o->value) : std::nullopt;
}

namespace {

// The same first-match search as find_output for any row type with symbol and value, so both
// numeric_output overloads share numeric_in.
template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view symbol) {
  for (const Row& r : rows)
    if (r.symbol == symbol) return &r;
  return nullptr;
}

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The reading of numeric_output as a plain double, NaN for none: a sampled answer is read
// many times, and an optional handed through each step costs more than the reading.
template <class Row>
double numeric_in(std::span<const Row> rows, const QuantityRef& ref) {
  const Row* o = find_row(rows, ref.symbol);
  if (o == nullptr) return NOT_A_NUMBER;
  const json::Value* v = &o->value;
  // An entry reference reads one item of a list output; an index at or past the end gives NaN.
  if (!ref.is_whole()) {
    const json::Value::Array& items = o->value.as_array();
    if (!o->value.is_array() || items.size() <= *ref.entry) return NOT_A_NUMBER;
    v = &items[*ref.entry];
  }
  // A missing output, a non-number item and a non-finite number all end as NaN.
  return finite_number(*v).value_or(NOT_A_NUMBER);
}

std::optional<double> unless_nan(double x) {
  if (std::isnan(x)) return std::nullopt;
  return x;
}

}  // namespace

std::optional<double> numeric_output(std::span<const AnswerOutput> outputs, const QuantityRef& ref) {
  return unless_nan(numeric_in(outputs, ref));
}

std::optional<double> numeric_output(std::span<const engine::OutputValue> rows, const QuantityRef& ref) {
  return unless_nan(numeric_in(rows, ref));
}

double numeric_output_or_nan(std::span<const AnswerOutput> outputs, const QuantityRef& ref) {
  return numeric_in(outputs, ref);
}

double numeric_output_or_nan(std::span<const engine::OutputValue> rows, const QuantityRef& ref) {
  return numeric_in(rows, ref);
}

std::optional<std::string> output_short_text(std::span<const engine::OutputValue> rows,
                                             const std::optional<std::string>& symbol) {
  if (!symbol) return std::nullopt;
  const engine::OutputValue* o = find_row(rows, *symbol);
  return o ? short_value_text(o->value) : std::nullopt;
}

std::optional<std::string_view> output_short_view(std::span<const AnswerOutput> outputs,
                                                  const std::optional<std::string>& symbol) {
  if (!symbol) return std::nullopt;
  const AnswerOutput* o = find_output(outputs, *symbol);
  return o ? short_value_view(o->value) : std::nullopt;
}

std::optional<std::string_view> output_short_view(std::span<const engine::OutputValue> rows,
                                                  const std::optional<std::string>& symbol) {
  if (!symbol) return std::nullopt;
  const engine::OutputValue* o = find_row(rows, *symbol);
  return o ? short_value_view(o->value) : std::nullopt;
}

std::string quantity_label(std::span<const AnswerOutput> outputs, const QuantityRef& ref) {
  const AnswerOutput* o = find_output(outputs, ref.symbol);
  std::string base = o && !o->meaning.empty() ? o->meaning : ref.symbol;
  std::string unit_part = o && adds_unit(o->unit) ? " (" + o->unit + ")" : std::string();
  // Entries count from one: entry 0 of mass in kg reads "Mass, entry 1 (kg)"; only the base is
  // shortened, so entry and unit are always shown whole.
  std::string entry_part = ref.entry ? ", entry " + num::decimal_text(*ref.entry + 1) : std::string();
  return shorten_label(capitalize_first(base), QUANTITY_LABEL_CHARS) + entry_part + unit_part;
}

std::vector<std::string> answer_lines(std::span<const std::string> labels,
                                      std::span<const std::optional<double>> values) {
  std::vector<std::string> out;
  out.reserve(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    // Labels set the count: a missing value reads "no answer", and values past the last label are
    // ignored.
    const std::optional<double> v = i < values.size() ? values[i] : std::nullopt;
    out.push_back(labels[i] + ": " + (v ? figure_number(*v) : std::string("no answer")));
  }
  return out;
}

std::string input_axis_label(const PlanInput& p) {
  return shorten_label(capitalize_first(p.label), AXIS_LABEL_CHARS) +
         (adds_unit(p.axis_unit) ? " (" + p.axis_unit + ")" : std::string());
}

std::string varied_item_label(const PlanInput& p) {
  if (p.text_form) return "the number in " + p.name;
  if (p.form == PlanForm::Whole) return p.name;
  if (p.matrix_columns) {
    // Matrix entries are numbered row by row from one: entry_index 5 with 3 columns gives [2,3]. A
    // column count of zero is read as one so the division never divides by zero.
    size_t c = *p.matrix_columns == 0 ? 1 : *p.matrix_columns;
    return p.name + "[" + num::decimal_text(p.entry_index / c + 1) + "," + num::decimal_text(p.entry_index % c + 1) +
           "]";
  }
  return p.name + "[" + num::decimal_text(p.entry_index + 1) + "]";
}

std::string shorten_label(std::string_view text, size_t n) {
  if (text::char_count(text) <= n) return std::string(text);
  // The cut leaves room for the dots: n = 48 keeps 45 characters plus "...", 48 in all; n below 3
  // keeps none.
  size_t keep = n >= 3 ? n - 3 : 0;
  return std::string(text.substr(0, text::byte_offset(text, keep))) + "...";
}

std::string capitalize_first(std::string_view text) {
  std::optional<text::Decoded> first = text::decode_utf8(text, 0);
  if (!first) return std::string();
  return text::to_upper(text.substr(0, first->next)) + std::string(text.substr(first->next));
}

std::string decapitalize_first(std::string_view text) {
  std::vector<char32_t> word;
  size_t pos = 0;
  // Collects the first word's code points, skipping leading white space and stopping at the white
  // space after it.
  while (std::optional<text::Decoded> d = text::decode_utf8(text, pos)) {
    if (text::is_white_space(d->cp)) {
      if (!word.empty()) break;
    } else {
      word.push_back(d->cp);
    }
    pos = d->next;
  }
  // Only a word like "Speed" is lowered: at least two characters, a capital then all lower case.
  // "DNA", "CO2", "A" and "pH" come back unchanged.
  if (word.size() < 2 || !u_isupper(static_cast<UChar32>(word[0]))) return std::string(text);
  for (size_t i = 1; i < word.size(); ++i)
    if (!u_islower(static_cast<UChar32>(word[i]))) return std::string(text);
  std::optional<text::Decoded> first = text::decode_utf8(text, 0);
  return text::to_lower(text.substr(0, first->next)) + std::string(text.substr(first->next));
}

std::string strip_parenthetical(std::string_view text) {
  // Only a final group after a space counts: "Force (N)" gives "Force", while "f(x)" stays as it
  // is.
  if (text.empty() || text.back() != ')') return std::string(text);
  size_t open = text.rfind(" (");
  if (open == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, open));
}

engine::InputList with_text_input(const engine::InputList& inputs, std::string_view name, std::string_view text) {
  // Works on a copy; every input of that name becomes a text value, and an absent name leaves the
  // copy equal to inputs.
  engine::InputList out = inputs;
  for (auto& [n, v] : out)
    if (n == name) v = engine::InputValue::str(std::string(text));
  return out;
}

std::vector<size_t> series_like(std::span<const ListCandidate> candidates, const ListCandidate& reference,
                                size_t limit) {
  auto all_whole = [](const std::vector<double>& xs) {
    for (double x : xs)
      if (!is_whole(x)) return false;
    return true;
  };
  const std::string& rs = reference.output->symbol;
  const bool ref_whole = all_whole(reference.numbers);
  // Related means equal, sharing more than two leading or trailing characters, or both under three
  // characters: x_max and x_min share "x_m"; a and b are both short.
  auto related = [&](const std::string& s) {
    if (s == rs) return true;
    size_t lead = 0;
    while (lead < s.size() && lead < rs.size() && s[lead] == rs[lead]) ++lead;
    size_t trail = 0;
    while (trail < s.size() && trail < rs.size() && s[s.size() - 1 - trail] == rs[rs.size() - 1 - trail]) ++trail;
    return lead > 2 || trail > 2 || (s.size() < 3 && rs.size() < 3);
  };
  std::vector<size_t> out;
  // The scan stops once limit positions are found; the reference itself passes every test if it is
  // among the candidates.
  for (size_t i = 0; i < candidates.size() && out.size() < limit; ++i) {
    const ListCandidate& c = candidates[i];
    if (c.numbers.size() != reference.numbers.size()) continue;
    if (c.output->unit != reference.output->unit) continue;
    // Lists of all whole numbers only match lists of all whole numbers, and likewise for lists
    // with fractions.
    if (all_whole(c.numbers) != ref_whole) continue;
    if (!related(c.output->symbol)) continue;
    out.push_back(i);
  }
  return out;
}

}  // namespace ov::figures
