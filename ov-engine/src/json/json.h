// The project's JSON value: objects keep insertion order and every member, numbers keep their
// literal text. Reading is built on Boost.JSON's parser; writing is compact.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::json {

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;  // null
  static Value null() { return Value(); }
  static Value from_bool(bool b);
  static Value from_string(std::string s);
  static Value from_array(Array a);
  static Value from_object(Object o);
  static Value from_i64(int64_t i);
  static Value from_u64(uint64_t u);
  // A finite binary64, kept as its shortest round-trip text in the answer form (70.0, 0.25,
  // 1e-7, 1e16). A non-finite value gives null.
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
  const std::string& as_string() const { return text_; }  // the string, or a number's literal
  const std::string& number_text() const { return text_; }
  const Array& as_array() const { return array_; }
  Array& as_array() { return array_; }
  const Object& as_object() const { return object_; }
  Object& as_object() { return object_; }

  // Number readings. A literal with a fraction or exponent is not an integer.
  bool number_is_integer_literal() const;
  std::optional<int64_t> as_i64() const;
  std::optional<uint64_t> as_u64() const;
  std::optional<double> as_f64() const;  // the correctly rounded reading; nothing beyond range

  // Objects: the first member with that key, or null pointer.
  const Value* find(std::string_view key) const;
  // Replaces the value of an existing key in place (keeping its first position) or appends.
  void insert_or_assign(std::string key, Value v);
  // Appends a member even if its key is already present.
  void push_member(std::string key, Value v);

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::string text_;
  Array array_;
  Object object_;
};

struct ReadOptions {
  size_t max_depth = 64;
};

// Errors are worded "{description} at line {L} column {C}" (both counted from 1, columns in
// characters).
std::expected<Value, std::string> read(std::string_view text, ReadOptions options = {});

// Compact text: no spaces; only '"', '\' and U+0000..U+001F are escaped.
std::string write(const Value& v);

// The writer's text of a finite binary64: shortest round trip, positional for decimal point
// positions -5 < p <= 16 (whole values keep ".0"), else mantissa "e" exponent (1e16, 1.5e-7).
std::string f64_text(double x);

}  // namespace ov::json
