// call_method and its argument helpers and the str methods; the methods of mpf, symbolic and
// polynomial receivers are their kinds' type slots.
#include "ov/py/methods.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "ov/py/convert.h"
#include "ov/py/iter.h"
#include "ov/py/slots.h"
#include "ov/pyre/regex.h"
#include "ov/text/unicode.h"

namespace ov::py {
namespace {

// Type error text of method_arg_str when argument i lies past the end of args.
constexpr std::string_view MSG_MISSING_ARGUMENT = "missing argument";
constexpr std::string_view MSG_SUBSTRING_NOT_FOUND = "substring not found";

// The Unsupported error a str method returns when its result would pass STR_RESULT_MAX_BYTES;
// list_too_long is its counterpart for LIST_RESULT_MAX_ITEMS.
std::unexpected<PyErr> str_too_long() { return unsupported(std::string(MSG_STR_RESULT_TOO_LONG)); }
std::unexpected<PyErr> list_too_long() { return unsupported(std::string(MSG_LIST_RESULT_TOO_LONG)); }

// Whether `have` bytes and `count` more pieces of `unit` bytes each exceed the str bound.
bool str_exceeds(size_t have, uint64_t count, size_t unit) {
  // Checked first so that the subtraction below cannot wrap around. Comparing count with the
  // quotient, rather than count * unit with the room left, also keeps the product from
  // overflowing.
  if (have > STR_RESULT_MAX_BYTES) return true;
  return count > (STR_RESULT_MAX_BYTES - have) / unit;
}

// ---- str methods -------------------------------------------------------------------------

using Args = std::span<const PyValue>;

// Calls visit(start, end, code point) for each character of s from byte `from` on.
template <class Visit>
void for_each_char(std::string_view s, size_t from, Visit visit) {
  // The walk stops at the first position where decode_utf8 yields nothing.
  size_t pos = from;
  while (std::optional<text::Decoded> d = text::decode_utf8(s, pos)) {
    visit(pos, d->next, d->cp);
    pos = d->next;
  }
}

// Builds one new str value for each piece, in order, so the views only need to point into live
// text until this returns.
PyValue str_list(std::vector<std::string_view> pieces) {
  std::vector<PyValue> items;
  items.reserve(pieces.size());
  for (std::string_view p : pieces) items.push_back(PyValue::new_str(p));
  return PyValue::new_list(std::move(items));
}

PyResult str_upper(std::string_view s, Args) { return PyValue::new_str_owned(text::to_upper(s)); }
PyResult str_lower(std::string_view s, Args) { return PyValue::new_str_owned(text::to_lower(s)); }
PyResult str_title(std::string_view s, Args) { return PyValue::new_str_owned(text::to_title(s)); }

enum class Ends : uint8_t { Both, Start, End };

// Whitespace without arguments, else the characters of argument 0 (a str) as a set.
PyResult strip_ends(std::string_view s, Args args, Ends ends) {
  // chars stays empty in whitespace mode. In set mode each character is tested by a linear scan of
  // chars, so the order and repeats within argument 0 do not matter.
  std::vector<char32_t> chars;
  const bool by_set = !args.empty();
  if (by_set) {
    if (!args[0].is(Tag::Str)) return type_error(std::string(MSG_STR_REQUIRED));
    chars = text::code_points(args[0].str());
  }
  auto removable = [&](char32_t cp) {
    if (!by_set) return text::is_white_space(cp);
    for (char32_t c : chars)
      if (c == cp) return true;
    return false;
  };
  size_t begin = 0;
  // Ends::End skips the left walk and leaves begin at 0.
  if (ends != Ends::End) {
    while (auto d = text::decode_utf8(s, begin)) {
      if (!removable(d->cp)) break;
      begin = d->next;
    }
  }
  size_t end = s.size();
  // The right end is searched from begin, so when every character is removable, end stays at begin
  // and the result is empty.
  if (ends != Ends::Start) {
    // One forward walk finds where the last kept character ends.
    end = begin;
    for_each_char(s, begin, [&](size_t, size_t next, char32_t cp) {
      if (!removable(cp)) end = next;
    });
  }
  return PyValue::new_str(s.substr(begin, end - begin));
}

PyResult str_strip(std::string_view s, Args args) { return strip_ends(s, args, Ends::Both); }
PyResult str_lstrip(std::string_view s, Args args) { return strip_ends(s, args, Ends::Start); }
PyResult str_rstrip(std::string_view s, Args args) { return strip_ends(s, args, Ends::End); }

PyResult str_split(std::string_view s, Args args) {
  std::vector<std::string_view> pieces;
  // Without a separator, runs of whitespace split the text and never produce empty pieces: "  a b
  // " gives ["a", "b"].
  if (args.empty()) {
    size_t run = std::string_view::npos;  // start of the current run of non-whitespace
    bool too_many = false;
    auto keep = [&](std::string_view piece) {
      // Once LIST_RESULT_MAX_ITEMS pieces are kept, any further piece sets too_many. The walk
      // still runs to the end, and the refusal is returned after it.
      if (pieces.size() == LIST_RESULT_MAX_ITEMS) too_many = true;
      if (!too_many) pieces.push_back(piece);
    };
    for_each_char(s, 0, [&](size_t pos, size_t, char32_t cp) {
      const bool white = text::is_white_space(cp);
      if (!white && run == std::string_view::npos) run = pos;
      if (white && run != std::string_view::npos) {
        keep(s.substr(run, pos - run));
        run = std::string_view::npos;
      }
    });
    // A run that reaches the end of the text has no whitespace after it to close it.
    if (run != std::string_view::npos) keep(s.substr(run));
    if (too_many) return list_too_long();
    return str_list(std::move(pieces));
  }
  const std::string sep = OV_TRY(method_arg_str(args, 0));
  if (sep.empty()) {
    // A boundary before every character and one at the end.
    if (text::char_count(s) + 2 > LIST_RESULT_MAX_ITEMS) return list_too_long();
    pieces.push_back(s.substr(0, 0));
    for_each_char(s, 0, [&](size_t pos, size_t next, char32_t) { pieces.push_back(s.substr(pos, next - pos)); });
    pieces.push_back(s.substr(s.size()));
    return str_list(std::move(pieces));
  }
  size_t from = 0;
  // Each match ends one piece, and the search restarts after the separator, so matches never
  // overlap: "a,,b" split by "," gives ["a", "", "b"].
  for (size_t at; (at = s.find(sep, from)) != std::string_view::npos; from = at + sep.size()) {
    // Refused before pushing when this piece plus the final tail would pass LIST_RESULT_MAX_ITEMS,
    // so the result holds at most that many pieces.
    if (pieces.size() + 1 == LIST_RESULT_MAX_ITEMS) return list_too_long();
    pieces.push_back(s.substr(from, at - from));
  }
  pieces.push_back(s.substr(from));
  return str_list(std::move(pieces));
}

// The character index of the first occurrence of argument 0 at or after the start, or -1.
Result<int64_t> find_position(std::string_view s, Args args) {
  const std::string sub = OV_TRY(method_arg_str(args, 0));
  const std::optional<TextFrom> from = OV_TRY(slice_from_start(s, args));
  if (!from) return -1;
  // The byte offset of the match within rest is turned into characters and added to the start,
  // giving a character index into the whole text.
  const size_t at = from->rest.find(sub);
  if (at == std::string_view::npos) return -1;
  return static_cast<int64_t>(from->start + text::char_index(from->rest, at));
}

PyResult str_find(std::string_view s, Args args) { return PyValue::from_int(OV_TRY(find_position(s, args))); }

PyResult str_index(std::string_view s, Args args) {
  const int64_t at = OV_TRY(find_position(s, args));
  // The search is the same as find's; only the not-found case differs.
  if (at < 0) return value_error(std::string(MSG_SUBSTRING_NOT_FOUND));
  return PyValue::from_int(at);
}

PyResult str_count(std::string_view s, Args args) {
  const std::string sub = OV_TRY(method_arg_str(args, 0));
  const std::optional<TextFrom> from = OV_TRY(slice_from_start(s, args));
  // A start beyond the end counts nothing, even for an empty substring.
  if (!from) return PyValue::from_int(0);
  // An empty substring matches at every character boundary of rest, which is one more than its
  // characters: "abc".count("") is 4.
  if (sub.empty()) return PyValue::from_int(static_cast<int64_t>(text::char_count(from->rest) + 1));
  int64_t count = 0;
  // The search resumes after each match, so occurrences do not overlap: "aaaa".count("aa") is 2.
  for (size_t at = from->rest.find(sub); at != std::string_view::npos; at = from->rest.find(sub, at + sub.size()))
    ++count;
  return PyValue::from_int(count);
}

// The number of characters to add for `width`, or nothing when the text is already as wide
// (widths are signed, so a negative width adds nothing).
std::optional<uint64_t> padding(std::string_view s, int64_t width) {
  const size_t n = text::char_count(s);
  // The cast to unsigned happens only after width > 0 is known, so a negative width never turns
  // into a huge one.
  if (width <= 0 || static_cast<uint64_t>(width) <= n) return std::nullopt;
  return static_cast<uint64_t>(width) - n;
}

PyResult str_zfill(std::string_view s, Args args) {
  if (args.empty()) return type_error("zfill");
  // A failure to convert the width is returned unchanged.
  const int64_t width = OV_TRY(value_to_i64(args[0]));
  const std::optional<uint64_t> p = padding(s, width);
  if (!p) return PyValue::new_str(s);
  // Each zero is one byte, hence a unit of 1.
  if (str_exceeds(s.size(), *p, 1)) return str_too_long();
  // A leading sign stays in front of the zeros: "-42".zfill(5) has p 2 and gives "-0042".
  const size_t sign = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  std::string out;
  out.reserve(s.size() + *p);
  out.append(s.substr(0, sign));
  out.append(*p, '0');
  out.append(s.substr(sign));
  return PyValue::new_str_owned(std::move(out));
}

enum class Justify : uint8_t { Left, Right, Center };

PyResult justify(std::string_view s, Args args, Justify how) {
  if (args.empty()) return type_error("width");
  const int64_t width = OV_TRY(value_to_i64(args[0]));
  std::string fill = " ";
  if (args.size() > 1) {
    const std::string given = OV_TRY(method_arg_str(args, 1));
    // Only the first code point of the fill argument is used; an empty fill str leaves the space
    // in place.
    if (auto first = text::decode_utf8(given, 0)) fill = given.substr(0, first->next);
  }
  const std::optional<uint64_t> p = padding(s, width);
  if (!p) return PyValue::new_str(s);
  // The bound counts bytes, so a multi-byte fill counts its full size for each padding character.
  if (str_exceeds(s.size(), *p, fill.size())) return str_too_long();
  uint64_t before = 0;
  if (how == Justify::Right) before = *p;
  // Python's rule: an odd padding puts the extra character first only for an odd width.
  if (how == Justify::Center) before = *p / 2 + (*p & static_cast<uint64_t>(width) & 1);
  std::string out;
  out.reserve(s.size() + *p * fill.size());
  for (uint64_t i = 0; i < before; ++i) out += fill;
  out.append(s);
  for (uint64_t i = before; i < *p; ++i) out += fill;
  return PyValue::new_str_owned(std::move(out));
}

PyResult str_ljust(std::string_view s, Args args) { return justify(s, args, Justify::Left); }
PyResult str_rjust(std::string_view s, Args args) { return justify(s, args, Justify::Right); }
PyResult str_center(std::string_view s, Args args) { return justify(s, args, Justify::Center); }

PyResult str_join(std::string_view s, Args args) {
  if (args.empty()) return type_error("join");
  // A failure of value_iter, such as for a non-iterable argument, is returned unchanged.
  const std::vector<PyValue> items = OV_TRY(value_iter(args[0]));
  // The first pass checks that every item is a str and sums the exact output size, so nothing is
  // built for a join that fails or is refused.
  size_t total = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is(Tag::Str)) return type_error(std::string(MSG_STR_REQUIRED));
    // Separators go only between items, so n items add n - 1 copies of s.
    const size_t add = items[i].str().size() + (i > 0 ? s.size() : 0);
    if (str_exceeds(total, add, 1)) return str_too_long();
    total += add;
  }
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(s);
    out.append(items[i].str());
  }
  return PyValue::new_str_owned(std::move(out));
}

struct StrMethod {
  std::string_view name;
  PyResult (*run)(std::string_view, Args);
};

// str_method searches this table linearly; names outside it are Unsupported.
constexpr StrMethod STR_METHODS[] = {
    {"upper", str_upper},   {"lower", str_lower}, {"title", str_title}, {"strip", str_strip},   {"lstrip", str_lstrip},
    {"rstrip", str_rstrip}, {"split", str_split}, {"find", str_find},   {"index", str_index},   {"count", str_count},
    {"zfill", str_zfill},   {"ljust", str_ljust}, {"rjust", str_rjust}, {"center", str_center}, {"join", str_join},
};

}  // namespace

PyResult method_arg(std::span<const PyValue> args, size_t i, std::string_view method) {
  // The error text names the method: for method "m" it is "m() missing an argument".
  if (i >= args.size()) return type_error(std::string(method) + "() missing an argument");
  return value_clone(args[i]);
}

Result<std::string> method_arg_str(std::span<const PyValue> args, size_t i) {
  if (i >= args.size()) return type_error(std::string(MSG_MISSING_ARGUMENT));
  if (!args[i].is(Tag::Str)) return type_error(std::string(MSG_STR_REQUIRED));
  // Returns an owned copy of the text, so the result can outlive args.
  return std::string(args[i].str());
}

Result<std::optional<TextFrom>> slice_from_start(std::string_view text, std::span<const PyValue> args) {
  // n counts characters. The start is kept in characters and converted to bytes through
  // byte_offset only at the end.
  const size_t n = text::char_count(text);
  size_t start = 0;
  if (args.size() >= 2 && !args[1].is_none()) {
    const PyValue& a = args[1];
    if (a.is(Tag::Bool)) {
      // A bool start is 0 or 1, clamped to n + 1, so True on an empty text lies beyond its end.
      start = std::min<size_t>(n + 1, a.as_bool() ? 1 : 0);
    } else if (a.is(Tag::Int)) {
      const int64_t s = a.as_int();
      if (s < 0) {
        // n + s without overflow: s is at least INT64_MIN, n at most the text's byte size.
        const uint64_t back = static_cast<uint64_t>(-(s + 1)) + 1;
        // back is -s as an unsigned number, INT64_MIN included. A start further back than the text
        // clamps to 0: with n 5, s -2 gives back 2 and start 3, while s -9 gives start 0.
        start = back >= n ? 0 : n - static_cast<size_t>(back);
      } else {
        // Positive starts are capped at n + 1, the one value that means beyond the end; a start of
        // exactly n keeps an empty rest.
        start = std::min<uint64_t>(n + 1, static_cast<uint64_t>(s));
      }
    } else if (a.is(Tag::BigInt)) {
      // A big int start is refused rather than clamped.
      return unsupported(std::string(MSG_BEYOND_64_BITS));
    } else {
      return type_error(std::string(MSG_INTEGER_REQUIRED));
    }
  }
  // A start beyond the end yields no TextFrom, which find reports as -1 and count as 0.
  if (start == n + 1) return std::optional<TextFrom>{};
  return std::optional<TextFrom>{TextFrom{text.substr(text::byte_offset(text, start)), start}};
}

PyResult str_method(std::string_view s, std::string_view name, std::span<const PyValue> args) {
  for (const StrMethod& m : STR_METHODS)
    if (m.name == name) return m.run(s, args);
  return unsupported("str." + std::string(name));
}

PyResult call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) {
  switch (receiver.tag()) {
    case Tag::Str: return str_method(receiver.str(), name, args);
    case Tag::List: return list_method(receiver, name, args);
    case Tag::Tuple: return tuple_method(receiver, name, args);
    case Tag::Dict: return dict_method(receiver, name, args);
    case Tag::Set: return set_method(receiver, name, args);
    case Tag::Pattern: return pyre::pattern_method(receiver, name, args);
    case Tag::Match: return pyre::match_method(receiver, name, args);
    case Tag::Sym:
    case Tag::Poly:
    case Tag::Mpf:
      // The methods of Sym, Poly and Mpf come from their kind's type slots. A kind without a
      // call_method slot is Unsupported, like any unlisted receiver.
      if (auto method = type_slots(receiver.tag()).call_method) return method(receiver, name, args);
      return unsupported("method ." + std::string(name));
    default: return unsupported("method ." + std::string(name));
  }
}

}  // namespace ov::py
