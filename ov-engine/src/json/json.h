// The project's JSON value: objects keep insertion order and every member, numbers keep their
// literal text. Reading is built on Boost.JSON's parser; writing is compact.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov::json {

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;  // null
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Releases nested arrays and objects without recursion, so no depth of nesting built in
  // memory can exhaust the stack when it is freed.
  ~Value();
  static Value null() { return Value(); }
  static Value from_bool(bool b);
  static Value from_string(std::string s);
  static Value from_array(Array a);
  static Value from_object(Object o);
  static Value from_i64(int64_t i);
  static Value from_u64(uint64_t u);
  // A finite binary64, kept as its shortest round-trip text in the answer form (70.0, 0.25,
  // 1e-7, 1e16), and beside it the binary64 itself, which as_f64 then gives without reading
  // the text (the text reads back to it exactly). A non-finite value gives null.
  static Value from_f64(double x);
  // A number from a literal the caller has checked to be JSON number syntax.
  static Value from_number_text(std::string literal);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::Number; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  bool as_bool() const { return bool_; }
  // The string, or a number's literal; empty for the other kinds.
  const std::string& as_string() const {
    const std::string* s = std::get_if<std::string>(&data_);
    return s ? *s : empty_string();
  }
  const std::string& number_text() const { return as_string(); }
  // The items or members; empty for the other kinds. The changing forms first turn a value of
  // another kind into an empty array or object.
  const Array& as_array() const {
    const Array* a = std::get_if<Array>(&data_);
    return a ? *a : empty_array();
  }
  Array& as_array() {
    if (kind_ != Kind::Array) *this = from_array({});
    return std::get<Array>(data_);
  }
  const Object& as_object() const {
    const Object* o = std::get_if<Object>(&data_);
    return o ? *o : empty_object();
  }
  Object& as_object() {
    if (kind_ != Kind::Object) *this = from_object({});
    return std::get<Object>(data_);
  }

  // Number readings. A literal with a fraction or exponent is not an integer.
  bool number_is_integer_literal() const;
  std::optional<int64_t> as_i64() const;
  std::optional<uint64_t> as_u64() const;
  std::optional<double> as_f64() const;  // the correctly rounded reading; nothing beyond range

  // Objects: the first member with that key, or null pointer.
  const Value* find(std::string_view key) const;
  // Objects: the last member with that key (a key stated twice counts with its last value, as
  // the engine's readers take it), or null pointer.
  const Value* find_last(std::string_view key) const;
  // Replaces the value of an existing key in place (keeping its first position) or appends.
  // Both turn a value of another kind into an empty object first.
  void insert_or_assign(std::string key, Value v);
  // Appends a member even if its key is already present.
  void push_member(std::string key, Value v);

  // Values are equal by kind and content; a number's kept binary64 is not part of it.
  friend bool operator==(const Value& a, const Value& b) {
    return a.kind_ == b.kind_ && a.bool_ == b.bool_ && a.data_ == b.data_;
  }

 private:
  static const std::string& empty_string();
  static const Array& empty_array();
  static const Object& empty_object();

  // Small, because a large document holds many values: strings and number literals share the
  // text alternative, and null and bool leave it empty. A number made by from_f64 also keeps
  // its binary64, since the answers that figures sample are read back as numbers many times.
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  bool has_f64_ = false;
  double f64_ = 0;
  std::variant<std::string, Array, Object> data_;
};

struct ReadOptions {
  // Containers may nest this deep; deeper input is refused ("recursion limit exceeded"), so no
  // text can exhaust the stack. Keep it modest: the parser recurses once per level.
  size_t max_depth = 64;
};

// One JSON value; only JSON white space may follow it. The text must be UTF-8 ("invalid UTF-8"
// otherwise). Every number literal is accepted and kept, also beyond the binary64 range.
// Errors are worded "{description} at line {L} column {C}": the description in the reader's
// own words ("EOF while parsing an object", "expected value", "trailing characters", ...), the
// position that of the offending character, one past the last character when the text ended
// too early; lines and columns count from 1, columns in characters.
std::expected<Value, std::string> read(std::string_view text, ReadOptions options = {});

// Compact text: no spaces; only '"', '\\' and U+0000..U+001F are escaped (\b \t \n \f \r, else
// \u00 and two lower-case hexadecimal digits); other text, '/' included, is written as it is.
std::string write(const Value& v);

// The writer's pieces, for callers that stream a document of a fixed shape into one string
// instead of building its value first: a string as a JSON string, a value as write() gives it,
// a binary64 as f64_text() gives it.
void append_string(std::string& out, std::string_view s);
void append_value(std::string& out, const Value& v);
void append_f64(std::string& out, double x);
// append_f64(out, k / 1000.0), written from k's digits: below 10^15 in magnitude, no decimal
// other than k's own thousandths lies within half an ulp of the quotient, so those are its
// shortest digits and no conversion of the double is needed.
void append_thousandths(std::string& out, int64_t k);

// The writer's text of a finite binary64: shortest round trip, positional for decimal point
// positions -5 < p <= 16 (whole values keep ".0"), else mantissa "e" exponent (1e16, 1.5e-7);
// "null" for a non-finite value.
std::string f64_text(double x);

}  // namespace ov::json
