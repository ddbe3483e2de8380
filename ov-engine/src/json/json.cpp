// The ordered JSON value: its number readings, the reader on Boost.JSON's SAX parser (with the
// error texts and positions users see) and the compact writer.
#include "ov/json/json.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::json {

// ---------------------------------------------------------------------------------------------
// Value

Value Value::from_bool(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

Value Value::from_string(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.data_ = std::move(s);
  return v;
}

Value Value::from_array(Array a) {
  Value v;
  v.kind_ = Kind::Array;
  v.data_ = std::move(a);
  return v;
}

Value Value::from_object(Object o) {
  Value v;
  v.kind_ = Kind::Object;
  v.data_ = std::move(o);
  return v;
}

const std::string& Value::empty_string() {
  static const std::string empty;
  return empty;
}
const Value::Array& Value::empty_array() {
  static const Array empty;
  return empty;
}
const Value::Object& Value::empty_object() {
  static const Object empty;
  return empty;
}

Value Value::from_i64(int64_t i) { return from_number_text(num::decimal_text(i)); }
Value Value::from_u64(uint64_t u) { return from_number_text(num::decimal_text(u)); }

Value Value::from_f64(double x) {
  if (!std::isfinite(x)) return Value();
  Value v = from_number_text(f64_text(x));
  v.has_f64_ = true;
  v.f64_ = x;
  return v;
}

Value Value::from_number_text(std::string literal) {
  Value v;
  v.kind_ = Kind::Number;
  v.data_ = std::move(literal);
  return v;
}

bool Value::number_is_integer_literal() const {
  return kind_ == Kind::Number && as_string().find_first_of(".eE") == std::string::npos;
}

std::optional<int64_t> Value::as_i64() const {
  if (!number_is_integer_literal()) return std::nullopt;
  const std::string& lit = as_string();
  int64_t i = 0;
  const char* end = lit.data() + lit.size();
  auto r = std::from_chars(lit.data(), end, i);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return i;
}

std::optional<uint64_t> Value::as_u64() const {
  if (!number_is_integer_literal()) return std::nullopt;
  const std::string& lit = as_string();
  if (!lit.empty() && lit[0] == '-') {
    // Only a negative zero fits.
    auto i = as_i64();
    if (i && *i == 0) return uint64_t{0};
    return std::nullopt;
  }
  uint64_t u = 0;
  const char* end = lit.data() + lit.size();
  auto r = std::from_chars(lit.data(), end, u);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return u;
}

// True when a number literal that did not read lies below the binary64 range rather than above
// it: the decimal position of its first nonzero digit is at or below zero.
static bool literal_is_tiny(std::string_view t) {
  size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
  int64_t int_digits = 0;  // significant digits before the point
  int64_t lead_zeros = 0;  // zeros after the point before the first nonzero digit
  bool seen_nonzero = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (t[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (t[i] != '0') seen_nonzero = true;
      if (!seen_nonzero) ++lead_zeros;
    }
  }
  int64_t exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      exponent = std::min<int64_t>(exponent * 10 + (t[i] - '0'), int64_t{1} << 40);  // saturates
    if (neg) exponent = -exponent;
  }
  int64_t position = int_digits > 0 ? int_digits + exponent : exponent - lead_zeros;
  return position <= 0;
}

std::optional<double> Value::as_f64() const {
  if (kind_ != Kind::Number) return std::nullopt;
  if (has_f64_) return f64_;
  const std::string& lit = as_string();
  double d = 0;
  const char* end = lit.data() + lit.size();
  auto r = std::from_chars(lit.data(), end, d);
  if (r.ptr != end) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    if (!literal_is_tiny(lit)) return std::nullopt;
    return lit[0] == '-' ? -0.0 : 0.0;
  }
  if (r.ec != std::errc()) return std::nullopt;
  return d;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const Member& m : as_object())
    if (m.first == key) return &m.second;
  return nullptr;
}

const Value* Value::find_last(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  const Object& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

void Value::insert_or_assign(std::string key, Value v) {
  Object& members = as_object();
  for (Member& m : members) {
    if (m.first == key) {
      m.second = std::move(v);
      return;
    }
  }
  members.emplace_back(std::move(key), std::move(v));
}

void Value::push_member(std::string key, Value v) { as_object().emplace_back(std::move(key), std::move(v)); }

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

using boost::json::error_code;
using boost::json::string_view;

// Builds the Value bottom-up: the items of the open containers wait on two stacks (items of
// arrays, members of objects), and a container that closes takes its own items from the top in
// one allocation of exactly their number, so a large document holds no spare capacity and is
// never moved while it grows.
class Builder {
 public:
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);

  // Number literals are taken from `original` at the offsets the parser reports in `parsed`;
  // the two texts have the same length (see read()).
  Builder(std::string_view original, std::string_view parsed)
      : original_(original), parsed_(parsed), open_(stacks().open), items_(stacks().items), members_(stacks().members) {
    clear_stacks();
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  // What a failed read left on the stacks goes now; stacks grown by a large document are given
  // back, so that a thread keeps only small ones between reads.
  ~Builder() {
    clear_stacks();
    constexpr size_t KEEP = 1024;
    if (open_.capacity() > KEEP) std::vector<Frame>().swap(open_);
    if (items_.capacity() > KEEP) std::vector<Value>().swap(items_);
    if (members_.capacity() > KEEP) std::vector<Value::Member>().swap(members_);
  }

  Value take_result() { return std::move(root_); }

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_array_begin(error_code&) {
    open_.push_back(Frame{true, items_.size(), std::move(key_)});
    key_.clear();
    return true;
  }
  bool on_object_begin(error_code&) {
    open_.push_back(Frame{false, members_.size(), std::move(key_)});
    key_.clear();
    return true;
  }
  bool on_array_end(std::size_t, error_code&) {
    const auto first = items_.begin() + static_cast<std::ptrdiff_t>(open_.back().start);
    Value::Array items(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
    items_.erase(first, items_.end());
    close(Value::from_array(std::move(items)));
    return true;
  }
  bool on_object_end(std::size_t, error_code&) {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(open_.back().start);
    Value::Object members(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
    members_.erase(first, members_.end());
    close(Value::from_object(std::move(members)));
    return true;
  }

  bool on_string_part(string_view s, std::size_t, error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_string(string_view s, std::size_t, error_code&) {
    part_.append(s.data(), s.size());
    add(Value::from_string(std::move(part_)));
    part_.clear();
    return true;
  }
  bool on_key_part(string_view s, std::size_t, error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_key(string_view s, std::size_t, error_code&) {
    part_.append(s.data(), s.size());
    key_ = std::move(part_);
    part_.clear();
    return true;
  }

  bool on_number_part(string_view s, error_code&) {
    number_part_len_ += s.size();
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(int64_t, string_view s, error_code&) { return number(s); }
  bool on_uint64(uint64_t, string_view s, error_code&) { return number(s); }
  bool on_double(double, string_view s, error_code&) { return number(s); }

  bool on_bool(bool b, error_code&) {
    add(Value::from_bool(b));
    return true;
  }
  bool on_null(error_code&) {
    add(Value());
    return true;
  }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }

 private:
  // An open container: whether it is an array, where its items begin on their stack, and the
  // key under which it goes into its parent object.
  struct Frame {
    bool array;
    size_t start;
    std::string key;
  };

  // The stacks live on with the thread, so that a small read allocates only its own containers.
  struct Stacks {
    std::vector<Frame> open;
    std::vector<Value> items;
    std::vector<Value::Member> members;
  };
  static Stacks& stacks() {
    thread_local Stacks s;
    return s;
  }
  void clear_stacks() {
    open_.clear();
    items_.clear();
    members_.clear();
  }

  void add(Value v) {
    if (open_.empty()) {
      root_ = std::move(v);
    } else if (open_.back().array) {
      items_.push_back(std::move(v));
    } else {
      members_.emplace_back(std::move(key_), std::move(v));
      key_.clear();
    }
  }

  // The innermost container is complete: it goes into its parent under its own key.
  void close(Value container) {
    key_ = std::move(open_.back().key);
    open_.pop_back();
    add(std::move(container));
  }

  bool number(string_view s) {
    const char* base = parsed_.data();
    const char* at = s.data();
    std::string literal;
    if (at >= base && at + s.size() <= base + parsed_.size() && static_cast<size_t>(at - base) >= number_part_len_) {
      size_t end = static_cast<size_t>(at - base) + s.size();
      size_t len = number_part_len_ + s.size();
      literal.assign(original_.substr(end - len, len));
    } else {
      literal = std::move(part_);
      literal.append(s.data(), s.size());
    }
    part_.clear();
    number_part_len_ = 0;
    add(Value::from_number_text(std::move(literal)));
    return true;
  }

  std::string_view original_;
  std::string_view parsed_;
  Value root_;
  std::vector<Frame>& open_;             // containers being filled, innermost last
  std::vector<Value>& items_;            // the items of the open arrays, in order
  std::vector<Value::Member>& members_;  // the members of the open objects, in order
  std::string key_;                      // the key of the member whose value comes next
  std::string part_;
  size_t number_part_len_ = 0;
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_char(char c) { return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_number_literal(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size() || !is_digit(t[i])) return false;
  if (t[i] == '0') {
    ++i;
  } else {
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (i >= t.size() || !is_digit(t[i])) return false;
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size() || !is_digit(t[i])) return false;
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  return i == t.size();
}

// Exponents of more than nine digits overflow the parser's exponent counter although the
// literal is valid JSON (it reads as out of range later). Gives a copy in which such exponents
// are zeros, with every byte at its place, or nothing when there is none.
std::optional<std::string> tame_long_exponents(std::string_view text) {
  std::optional<std::string> out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if ((c != 'e' && c != 'E') || i == 0 || !(is_digit(text[i - 1]) || text[i - 1] == '.')) continue;
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t digits_begin = j;
    while (j < text.size() && is_digit(text[j])) ++j;
    size_t first_nonzero = digits_begin;
    while (first_nonzero < j && text[first_nonzero] == '0') ++first_nonzero;
    if (j - first_nonzero > 9) {
      if (!out) out.emplace(text);
      std::fill(out->begin() + static_cast<std::ptrdiff_t>(digits_begin), out->begin() + static_cast<std::ptrdiff_t>(j),
                '0');
    }
    i = j - 1;
  }
  return out;
}

// What the parser was in the middle of at a byte offset, found by re-reading the text before it
// (which the parser accepted). Only the error path pays for this.
struct ErrorContext {
  enum class Expect : uint8_t { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose, Done };
  Expect expect = Expect::Value;
  std::vector<char> open;  // '{' and '[' of the containers still open
  bool in_string = false;
  bool after_comma = false;
  size_t token_begin = std::string_view::npos;  // start of a number or word token running into the offset
};

ErrorContext context_at(std::string_view text, size_t offset) {
  ErrorContext cx;
  using Expect = ErrorContext::Expect;
  bool string_is_key = false;
  auto after_value = [&] {
    cx.after_comma = false;
    if (string_is_key) {
      cx.expect = Expect::Colon;
      string_is_key = false;
    } else {
      cx.expect = cx.open.empty() ? Expect::Done : Expect::CommaOrClose;
    }
  };
  size_t i = 0;
  while (i < offset) {
    char c = text[i];
    if (cx.in_string) {
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '"') {
        cx.in_string = false;
        after_value();
      }
      ++i;
      continue;
    }
    if (cx.token_begin != std::string_view::npos) {
      bool number = !is_letter(text[cx.token_begin]);
      if (number ? is_number_char(c) : is_letter(c)) {
        ++i;
        continue;
      }
      cx.token_begin = std::string_view::npos;
      after_value();
      continue;  // the character after the token is read again
    }
    if (is_json_space(c)) {
      ++i;
      continue;
    }
    switch (c) {
      case '"':
        string_is_key = cx.expect == Expect::Key || cx.expect == Expect::KeyOrClose;
        cx.in_string = true;
        break;
      case '{':
        cx.open.push_back('{');
        cx.expect = Expect::KeyOrClose;
        break;
      case '[':
        cx.open.push_back('[');
        cx.expect = Expect::ValueOrClose;
        break;
      case '}':
      case ']':
        if (!cx.open.empty()) cx.open.pop_back();
        after_value();
        break;
      case ':': cx.expect = Expect::Value; break;
      case ',':
        cx.expect = (!cx.open.empty() && cx.open.back() == '{') ? Expect::Key : Expect::Value;
        cx.after_comma = true;
        break;
      default: cx.token_begin = i; break;
    }
    ++i;
  }
  return cx;
}

// The reader's own words for an error of the parser at `offset`.
std::string describe(std::string_view text, size_t offset, const error_code& ec) {
  namespace bj = boost::json;
  if (ec == bj::error::too_deep) return "recursion limit exceeded";
  if (ec == bj::error::exponent_overflow) return "number out of range";
  if (ec == bj::error::illegal_leading_surrogate || ec == bj::error::illegal_trailing_surrogate)
    return "invalid unicode code point";
  if (ec == bj::error::expected_utf16_escape) return "lone leading surrogate in hex escape";
  if (ec == bj::error::expected_hex_digit) return "invalid escape";
  if (ec == bj::error::object_too_large || ec == bj::error::array_too_large || ec == bj::error::key_too_large ||
      ec == bj::error::string_too_large)
    return "the text is too large";

  ErrorContext cx = context_at(text, offset);
  using Expect = ErrorContext::Expect;
  if (offset >= text.size()) {
    if (cx.in_string) return "EOF while parsing a string";
    if (cx.token_begin != std::string_view::npos && cx.open.empty() && !is_letter(text[cx.token_begin]) &&
        !is_number_literal(text.substr(cx.token_begin)))
      return "invalid number";
    if (!cx.open.empty()) return cx.open.back() == '{' ? "EOF while parsing an object" : "EOF while parsing a list";
    return "EOF while parsing a value";
  }
  char c = text[offset];
  if (cx.in_string) {
    if (static_cast<unsigned char>(c) < 0x20) return "control character (\\u0000-\\u001F) found while parsing a string";
    if (offset >= 6 && text[offset - 6] == '\\' && text[offset - 5] == 'u' &&
        (text[offset - 4] == 'd' || text[offset - 4] == 'D') &&
        std::string_view("89abAB").find(text[offset - 3]) != std::string_view::npos)
      return "lone leading surrogate in hex escape";
    return "invalid escape";
  }
  if (cx.token_begin != std::string_view::npos) {
    bool number = !is_letter(text[cx.token_begin]);
    if (number) {
      if (is_number_char(c) || !is_number_literal(text.substr(cx.token_begin, offset - cx.token_begin)))
        return "invalid number";
    } else if (is_letter(c)) {
      return "expected ident";
    }
    // The token was whole: the character after it is what the parser refused.
    cx.after_comma = false;
    cx.expect = cx.open.empty() ? Expect::Done : Expect::CommaOrClose;
  }
  switch (cx.expect) {
    case Expect::Value:
    case Expect::ValueOrClose:
      if (cx.after_comma && c == ']') return "trailing comma";
      if (c == 't' || c == 'f' || c == 'n') return "expected ident";
      if (c == '-' || is_digit(c)) return "invalid number";
      return "expected value";
    case Expect::Key:
      if (cx.after_comma && c == '}') return "trailing comma";
      return "key must be a string";
    case Expect::KeyOrClose: return "key must be a string";
    case Expect::Colon: return "expected `:`";
    case Expect::CommaOrClose: return cx.open.back() == '{' ? "expected `,` or `}`" : "expected `,` or `]`";
    case Expect::Done: return "trailing characters";
  }
  return "syntax error";
}

// "{description} at line {L} column {C}", the column counted in characters from 1.
std::string positioned(std::string description, std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  size_t column = 1;
  for (size_t i = line_start; i < offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  description += " at line ";
  description += num::decimal_text(line);
  description += " column ";
  description += num::decimal_text(column);
  return description;
}

}  // namespace

std::expected<Value, std::string> read(std::string_view text, ReadOptions options) {
  if (auto bad = text::first_invalid_utf8(text)) return std::unexpected(positioned("invalid UTF-8", text, *bad));

  std::optional<std::string> tamed;
  std::string_view parsed = text;
  for (int attempt = 0; attempt < 2; ++attempt) {
    boost::json::parse_options po;
    po.max_depth = options.max_depth;
    po.allow_invalid_utf8 = true;  // checked above, more strictly than the parser would
    boost::json::basic_parser<Builder> parser(po, text, parsed);
    error_code ec;
    size_t n = parser.write_some(false, parsed.data(), parsed.size(), ec);
    if (ec == boost::json::error::exponent_overflow && !tamed) {
      tamed = tame_long_exponents(text);
      if (tamed) {
        parsed = *tamed;
        continue;
      }
    }
    if (ec) return std::unexpected(positioned(describe(text, n, ec), text, n));
    if (n < text.size()) return std::unexpected(positioned("trailing characters", text, n));
    return parser.handler().take_result();
  }
  return std::unexpected(positioned("number out of range", text, 0));
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// Whether any of the eight bytes of `w` is below 0x20, '"' or '\\': the bytes a JSON string
// escapes. Texts are mostly plain, so they are scanned a word at a time.
bool word_needs_escape(uint64_t w) {
  constexpr uint64_t ONES = 0x0101010101010101ull;
  constexpr uint64_t HIGHS = 0x8080808080808080ull;
  auto has_zero_byte = [](uint64_t x) { return ((x - ONES) & ~x & HIGHS) != 0; };
  auto has_byte_below = [](uint64_t x, uint64_t n) { return ((x - ONES * n) & ~x & HIGHS) != 0; };
  return has_byte_below(w, 0x20) || has_zero_byte(w ^ (ONES * '"')) || has_zero_byte(w ^ (ONES * '\\'));
}

// Whether no byte of `s` needs an escape.
bool plain_text(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (word_needs_escape(w)) return false;
  }
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

void write_string(std::string& out, std::string_view s) {
  static constexpr char HEX[] = "0123456789abcdef";
  if (plain_text(s)) {
    // Most texts: room for the quotes and the bytes in one growth, the bytes copied between.
    const size_t at = out.size();
    out.append(s.size() + 2, '"');
    if (!s.empty()) std::memcpy(out.data() + at + 1, s.data(), s.size());
    return;
  }
  out.push_back('"');
  size_t run = 0;  // start of the characters still to copy as they are
  for (size_t i = 0; i < s.size(); ++i) {
    if (i % 8 == 0) {
      while (i + 8 <= s.size()) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (word_needs_escape(w)) break;
        i += 8;
      }
      if (i >= s.size()) break;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(HEX[c >> 4]);
        out.push_back(HEX[c & 0xF]);
        break;
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Value::Kind::Number: out += v.number_text(); break;
    case Value::Kind::String: write_string(out, v.as_string()); break;
    case Value::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        write_value(out, item);
      }
      out.push_back(']');
      break;
    }
    case Value::Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (const Value::Member& m : v.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, m.first);
        out.push_back(':');
        write_value(out, m.second);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view s) { write_string(out, s); }
void append_value(std::string& out, const Value& v) { write_value(out, v); }

std::string write(const Value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

namespace {

// value = 0.d1d2...dk × 10^p, in the answer form: plain from 1e-5 up to 1e16, else with an exponent.
void append_shortest(std::string& out, std::string_view digits, int p) {
  const int n = static_cast<int>(digits.size());
  if (n <= p && p <= 16) {
    out += digits;
    out.append(static_cast<size_t>(p - n), '0');
    out += ".0";
  } else if (0 < p && p <= 16) {
    out += digits.substr(0, static_cast<size_t>(p));
    out.push_back('.');
    out += digits.substr(static_cast<size_t>(p));
  } else if (-5 < p && p <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-p), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out += num::decimal_text(p - 1);
  }
}

}  // namespace

void append_f64(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  // The shortest round-trip digits d1..dk and the exponent of d1.
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  size_t e_at = sci.find('e');
  char digit_buf[24];
  size_t k = 0;
  for (char c : sci.substr(0, e_at))
    if (c != '.') digit_buf[k++] = c;
  const std::string_view digits(digit_buf, k);
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
  append_shortest(out, digits, exp10 + 1);
}

void append_thousandths(std::string& out, int64_t k) {
  if (k == 0 || k <= -1'000'000'000'000'000 || k >= 1'000'000'000'000'000) {
    append_f64(out, static_cast<double>(k) / 1000.0);
    return;
  }
  if (k < 0) out.push_back('-');
  uint64_t m = k < 0 ? static_cast<uint64_t>(-k) : static_cast<uint64_t>(k);
  char buf[24];
  char* end = buf + sizeof buf;
  char* first = end;
  for (; m != 0; m /= 10) *--first = static_cast<char>('0' + m % 10);
  const int p = static_cast<int>(end - first) - 3;
  while (end[-1] == '0') --end;
  append_shortest(out, std::string_view(first, static_cast<size_t>(end - first)), p);
}

std::string f64_text(double x) {
  std::string out;
  append_f64(out, x);
  return out;
}

namespace {

// A value that holds at least one element or member.
bool nonempty_container(const Value& v) {
  return (v.is_array() && !v.as_array().empty()) || (v.is_object() && !v.as_object().empty());
}

}  // namespace

Value::~Value() {
  // Children that are leaves or empty are freed by the ordinary destructors, which cannot nest.
  // Only non-empty containers below this one are moved onto one list first, so each dies with
  // no such children left and the destructor never nests more than one level, however deep the
  // value.
  std::vector<Value> pending;
  auto take_nested = [&pending](Value& v) {
    if (Array* a = std::get_if<Array>(&v.data_)) {
      for (Value& child : *a)
        if (nonempty_container(child)) pending.push_back(std::move(child));
    } else if (Object* o = std::get_if<Object>(&v.data_)) {
      for (Member& m : *o)
        if (nonempty_container(m.second)) pending.push_back(std::move(m.second));
    }
  };
  if (!nonempty_container(*this)) return;
  take_nested(*this);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    take_nested(v);
  }
}

}  // namespace ov::json
