// Match values and their group methods, split, and sub with Python's replacement templates or a
// function value as the replacement.
#include <algorithm>
#include <charconv>
#include <string>

#include "ov/num/number_text.h"
#include "ov/py/text.h"
#include "ov/pyre/regex.h"

namespace ov::pyre {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The group's bytes in the subject, cut by the engine's byte offsets rather than by character
// positions.
std::string_view span_text(std::string_view subject, const GroupSpan& g) {
  return subject.substr(g.start, g.end - g.start);
}

// A group that took no part in the match reads as None; any other group is copied into a new str.
PyValue group_value(std::string_view subject, const GroupSpan& g) {
  return g.present ? PyValue::new_str(span_text(subject, g)) : PyValue::none();
}

// A \g<...> reference text read as a group number: ASCII digits with an optional leading '+'.
// Nothing when the text is not such a number; the digits alone when the number is too large.
struct GroupNumber {
  bool is_number = false;
  bool fits = true;
  uint64_t value = 0;
  std::string_view digits;
};

// For example, "+0042" loses its '+' and parses to 42, and its digits become "42". A run of more
// than 19 or 20 digits beyond the uint64 range makes from_chars report out-of-range, so fits is
// false.
GroupNumber read_group_number(std::string_view ref) {
  GroupNumber n;
  std::string_view d = ref;
  if (!d.empty() && d.front() == '+') d.remove_prefix(1);
  // An empty text, a name, or a text with a sign other than a leading '+' (such as "-1") is not a
  // number, and the caller then looks it up as a group name.
  if (d.empty() || !std::all_of(d.begin(), d.end(), is_digit)) return n;
  n.is_number = true;
  auto r = std::from_chars(d.data(), d.data() + d.size(), n.value);
  n.fits = r.ec == std::errc();
  // The cap at size - 1 keeps one digit, so "000" becomes "0" rather than empty.
  d.remove_prefix(std::min(d.find_first_not_of('0'), d.size() - 1));
  n.digits = d;
  return n;
}

// Zero means d is not one of these letters; any other ASCII letter then reaches the bad-escape
// branch.
char control_escape(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return 0;
  }
}

// One expansion of a str template against one match, appended to `out`.
Result<void> expand_template(std::string_view t, const RePattern& pattern, std::string_view subject,
                             const Captures& caps, std::string& out) {
  size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 == t.size()) {  // a final lone backslash stays
      out += '\\';
      ++i;
      continue;
    }
    char d = t[i + 1];
    // A numeric reference takes at most two digits. "\12" is group 12, while "\123" is group 12
    // followed by a literal '3', which the next pass of the loop copies.
    if (is_digit(d)) {
      uint64_t number = static_cast<uint64_t>(d - '0');
      size_t j = i + 2;
      if (j < t.size() && is_digit(t[j])) {
        number = number * 10 + static_cast<uint64_t>(t[j] - '0');
        ++j;
      }
      // A number above the pattern's group count is an error. A group that exists but did not take
      // part adds nothing.
      out += OV_TRY(match_group_text(subject, caps, pattern.group_count, number));
      i = j;
    } else if (d == '\\') {
      out += '\\';
      i += 2;
    } else if (char ctrl = control_escape(d); ctrl != 0) {
      out += ctrl;
      i += 2;
    } else if (d == 'g') {
      // The reference runs up to the first '>' after the 'g'. For "\g<2>" at i = 0, close is 4 and
      // ref is t.substr(3, 1) = "2".
      size_t close = t.find('>', i + 2);
      if (close == std::string_view::npos) return re_error("missing >");
      if (close == i + 2) return re_error("missing <");  // '\g>': no reference at all
      std::string_view ref = t.substr(i + 3, close - (i + 3));
      GroupNumber n = read_group_number(ref);
      if (n.is_number) {
        // A number too large for uint64 is reported with its zero-stripped digits.
        if (!n.fits) return re_error("invalid group reference " + std::string(n.digits));
        out += OV_TRY(match_group_text(subject, caps, pattern.group_count, n.value));
      } else {
        // The named-group lookup is a linear scan over the pattern's (name, number) pairs.
        auto named = std::find_if(pattern.named_groups.begin(), pattern.named_groups.end(),
                                  [&](const auto& e) { return e.first == ref; });
        if (named == pattern.named_groups.end()) return re_error("unknown group name '" + std::string(ref) + "'");
        out += OV_TRY(match_group_text(subject, caps, pattern.group_count, named->second));
      }
      i = close + 1;
    } else if (is_ascii_letter(d)) {
      // An unknown escape letter such as \q fails the whole expansion.
      return re_error(std::string("bad escape \\") + d);
    } else {
      // Kept as written; the character after the backslash is copied by the next step.
      out += '\\';
      ++i;
    }
  }
  return {};
}

// With no argument the whole match (group 0) is used. Otherwise the key is resolved as group()
// resolves it, by number or by name.
Result<uint32_t> start_end_group(const ReMatch& m, std::span<const PyValue> args) {
  if (args.empty()) return 0u;
  return match_group_index(m, args[0]);
}

// The result is -1 for a group that did not take part. Otherwise the byte offset becomes a
// character index; in "éa", byte offset 2 is character 1.
int64_t char_position(const ReMatch& m, const GroupSpan& g, bool end) {
  if (!g.present) return -1;
  return static_cast<int64_t>(char_index(m.subject_text(), end ? g.end : g.start));
}

}  // namespace

// The match keeps the subject value itself because its spans are byte offsets into that text. It
// copies the named groups so that lookups need no pattern.
PyValue match_from_captures(const RePattern& pattern, const PyValue& subject, Captures captures) {
  auto* m = new ReMatch;
  m->spans = std::move(captures);
  // The engine sizes its captures to the pattern; keep exactly groups 0 to n either way.
  m->spans.resize(static_cast<size_t>(pattern.group_count) + 1);
  m->named_groups = pattern.named_groups;
  m->subject = subject;
  return PyValue::from_box(py::Tag::Match, m);
}

// A str key is looked up by name. An int key must lie in 0 to spans.size() - 1. Anything else, a
// negative number or an unknown name gives an index error.
Result<uint32_t> match_group_index(const ReMatch& match, const PyValue& key) {
  if (key.is(py::Tag::Str)) {
    for (const auto& [name, number] : match.named_groups)
      if (name == key.str()) return number;
    return py::index_error();
  }
  if (key.is(py::Tag::Int)) {
    int64_t g = key.as_int();
    if (g >= 0 && static_cast<uint64_t>(g) < match.spans.size()) return static_cast<uint32_t>(g);
  }
  return py::index_error();
}

PyResult match_group(const ReMatch& match, const PyValue& key) {
  uint32_t g = OV_TRY(match_group_index(match, key));
  return group_value(match.subject_text(), match.spans[g]);
}

// group() with several keys builds a tuple in argument order, and the first bad key fails the
// whole call.
PyResult match_groups(const ReMatch& m, std::string_view name, std::span<const PyValue> args) {
  if (name == "group") {
    if (args.empty()) return group_value(m.subject_text(), m.spans[0]);
    if (args.size() == 1) return match_group(m, args[0]);
    std::vector<PyValue> items;
    items.reserve(args.size());
    for (const PyValue& key : args) items.push_back(OV_TRY(match_group(m, key)));
    return PyValue::new_tuple(std::move(items));
  }
  if (name == "groups") {
    // Absent groups take the caller's default, or None if none is given. Group 0 is left out.
    PyValue absent = args.empty() ? PyValue::none() : args[0];
    std::vector<PyValue> items;
    // spans holds at least group 0, because match_from_captures resizes it, so size() - 1 cannot
    // wrap.
    items.reserve(m.spans.size() - 1);
    for (size_t g = 1; g < m.spans.size(); ++g)
      items.push_back(m.spans[g].present ? PyValue::new_str(span_text(m.subject_text(), m.spans[g])) : absent);
    return PyValue::new_tuple(std::move(items));
  }
  if (name == "start" || name == "end") {
    uint32_t g = OV_TRY(start_end_group(m, args));
    return PyValue::from_int(char_position(m, m.spans[g], name == "end"));
  }
  if (name == "span") {
    uint32_t g = OV_TRY(start_end_group(m, args));
    return PyValue::new_tuple({PyValue::from_int(char_position(m, m.spans[g], false)),
                               PyValue::from_int(char_position(m, m.spans[g], true))});
  }
  return py::unsupported("Match." + std::string(name));
}

// The number is checked against the pattern's group count, not against captures.size(). A pattern
// with 3 groups rejects 7 with "invalid group reference 7", while a valid group past the end of
// captures reads as empty.
Result<std::string_view> match_group_text(std::string_view subject, const Captures& captures, uint32_t group_count,
                                          uint64_t number) {
  if (number > group_count) return re_error("invalid group reference " + num::decimal_text(number));
  if (number >= captures.size() || !captures[number].present) return std::string_view{};
  return span_text(subject, captures[number]);
}

// A maxsplit of 0 or less means no limit. With maxsplit 1, "," on "a,b,c" gives "a", then the loop
// stops at the second match and "b,c" is appended.
PyResult re_split(const RePattern& pattern, std::string_view text, int64_t maxsplit) {
  std::vector<Captures> matches = OV_TRY(re_collect_matches(pattern, text));
  std::vector<PyValue> pieces;
  size_t last = 0;
  int64_t used = 0;
  for (const Captures& caps : matches) {
    if (maxsplit > 0 && used >= maxsplit) break;
    // Clamping to last keeps start - last from wrapping if a match starts before the previous one
    // ended.
    size_t start = std::max(caps[0].start, last);
    pieces.push_back(PyValue::new_str(text.substr(last, start - last)));
    // Each capture group adds one item, so splitting "a,b" on "(,)" gives ["a", ",", "b"].
    for (size_t g = 1; g <= pattern.group_count; ++g)
      pieces.push_back(g < caps.size() ? group_value(text, caps[g]) : PyValue::none());
    last = std::max(caps[0].end, start);
    ++used;
  }
  // The rest of the text is always appended, so even an empty subject splits to one empty string.
  pieces.push_back(PyValue::new_str(text.substr(last)));
  return PyValue::new_list(std::move(pieces));
}

// Every match is replaced. With no match the subject returns unchanged before repl's type is
// checked.
PyResult re_sub(const RePattern& pattern, const PyValue& repl, const PyValue& subject) {
  std::string_view text = subject.str();
  std::vector<Captures> matches = OV_TRY(re_collect_matches(pattern, text));
  if (matches.empty()) return PyValue::new_str(text);
  if (!repl.is(py::Tag::Str) && !repl.is(py::Tag::Function)) return py::type_error("repl must be a str or a function");

  std::string out;
  size_t last = 0;
  // caps is taken by reference because the function branch moves it into a match value.
  for (Captures& caps : matches) {
    size_t start = std::max(caps[0].start, last);
    out.append(text.substr(last, start - last));
    // last is set before the replacement runs, since caps may be moved from below and must not be
    // read afterwards.
    last = std::max(caps[0].end, start);
    if (repl.is(py::Tag::Str)) {
      // An escape or group error aborts the whole sub, with no partial text returned.
      OV_TRY_VOID(expand_template(repl.str(), pattern, text, caps, out));
    } else {
      PyValue m = match_from_captures(pattern, subject, std::move(caps));
      // The function receives the match as its single argument. Whatever it returns is written as
      // its value_str text.
      PyValue r = OV_TRY(py::py_call(repl, std::span<const PyValue>(&m, 1)));
      out += py::value_str(r);
    }
  }
  out.append(text.substr(last));
  return PyValue::new_str_owned(std::move(out));
}

}  // namespace ov::pyre
