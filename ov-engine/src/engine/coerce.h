// Input coercion: values as a request states them (InputValue), the texts that messages quote
// them with, the conversion of number inputs to SI, and the coercion of typed inputs to InputArg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "ov/engine/input_arg.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::engine {

// A value as supplied. A JSON number or string is never held as Json: input_value_from_json
// makes it an Int, Float or Str, so Json only holds null, booleans, arrays and objects.
struct InputValue {
  struct Str {
    std::string text;
  };
  struct Int {
    int64_t value;
  };
  struct Float {
    double value;
  };
  struct Json {
    json::Value value;
  };
  std::variant<Str, Int, Float, Json> value;

  static InputValue str(std::string text) { return {Str{std::move(text)}}; }
  static InputValue integer(int64_t v) { return {Int{v}}; }
  static InputValue real(double v) { return {Float{v}}; }
};

// A number literal that reads as a signed 64-bit integer gives Int, any other number Float (NaN
// when it does not read or is not finite), a string Str; everything else is kept as Json.
InputValue input_value_from_json(const json::Value& value);

// Python notation of a JSON value: None/True/False, integers exactly, other numbers as floats,
// quoted strings, lists and dicts with members in document order.
std::string json_value_text(const json::Value& value);

// A value as messages quote it: a Str quoted, an Int in decimal, a Float in its shortest form,
// a Json value as json_value_text.
std::string value_repr_text(const InputValue& value);
// The same with a Str unquoted.
std::string value_plain_text(const InputValue& value);
// "[" + the items' value_repr_text joined by ", " + "]".
std::string value_list_text(std::span<const InputValue> values);

// Hard bounds for what the model leaves open, so that no request can make coercion allocate
// without end. Past them a value is refused with the same "allows at most" wording as the
// model's own limits (the text bound with "the value is too long").
inline constexpr uint64_t MAX_TEXT_CHARS = 100'000;    // characters of a text input
inline constexpr uint64_t MAX_LIST_ENTRIES = 100'000;  // numbers of a vector
inline constexpr uint64_t MAX_MATRIX_ROWS = 10'000;
inline constexpr uint64_t MAX_MATRIX_ENTRIES = 250'000;  // cells of a matrix
inline constexpr uint64_t MAX_EDGES = 10'000;
inline constexpr size_t MAX_VALUE_TEXT_BYTES = size_t{1} << 20;  // a vector or matrix text
// An edge text is split by pattern into runtime strs, which cost far more than its bytes.
inline constexpr size_t MAX_EDGES_TEXT_BYTES = size_t{256} << 10;

// Why coerce_input refused. Without a message the value has the wrong shape for the type and
// the caller says so in its own words. A message names the input and has no final stop.
struct CoerceError {
  std::optional<std::string> message;
};

using CoerceResult = std::expected<InputArg, CoerceError>;

// Turns a supplied value into what the procedure receives, for the types "text", "choice",
// "integer", "boolean", "vector", "matrix" and "edges"; any other type word is refused. Reads
// the InputSpec's symbol, type, choices, min, max, min_length and max_length. Pure.
CoerceResult coerce_input(const InputSpec& spec, const InputValue& value);

// The SI value of a number input (the empty type or "number"). A kind other than "number" that
// `kinds` holds makes the input a quantity: its unit (the kind's own when none is written) is
// read and must have the kind's dimension. Otherwise the value is a plain number: a decimal
// literal or a quotient of two, white space ignored. A refusal is the whole sentence the user
// sees, final stop included.
std::expected<double, std::string> number_input_si(const InputSpec& spec,
                                                   const std::unordered_map<std::string, Kind>& kinds,
                                                   const InputValue& value);

// "cannot read {name}={value}: give a number and a unit of {kind} (e.g. '3 {unit}')."
std::string cannot_read_message(std::string_view name, const InputValue& value, const Kind& kind);

// A number or a text such as "70 kg" cut into its number and unit (the default unit when none
// is written); nothing for other values or texts that do not start with a number.
std::optional<ValueUnit> split_input_value(const InputValue& value, std::string_view default_unit);

// "{name} is a {kind}: its unit must be like {kind unit}, not '{unit}'."
std::string wrong_unit_message(std::string_view name, const Kind& kind, std::string_view unit_text);

// A plain number input's value, or nothing when it does not read (see number_input_si).
std::optional<double> plain_number(const InputValue& value);

// ---- Steps shared by the typed inputs --------------------------------------------------------

// The items of a list-like value: a Json array's elements (converted), a Json object's keys as
// Str; nothing for anything else.
std::optional<std::vector<InputValue>> input_list_items(const InputValue& value);

// One entry as a finite binary64: an Int or Float as it is, a Str read as float() reads it
// after "−" becomes "-" and every "," is removed. The refusal names the input.
std::expected<double, std::string> entry_number(const InputValue& item, std::string_view name);

// The items of a vector text: one pair of enclosing brackets dropped, split at spaces, ",", ";"
// and white space, empty pieces dropped.
std::vector<std::string> split_vector_text(std::string_view text);

// The row texts of a matrix text: "[[a, b], [c, d]]" by its brackets, anything else at ";".
std::vector<std::string> split_matrix_rows(std::string_view text);

// An optional sign ("+", "-", "−"), an ASCII digit, then only ASCII digits, "," and "_".
bool is_integer_text(std::string_view text);

}  // namespace ov::engine
