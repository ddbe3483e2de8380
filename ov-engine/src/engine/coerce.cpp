// Input coercion: InputValue from JSON, the value texts that messages quote, number inputs in
// SI, and the typed inputs (text, choice, integer, boolean, vector, matrix, edges) as InputArg.
// Everything here is a pure function of its arguments; the only shared state touched is the
// runtime's per-thread pattern cache, through the edge patterns.
#include "ov/engine/coerce.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "ov/engine/units.h"
#include "ov/num/number_text.h"
#include "ov/py/text.h"
#include "ov/pyre/regex.h"
#include "ov/text/fill.h"
#include "ov/text/unicode.h"

namespace ov::engine {

namespace {

// U+2212 MINUS SIGN, which people paste from typeset text.
constexpr std::string_view MINUS_SIGN = "\u2212";

// Messages, worded once here; "{}" marks are filled in order by text::fill.
constexpr std::string_view MSG_UNKNOWN_TYPE = "{}: unknown input type {}";
// Each message begins with the input's symbol; the values after it are quoted through
// value_repr_text or value_plain_text.
constexpr std::string_view MSG_EXPECTED_TEXT = "{}: expected text, got {}";
constexpr std::string_view MSG_AT_LEAST_ENTRIES = "{}: needs at least {} entries, got {}";
constexpr std::string_view MSG_AT_MOST_ENTRIES = "{}: allows at most {} entries, got {}";
constexpr std::string_view MSG_ONE_OF = "{}: one of {}; got {}";
constexpr std::string_view MSG_TRUE_OR_FALSE = "{}: expected true or false, got {}";
constexpr std::string_view MSG_WHOLE_NUMBER = "{}: expected a whole number, got {}";
constexpr std::string_view MSG_WHOLE_EXACTLY = "{}: expected a whole number written exactly, got {}";
constexpr std::string_view MSG_AT_LEAST = "{}: must be at least {}, got {}";
constexpr std::string_view MSG_AT_MOST = "{}: must be at most {}, got {}";
constexpr std::string_view MSG_EXPECTED_NUMBER = "{}: expected a number, got {}";
constexpr std::string_view MSG_NOT_A_NUMBER = "{}: {} is not a number";
constexpr std::string_view MSG_NOT_FINITE = "{}: {} is not a finite number";
constexpr std::string_view MSG_NOT_RECTANGULAR = "{}: expected a rectangular matrix (rows of equal length)";
// The two forms named here match EDGE_DASH_FORM and EDGE_SPACE_FORM below.
constexpr std::string_view MSG_CANNOT_READ_EDGE = "{}: cannot read the edge {}; write 'A-B 4' or 'A B 4'";
constexpr std::string_view MSG_EDGE_SHAPE = "{}: each edge is (u, v) or (u, v, weight); got {}";
constexpr std::string_view MSG_EDGE_NAMES = "{}: an edge needs two node names; got {}";
constexpr std::string_view MSG_EDGE_WEIGHTS = "{}: give a weight for every edge or for none";
constexpr std::string_view MSG_AT_MOST_ROWS = "{}: allows at most {} rows, got {}";
// Fields in order: symbol, the value's byte size, the byte limit.
constexpr std::string_view MSG_TOO_LONG = "{}: the value is too long ({} bytes; at most {})";

// Fields in order: name, the value as repr text, the kind name with underscores turned to spaces,
// and the kind's unit used as the example.
constexpr std::string_view MSG_CANNOT_READ_QUANTITY =
    "cannot read {}={}: give a number and a unit of {} (e.g. '3 {}').";
constexpr std::string_view MSG_WRONG_UNIT = "{} is a {}: its unit must be like {}, not '{}'.";
constexpr std::string_view MSG_PLAIN_NOT_A_NUMBER = "{}={} is not a number.";

// The edge patterns, as Python-syntax regular expressions: the separator between edges, the
// dash form "A-B 4" (also with an en dash), and the space form "A B 4".
constexpr std::string_view EDGE_SEPARATOR = R"([;,]\s*)";
// Names exclude white space, '-' and the en dash, so in "A-B 4" the dash separates the two names;
// group 3 is the optional weight, whose sign may be '+', '-' or U+2212.
constexpr std::string_view EDGE_DASH_FORM =
    "\\s*([^\\s\\-\u2013]+)\\s*[-\u2013]\\s*([^\\s\\-\u2013]+)(?:\\s+([-+\u2212]?[\\d.]+(?:[eE][-+]?\\d+)?))?\\s*";
// Tried only after the dash form has failed, because its names accept any run of non-space
// characters, "A-B" included.
constexpr std::string_view EDGE_SPACE_FORM = R"(\s*(\S+)\s+(\S+)(?:\s+([-+)"
                                             "\u2212"
                                             R"(]?[\d.]+(?:[eE][-+]?\d+)?))?\s*)";

// Largest magnitude at which every whole binary64 is exactly one integer.
constexpr double EXACT_INTEGER_LIMIT = 9007199254740992.0;  // 2^53

// Nesting beyond which json_value_text abbreviates, so that no built value can exhaust the stack.
constexpr size_t MAX_JSON_TEXT_DEPTH = 64;

// fail carries a message; fail_shape carries none and is used where the value's structure is wrong
// (not a list, a row not a list) or a pattern step errs.
std::unexpected<CoerceError> fail(std::string message) { return std::unexpected(CoerceError{std::move(message)}); }
std::unexpected<CoerceError> fail_shape() { return std::unexpected(CoerceError{std::nullopt}); }

std::string_view trim(std::string_view s) { return num::trim_white_space(s); }

// Every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

// Drops single bytes, so drop must list ASCII characters only; callers pass "," or ",_".
std::string remove_chars(std::string_view s, std::string_view drop) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (drop.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

// Python spelling, matching the Python-like texts used for every other quoted value.
std::string_view bool_text(bool b) { return b ? "True" : "False"; }

// Null unless the value holds raw JSON (bool, null, array or object).
const json::Value* json_of(const InputValue& v) {
  const auto* j = std::get_if<InputValue::Json>(&v.value);
  return j ? &j->value : nullptr;
}

// Writes a Python-like text: null as None, booleans as True/False, strings quoted by str_repr, an
// integer that fits i64 as its digits, and any other number by float_repr, with a non-finite or
// unreadable one shown as NaN.
void append_json_text(std::string& out, const json::Value& v, size_t depth) {
  switch (v.kind()) {
    case json::Value::Kind::Null: out += "None"; return;
    case json::Value::Kind::Bool: out += bool_text(v.as_bool()); return;
    case json::Value::Kind::Number:
      if (auto i = v.as_i64()) {
        out += num::decimal_text(*i);
      } else {
        auto f = v.as_f64();
        out += num::float_repr(f && std::isfinite(*f) ? *f : std::nan(""));
      }
      return;
    case json::Value::Kind::String: out += py::str_repr(v.as_string()); return;
    case json::Value::Kind::Array: {
      // Past 64 levels the rest is written as "[...]" or "{...}", so recursion depth stays
      // bounded.
      if (depth >= MAX_JSON_TEXT_DEPTH) {
        out += "[...]";
        return;
      }
      out += '[';
      bool first = true;
      for (const json::Value& item : v.as_array()) {
        if (!first) out += ", ";
        first = false;
        append_json_text(out, item, depth + 1);
      }
      out += ']';
      return;
    }
    case json::Value::Kind::Object: {
      if (depth >= MAX_JSON_TEXT_DEPTH) {
        out += "{...}";
        return;
      }
      out += '{';
      bool first = true;
      for (const json::Value::Member& m : v.as_object()) {
        if (!first) out += ", ";
        first = false;
        out += py::str_repr(m.first);
        out += ": ";
        append_json_text(out, m.second, depth + 1);
      }
      out += '}';
      return;
    }
  }
}

// A row of a matrix or an edge list given as a list: like input_list_items, except that a text
// is taken character by character.
std::optional<std::vector<InputValue>> row_items(const InputValue& value) {
  // A text row is cut into one Str per decoded UTF-8 sequence, so the row "123" gives ["1", "2",
  // "3"].
  if (const auto* s = std::get_if<InputValue::Str>(&value.value)) {
    std::vector<InputValue> chars;
    size_t pos = 0;
    while (auto d = text::decode_utf8(s->text, pos)) {
      chars.push_back(InputValue::str(s->text.substr(pos, d->next - pos)));
      pos = d->next;
    }
    return chars;
  }
  return input_list_items(value);
}

// The rows of a JSON list whose every item is itself a list (matrix rows, edge triples).
std::expected<std::vector<std::vector<InputValue>>, CoerceError> list_rows(const InputValue& value) {
  // The outer value must be a JSON array or object, and each item a list, an object or a text;
  // anything else fails with no message.
  auto listed = input_list_items(value);
  if (!listed) return fail_shape();
  std::vector<std::vector<InputValue>> rows;
  for (const InputValue& item : *listed) {
    auto row = row_items(item);
    if (!row) return fail_shape();
    rows.push_back(std::move(*row));
  }
  return rows;
}

// The number of items input_list_items would give, without copying them.
size_t list_item_count(const InputValue& value) {
  // Only a JSON array or object counts; texts, numbers and other JSON count 0, leaving the refusal
  // to the caller's later steps.
  const json::Value* j = json_of(value);
  if (!j) return 0;
  if (j->is_array()) return j->as_array().size();
  if (j->is_object()) return j->as_object().size();
  return 0;
}

// The model's own count limits, then the hard bound; `count` is what the user supplied.
std::optional<std::string> count_failure(const InputSpec& spec, uint64_t count, uint64_t hard_limit) {
  // The first failing check is the one reported: with a model maximum of 10, a hard limit of 400
  // and 500 entries, the message names 10.
  if (spec.min_length && count < *spec.min_length)
    return text::fill(MSG_AT_LEAST_ENTRIES, spec.symbol, num::decimal_text(*spec.min_length), num::decimal_text(count));
  if (spec.max_length && count > *spec.max_length)
    return text::fill(MSG_AT_MOST_ENTRIES, spec.symbol, num::decimal_text(*spec.max_length), num::decimal_text(count));
  if (count > hard_limit)
    return text::fill(MSG_AT_MOST_ENTRIES, spec.symbol, num::decimal_text(hard_limit), num::decimal_text(count));
  return std::nullopt;
}

// Measured in bytes, before any splitting, so an oversized text is refused before work
// proportional to it.
std::optional<std::string> text_size_failure(const InputSpec& spec, std::string_view text,
                                             size_t limit = MAX_VALUE_TEXT_BYTES) {
  if (text.size() <= limit) return std::nullopt;
  return text::fill(MSG_TOO_LONG, spec.symbol, num::decimal_text(text.size()), num::decimal_text(limit));
}

// Space, comma, semicolon and any Unicode white space all end a vector entry.
bool is_split_char(char32_t cp) { return cp == U' ' || cp == U',' || cp == U';' || text::is_white_space(cp); }

// ---- The types ---------------------------------------------------------------------------

CoerceResult coerce_text(const InputSpec& spec, const InputValue& value) {
  const auto* s = std::get_if<InputValue::Str>(&value.value);
  if (!s) return fail(text::fill(MSG_EXPECTED_TEXT, spec.symbol, value_plain_text(value)));
  const uint64_t count = text::char_count(s->text);
  if (auto m = count_failure(spec, count, MAX_TEXT_CHARS)) return fail(std::move(*m));
  return InputArg{InputArg::Text{s->text}};
}

// Matches the trimmed plain text without regard to case and answers the choice as the spec spells
// it; an Int 3 matches a choice "3". The first matching choice wins.
CoerceResult coerce_choice(const InputSpec& spec, const InputValue& value) {
  const std::string wanted = text::to_lower(trim(value_plain_text(value)));
  for (const std::string& choice : spec.choices)
    if (text::to_lower(choice) == wanted) return InputArg{InputArg::Text{choice}};
  std::string listed;
  for (size_t i = 0; i < spec.choices.size(); ++i) {
    if (i) listed += ", ";
    listed += spec.choices[i];
  }
  return fail(text::fill(MSG_ONE_OF, spec.symbol, listed, value_repr_text(value)));
}

// A JSON bool is taken as it is; anything else is read from its trimmed lower-case text, so the
// Int 1 and the Str " Yes " both give true.
CoerceResult coerce_boolean(const InputSpec& spec, const InputValue& value) {
  if (const json::Value* j = json_of(value); j && j->is_bool()) return InputArg{InputArg::Boolean{j->as_bool()}};
  const std::string t = text::to_lower(trim(value_plain_text(value)));
  if (t == "1" || t == "yes" || t == "true") return InputArg{InputArg::Boolean{true}};
  if (t == "0" || t == "no" || t == "false") return InputArg{InputArg::Boolean{false}};
  return fail(text::fill(MSG_TRUE_OR_FALSE, spec.symbol, value_repr_text(value)));
}

CoerceResult coerce_integer(const InputSpec& spec, const InputValue& value) {
  // A JSON bool is refused here, so true is never read as 1.
  if (const json::Value* j = json_of(value); j && j->is_bool())
    return fail(text::fill(MSG_WHOLE_NUMBER, spec.symbol, bool_text(j->as_bool())));

  int64_t n = 0;
  const auto* s = std::get_if<InputValue::Str>(&value.value);
  // For " −1,234 ", trimming, the U+2212 swap and dropping "," and "_" give "-1234", which
  // from_chars reads as -1234; digits beyond the int64 range make from_chars fail and the value is
  // refused.
  if (s && is_integer_text(s->text)) {
    std::string digits = remove_chars(replace_all(trim(s->text), MINUS_SIGN, "-"), ",_");
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    // from_chars does not accept a leading '+', so it is stepped over here.
    if (begin != end && *begin == '+') ++begin;
    auto r = std::from_chars(begin, end, n);
    if (r.ec != std::errc() || r.ptr != end)
      return fail(text::fill(MSG_WHOLE_EXACTLY, spec.symbol, value_repr_text(value)));
  } else if (const auto* i = std::get_if<InputValue::Int>(&value.value)) {
    n = i->value;
  } else {
    // Floats and texts such as "1e3" go through entry_number; 1000.0 gives 1000, while 2.5 or any
    // magnitude above 2^53 is refused because its integer is not certain.
    auto x = entry_number(value, spec.symbol);
    if (!x) return fail(std::move(x).error());
    if (*x != std::trunc(*x) || std::fabs(*x) > EXACT_INTEGER_LIMIT)
      return fail(text::fill(MSG_WHOLE_EXACTLY, spec.symbol, value_repr_text(value)));
    n = static_cast<int64_t>(*x);
  }

  // Bounds are compared as doubles; the message quotes the spec's own text for the bound and the
  // value formatted with format_number(value, 6).
  const double as_double = static_cast<double>(n);
  if (spec.min && as_double < spec.min->value)
    return fail(text::fill(MSG_AT_LEAST, spec.symbol, spec.min->text, num::format_number(as_double, 6)));
  if (spec.max && as_double > spec.max->value)
    return fail(text::fill(MSG_AT_MOST, spec.symbol, spec.max->text, num::format_number(as_double, 6)));
  return InputArg{InputArg::Integer{n}};
}

CoerceResult coerce_vector(const InputSpec& spec, const InputValue& value) {
  std::vector<InputValue> items;
  if (const auto* s = std::get_if<InputValue::Str>(&value.value)) {
    if (auto m = text_size_failure(spec, s->text)) return fail(std::move(*m));
    for (std::string& piece : split_vector_text(s->text)) items.push_back(InputValue::str(std::move(piece)));
  } else {
    // The count is checked on the JSON before input_list_items copies every item.
    if (size_t count = list_item_count(value); count > MAX_LIST_ENTRIES)
      return fail(
          text::fill(MSG_AT_MOST_ENTRIES, spec.symbol, num::decimal_text(MAX_LIST_ENTRIES), num::decimal_text(count)));
    auto listed = input_list_items(value);
    if (!listed) return fail_shape();
    items = std::move(*listed);
  }
  std::vector<double> numbers;
  numbers.reserve(items.size());
  for (const InputValue& item : items) {
    auto x = entry_number(item, spec.symbol);
    if (!x) return fail(std::move(x).error());
    numbers.push_back(*x);
  }
  // The count limits come after every entry is read, so an unreadable entry is reported ahead of a
  // count problem.
  if (auto m = count_failure(spec, numbers.size(), MAX_LIST_ENTRIES)) return fail(std::move(*m));
  return InputArg{InputArg::Vector{std::move(numbers)}};
}

CoerceResult coerce_matrix(const InputSpec& spec, const InputValue& value) {
  std::vector<std::vector<InputValue>> rows;
  if (const auto* s = std::get_if<InputValue::Str>(&value.value)) {
    if (auto m = text_size_failure(spec, s->text)) return fail(std::move(*m));
    std::vector<std::string> row_texts = split_matrix_rows(s->text);
    // Rows are refused by count before any row is split into cells.
    if (row_texts.size() > MAX_MATRIX_ROWS)
      return fail(text::fill(MSG_AT_MOST_ROWS, spec.symbol, num::decimal_text(MAX_MATRIX_ROWS),
                             num::decimal_text(row_texts.size())));
    for (const std::string& row_text : row_texts) {
      std::vector<InputValue> row;
      for (std::string& piece : split_vector_text(row_text)) row.push_back(InputValue::str(std::move(piece)));
      rows.push_back(std::move(row));
    }
  } else {
    if (size_t count = list_item_count(value); count > MAX_MATRIX_ROWS)
      return fail(
          text::fill(MSG_AT_MOST_ROWS, spec.symbol, num::decimal_text(MAX_MATRIX_ROWS), num::decimal_text(count)));
    auto listed = list_rows(value);
    if (!listed) return std::unexpected(std::move(listed).error());
    rows = std::move(*listed);
  }
  // Forming the rows copies no more than the value holds; only then is the size refused.
  uint64_t cells = 0;
  for (const auto& row : rows) cells += row.size();
  if (cells > MAX_MATRIX_ENTRIES)
    return fail(
        text::fill(MSG_AT_MOST_ENTRIES, spec.symbol, num::decimal_text(MAX_MATRIX_ENTRIES), num::decimal_text(cells)));

  std::vector<std::vector<double>> matrix;
  matrix.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<double> numbers;
    numbers.reserve(row.size());
    for (const InputValue& cell : row) {
      auto x = entry_number(cell, spec.symbol);
      if (!x) return fail(std::move(x).error());
      numbers.push_back(*x);
    }
    matrix.push_back(std::move(numbers));
  }
  // An empty matrix or an empty first row is refused, and every row must match the first row's
  // length: [[1, 2], [3]] fails.
  if (matrix.empty() || matrix.front().empty()) return fail(text::fill(MSG_NOT_RECTANGULAR, spec.symbol));
  for (const auto& row : matrix)
    if (row.size() != matrix.front().size()) return fail(text::fill(MSG_NOT_RECTANGULAR, spec.symbol));
  return InputArg{InputArg::Matrix{std::move(matrix)}};
}

using EdgeRows = std::vector<std::vector<InputValue>>;

// The rows of an edge text, each two names and perhaps a weight, as Str items.
std::expected<EdgeRows, CoerceError> edge_rows_from_text(const InputSpec& spec, std::string_view text) {
  // The three patterns are compiled on each call; if any compile fails, the input fails with no
  // message.
  auto separator = pyre::re_compile(EDGE_SEPARATOR);
  auto dash_form = pyre::re_compile(EDGE_DASH_FORM);
  auto space_form = pyre::re_compile(EDGE_SPACE_FORM);
  if (!separator || !dash_form || !space_form) return fail_shape();
  // Splits the trimmed text at each ';' or ',' with the white space after it, so "A-B 4, B-C 2"
  // gives two pieces.
  auto pieces = pyre::re_split(pyre::as_pattern(*separator), trim(text), 0);
  if (!pieces) return fail_shape();
  const std::vector<py::PyValue>& parts = pieces->list().items;

  // Counted first, so that a text of a great many edges is refused before any is read.
  uint64_t count = 0;
  for (const py::PyValue& piece : parts)
    if (!trim(piece.str()).empty()) ++count;
  if (count > MAX_EDGES)
    return fail(text::fill(MSG_AT_MOST_ENTRIES, spec.symbol, num::decimal_text(MAX_EDGES), num::decimal_text(count)));

  EdgeRows rows;
  rows.reserve(count);
  for (const py::PyValue& piece : parts) {
    const std::string_view trimmed = trim(piece.str());
    if (trimmed.empty()) continue;
    // A failed re_match is an error with no message, while a None result means no match and leads
    // to the next form.
    auto m = pyre::re_match(pyre::as_pattern(*dash_form), "fullmatch", piece, 0);
    if (!m) return fail_shape();
    if (m->is_none()) {
      m = pyre::re_match(pyre::as_pattern(*space_form), "fullmatch", piece, 0);
      if (!m) return fail_shape();
    }
    // Neither form fits the whole piece, so the trimmed piece is quoted in the message.
    if (m->is_none()) return fail(text::fill(MSG_CANNOT_READ_EDGE, spec.symbol, py::str_repr(trimmed)));
    const pyre::ReMatch& match = pyre::as_match(*m);
    const std::string_view subject = match.subject_text();
    std::vector<InputValue> row;
    // Groups 1 and 2 are the names and group 3 the weight; a missing weight leaves a row of two.
    for (size_t g = 1; g < match.spans.size() && g <= 3; ++g) {
      const pyre::GroupSpan& span = match.spans[g];
      if (span.present) row.push_back(InputValue::str(std::string(subject.substr(span.start, span.end - span.start))));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

CoerceResult coerce_edges(const InputSpec& spec, const InputValue& value) {
  EdgeRows rows;
  if (const auto* s = std::get_if<InputValue::Str>(&value.value)) {
    // Edge texts have their own byte limit, MAX_EDGES_TEXT_BYTES, instead of MAX_VALUE_TEXT_BYTES.
    if (auto m = text_size_failure(spec, s->text, MAX_EDGES_TEXT_BYTES)) return fail(std::move(*m));
    auto read = edge_rows_from_text(spec, s->text);
    if (!read) return std::unexpected(std::move(read).error());
    rows = std::move(*read);
  } else {
    if (size_t count = list_item_count(value); count > MAX_EDGES)
      return fail(text::fill(MSG_AT_MOST_ENTRIES, spec.symbol, num::decimal_text(MAX_EDGES), num::decimal_text(count)));
    auto listed = list_rows(value);
    if (!listed) return std::unexpected(std::move(listed).error());
    rows = std::move(*listed);
  }

  std::vector<Edge> edges;
  edges.reserve(rows.size());
  size_t weighted = 0;
  for (const auto& row : rows) {
    if (row.size() != 2 && row.size() != 3) return fail(text::fill(MSG_EDGE_SHAPE, spec.symbol, value_list_text(row)));
    // Names are the trimmed plain texts of the first two entries, so an Int 1 names the node "1".
    Edge edge{std::string(trim(value_plain_text(row[0]))), std::string(trim(value_plain_text(row[1]))), std::nullopt};
    if (edge.from.empty() || edge.to.empty())
      return fail(text::fill(MSG_EDGE_NAMES, spec.symbol, value_list_text(row)));
    if (row.size() == 3) {
      auto w = entry_number(row[2], spec.symbol);
      if (!w) return fail(std::move(w).error());
      edge.weight = *w;
      ++weighted;
    }
    edges.push_back(std::move(edge));
  }
  // Weights are all or nothing: three edges of which two carry a weight are refused.
  if (weighted != 0 && weighted != edges.size()) return fail(text::fill(MSG_EDGE_WEIGHTS, spec.symbol));
  if (auto m = count_failure(spec, edges.size(), MAX_EDGES)) return fail(std::move(*m));
  return InputArg{InputArg::Edges{std::move(edges)}};
}

// A decimal literal as a plain number input accepts it: an optional sign, then digits with an
// optional point and exponent, or inf, infinity or nan in any case. No "_", no white space.
std::optional<double> read_decimal_literal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::string_view body = s.substr(i);
  const std::string lowered = text::to_lower(body);
  // The special words are accepted after an optional sign, so "-inf" reads as minus infinity.
  if (lowered == "inf" || lowered == "infinity" || lowered == "nan") return num::parse_float_text(s);
  auto digit_run = [&](size_t& k) {
    size_t start = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    return k - start;
  };
  // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." alone
  // fails.
  size_t mantissa_digits = digit_run(i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa_digits += digit_run(i);
  }
  if (mantissa_digits == 0) return std::nullopt;
  // An exponent marker needs at least one digit after its optional sign; "1e" and "1e+" fail.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digit_run(i) == 0) return std::nullopt;
  }
  // Anything left over refuses the text, so "1_000" and "5m" fail.
  if (i != s.size()) return std::nullopt;
  return num::parse_float_text(s);
}

// 'e' and 'E' are left out so that exponents such as "1e5" do not count as letters; other ASCII
// letters and any alphabetic character do.
bool is_letter_other_than_e(char32_t cp) {
  if (cp == U'e' || cp == U'E') return false;
  if ((cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z')) return true;
  return text::is_alphabetic(cp);
}

// Turns a kind name such as "a_b" into "a b" for messages.
std::string kind_words(std::string_view kind_name) { return replace_all(kind_name, "_", " "); }

}  // namespace

// Only Str, Int and Float can carry a quantity; raw JSON values give nothing.
std::optional<ValueUnit> split_input_value(const InputValue& value, std::string_view default_unit) {
  if (const auto* s = std::get_if<InputValue::Str>(&value.value)) return split_value_unit(s->text, default_unit);
  if (const auto* i = std::get_if<InputValue::Int>(&value.value)) return split_value_unit(i->value, default_unit);
  if (const auto* f = std::get_if<InputValue::Float>(&value.value)) return split_value_unit(f->value, default_unit);
  return std::nullopt;
}

std::string wrong_unit_message(std::string_view name, const Kind& kind, std::string_view unit_text) {
  return text::fill(MSG_WRONG_UNIT, name, kind_words(kind.name), kind.unit, unit_text);
}

// ---- Values and their texts ------------------------------------------------------------------

InputValue input_value_from_json(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::Number: {
      if (auto i = value.as_i64()) return InputValue::integer(*i);
      auto f = value.as_f64();
      return InputValue::real(f && std::isfinite(*f) ? *f : std::nan(""));
    }
    case json::Value::Kind::String: return InputValue::str(value.as_string());
    default: return InputValue{InputValue::Json{value}};
  }
}

std::string json_value_text(const json::Value& value) {
  std::string out;
  append_json_text(out, value, 0);
  return out;
}

// Only texts are quoted; numbers and JSON appear as their plain texts.
std::string value_repr_text(const InputValue& value) {
  if (const auto* s = std::get_if<InputValue::Str>(&value.value)) return py::str_repr(s->text);
  return value_plain_text(value);
}

// A text is answered unquoted; numbers use the same decimal and float texts as messages elsewhere.
std::string value_plain_text(const InputValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, InputValue::Str>)
          return v.text;
        else if constexpr (std::is_same_v<T, InputValue::Int>)
          return num::decimal_text(v.value);
        else if constexpr (std::is_same_v<T, InputValue::Float>)
          return num::float_repr(v.value);
        else
          return json_value_text(v.value);
      },
      value.value);
}

std::string value_list_text(std::span<const InputValue> values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += value_repr_text(values[i]);
  }
  out += ']';
  return out;
}

// ---- Shared steps ----------------------------------------------------------------------------

std::optional<std::vector<InputValue>> input_list_items(const InputValue& value) {
  const json::Value* j = json_of(value);
  if (!j) return std::nullopt;
  std::vector<InputValue> items;
  if (j->is_array()) {
    items.reserve(j->as_array().size());
    for (const json::Value& item : j->as_array()) items.push_back(input_value_from_json(item));
    return items;
  }
  if (j->is_object()) {
    items.reserve(j->as_object().size());
    for (const json::Value::Member& m : j->as_object()) items.push_back(InputValue::str(m.first));
    return items;
  }
  return std::nullopt;
}

// Texts have U+2212 read as '-' and every comma dropped before parsing, so "1,5" reads as 15, not
// 1.5; a JSON bool has a message of its own, and a non-finite result is refused whatever its
// source.
std::expected<double, std::string> entry_number(const InputValue& item, std::string_view name) {
  double x = 0;
  if (const auto* i = std::get_if<InputValue::Int>(&item.value)) {
    x = static_cast<double>(i->value);
  } else if (const auto* f = std::get_if<InputValue::Float>(&item.value)) {
    x = f->value;
  } else if (const auto* s = std::get_if<InputValue::Str>(&item.value)) {
    auto read = num::parse_float_text(remove_chars(replace_all(s->text, MINUS_SIGN, "-"), ","));
    if (!read) return std::unexpected(text::fill(MSG_NOT_A_NUMBER, name, value_repr_text(item)));
    x = *read;
  } else {
    // The only alternative left after Int, Float and Str is JSON, so json_of is not null here.
    const json::Value& j = *json_of(item);
    if (j.is_bool()) return std::unexpected(text::fill(MSG_EXPECTED_NUMBER, name, bool_text(j.as_bool())));
    return std::unexpected(text::fill(MSG_NOT_A_NUMBER, name, json_value_text(j)));
  }
  if (!std::isfinite(x)) return std::unexpected(text::fill(MSG_NOT_FINITE, name, value_repr_text(item)));
  return x;
}

// One pair of outer brackets is stripped, and empty pieces between separators are dropped: "[1,
// 2;3]" gives "1", "2", "3".
std::vector<std::string> split_vector_text(std::string_view text) {
  std::string_view t = trim(text);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  std::vector<std::string> pieces;
  size_t start = 0;
  size_t pos = 0;
  while (auto d = text::decode_utf8(t, pos)) {
    if (is_split_char(d->cp)) {
      if (pos > start) pieces.emplace_back(t.substr(start, pos - start));
      start = d->next;
    }
    pos = d->next;
  }
  if (t.size() > start) pieces.emplace_back(t.substr(start));
  return pieces;
}

// Bracketed rows are cut at each "]" that white space and an optional comma lead to a "[", so
// "[[1,2],[3,4]]" gives "1,2" and "3,4"; other text is cut at ';', and pieces that are blank after
// trimming are dropped.
std::vector<std::string> split_matrix_rows(std::string_view text) {
  std::string_view t = trim(text);
  std::vector<std::string> rows;
  auto keep = [&](std::string_view row) {
    if (!trim(row).empty()) rows.emplace_back(row);
  };
  if (t.starts_with("[[")) {
    while (!t.empty() && (t.front() == '[' || t.front() == ']')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == '[' || t.back() == ']')) t.remove_suffix(1);
    // Cut at "]", optional white space, an optional ",", optional white space, "[".
    auto skip_space = [&](size_t k) {
      while (auto d = text::decode_utf8(t, k)) {
        if (!text::is_white_space(d->cp)) break;
        k = d->next;
      }
      return k;
    };
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != ']') continue;
      size_t k = skip_space(i + 1);
      if (k < t.size() && t[k] == ',') k = skip_space(k + 1);
      if (k < t.size() && t[k] == '[') {
        keep(t.substr(start, i - start));
        start = k + 1;
        // The scan resumes just past the '[' that opened the next row.
        i = k;
      }
    }
    keep(t.substr(start));
    return rows;
  }
  size_t start = 0;
  while (true) {
    size_t cut = t.find(';', start);
    if (cut == std::string_view::npos) break;
    keep(t.substr(start, cut - start));
    start = cut + 1;
  }
  keep(t.substr(start));
  return rows;
}

// After an optional sign (U+2212 included) the text must start with a digit and then hold only
// digits, ',' and '_', so "1,000" passes and ",5" or "1.0" does not.
bool is_integer_text(std::string_view text) {
  std::string_view t = trim(text);
  if (t.starts_with(MINUS_SIGN))
    t.remove_prefix(MINUS_SIGN.size());
  else if (!t.empty() && (t.front() == '+' || t.front() == '-'))
    t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == ',' || c == '_')) return false;
  return true;
}

// ---- Entry points ----------------------------------------------------------------------------

CoerceResult coerce_input(const InputSpec& spec, const InputValue& value) {
  switch (spec.type) {
    case InputType::Text: return coerce_text(spec, value);
    case InputType::Choice: return coerce_choice(spec, value);
    case InputType::Boolean: return coerce_boolean(spec, value);
    case InputType::Integer: return coerce_integer(spec, value);
    case InputType::Vector: return coerce_vector(spec, value);
    case InputType::Matrix: return coerce_matrix(spec, value);
    case InputType::Edges: return coerce_edges(spec, value);
    // Since a Number spec breaks out here, coerce_input gives the unknown-type message for it.
    case InputType::Number: break;  // numbers go to SI through number_input_si, not here
  }
  return fail(text::fill(MSG_UNKNOWN_TYPE, spec.symbol, py::str_repr(input_type_name(spec.type))));
}

// A bool counts as 1 or 0, other JSON values are refused, and a text is read with all its white
// space removed, so "1 000" gives 1000.
std::optional<double> plain_number(const InputValue& value) {
  if (const auto* i = std::get_if<InputValue::Int>(&value.value)) return static_cast<double>(i->value);
  if (const auto* f = std::get_if<InputValue::Float>(&value.value)) return f->value;
  if (const json::Value* j = json_of(value)) {
    if (j->is_bool()) return j->as_bool() ? 1.0 : 0.0;
    return std::nullopt;
  }
  // The only alternative left after Int, Float and JSON is Str.
  const std::string& raw = std::get<InputValue::Str>(value.value).text;
  std::string compact;
  compact.reserve(raw.size());
  bool letters = false;
  size_t pos = 0;
  while (auto d = text::decode_utf8(raw, pos)) {
    if (!text::is_white_space(d->cp)) {
      compact.append(raw, pos, d->next - pos);
      letters = letters || is_letter_other_than_e(d->cp);
    }
    pos = d->next;
  }
  const size_t slash = compact.find('/');
  if (slash == std::string::npos) {
    // Any letter other than e refuses a text without a slash, so "5 m", and even "inf" or "nan",
    // give nothing here.
    if (letters) return std::nullopt;
    return read_decimal_literal(compact);
  }
  // With a slash, each side must be a decimal literal and the letter test is skipped; "3/4" gives
  // 0.75, and a zero bottom is refused.
  auto top = read_decimal_literal(std::string_view(compact).substr(0, slash));
  auto bottom = read_decimal_literal(std::string_view(compact).substr(slash + 1));
  if (!top || !bottom || *bottom == 0.0) return std::nullopt;
  return *top / *bottom;
}

std::string cannot_read_message(std::string_view name, const InputValue& value, const Kind& kind) {
  return text::fill(MSG_CANNOT_READ_QUANTITY, name, value_repr_text(value), kind_words(kind.name), kind.unit);
}

std::expected<double, std::string> number_input_si(const InputSpec& spec,
                                                   const std::unordered_map<std::string, Kind>& kinds,
                                                   const InputValue& value) {
  // Without a known kind (spec kind "number", no kinds, or a name not in kinds) the value is read
  // as a plain number.
  const Kind* kind = nullptr;
  if (spec.kind != "number" && !kinds.empty()) {
    auto it = kinds.find(spec.kind);
    if (it != kinds.end()) kind = &it->second;
  }
  if (!kind) {
    auto x = plain_number(value);
    if (!x) return std::unexpected(text::fill(MSG_PLAIN_NOT_A_NUMBER, spec.symbol, value_repr_text(value)));
    return *x;
  }
  // A value with no unit takes the kind's unit; a unit of the wrong dimension gets its own
  // message, and every other failure the cannot-read one.
  auto split = split_input_value(value, kind->unit);
  if (!split) return std::unexpected(cannot_read_message(spec.symbol, value, *kind));
  auto si = quantity_to_si(*split, kind->dim, kind->difference);
  if (si) return *si;
  if (si.error() == QuantityFailure::WRONG_DIMENSION)
    return std::unexpected(wrong_unit_message(spec.symbol, *kind, split->unit));
  return std::unexpected(cannot_read_message(spec.symbol, value, *kind));
}

}  // namespace ov::engine
