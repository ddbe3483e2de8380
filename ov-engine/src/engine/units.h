// Units and quantity dimensions: exact rational exponents, the unit table with its prefixes and
// special words, the unit-text grammar, and the rule that turns a value in a unit into SI.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ov::engine {

// An exact rational in lowest terms with a positive denominator; zero is 0/1. Both parts are
// 64-bit, so equality is plain member equality.
struct Rational {
  int64_t num = 0;
  int64_t den = 1;
  friend bool operator==(const Rational&, const Rational&) = default;
};

// Exact sums, differences and products of exponents; nothing when an intermediate numerator or
// denominator leaves the signed 64-bit range (that is how exponent sizes stay bounded).
std::optional<Rational> rational_add(Rational a, Rational b);
std::optional<Rational> rational_sub(Rational a, Rational b);
std::optional<Rational> rational_mul(Rational a, Rational b);

// The exponent positions of a dimension. Angle is a dimension of its own ("rad" is not
// dimensionless).
enum DimIndex : size_t {
  DIM_MASS = 0,
  DIM_LENGTH,
  DIM_TIME,
  DIM_CURRENT,
  DIM_TEMPERATURE,
  DIM_AMOUNT,
  DIM_LUMINOUS_INTENSITY,
  DIM_ANGLE,
};
inline constexpr size_t DIM_COUNT = 8;

struct Dims {
  std::array<Rational, DIM_COUNT> exps{};
  friend bool operator==(const Dims&, const Dims&) = default;
};

// The meaning of a unit text: a value v in the unit is v * scale + offset in SI. Only a lone
// degree Celsius ("°C", "degC", possibly in parentheses) has an offset.
struct ParsedUnit {
  Dims dims;
  double scale = 1.0;
  double offset = 0.0;
};

// One row of the unit table.
struct BaseUnit {
  std::array<int8_t, DIM_COUNT> exps{};
  double scale = 1.0;
  bool prefixable = false;
};

// The table row whose symbol equals `word` byte for byte (case-sensitive), or nothing. Special
// words and prefixed forms are not rows.
std::optional<BaseUnit> base_unit(std::string_view word);

// Reads a unit text such as "kg/(m^2*s)", "µg/L", "°C" or "min^-1". On failure the error is
// one of: "empty or oversized unit", "not a unit: {text as given}", "unknown unit: {word}",
// "unbalanced parenthesis", "an offset unit cannot be raised to a power", "an offset unit
// cannot be combined with another unit". Texts of any length or byte content are safe: the
// text is bounded to 60 characters before it is read, and exponents are checked rationals.
std::expected<ParsedUnit, std::string> parse_quantity(std::string_view unit_text);

// An exact rational from "7", "-2", "1/2", "3/-6", "2.5" or ".5" (trimmed of white space; at most
// 18 fraction digits); nothing for anything else, a zero denominator included.
std::optional<Rational> parse_rational(std::string_view text);

// A supplied value cut into its number and its unit text.
struct ValueUnit {
  double number = 0.0;
  std::string unit;
};

// A text such as "70 kg", "1.75m", "2e-3 L" or ".5 h": a decimal number (one ASCII sign, no
// "inf" or "nan") and the rest trimmed as the unit; an empty rest gives `default_unit`. Nothing
// when the text does not start (after white space) with such a number.
std::optional<ValueUnit> split_value_unit(std::string_view text, std::string_view default_unit);
// A bare number is in the default unit.
ValueUnit split_value_unit(int64_t value, std::string_view default_unit);
ValueUnit split_value_unit(double value, std::string_view default_unit);

// A unit matches a kind when all eight exponents are equal.
inline bool unit_matches(const ParsedUnit& unit, const Dims& kind_dim) { return unit.dims == kind_dim; }

// The SI value of `value` in `unit`: multiply, then add the offset, which a difference kind
// leaves out ("37 °C" is 310.15 K as a temperature and 37 K as a temperature difference).
double to_si(double value, const ParsedUnit& unit, bool difference_kind);

// Why a split value could not become SI for a kind: its unit text does not read, or it reads
// with another dimension than the kind's. The caller words the message; it has the input's
// name, the kind and the unit text (`ValueUnit::unit`) at hand.
enum class QuantityFailure { UNREADABLE_UNIT, WRONG_DIMENSION };

// Parses the split value's unit, checks it against the kind's dimension and converts.
std::expected<double, QuantityFailure> quantity_to_si(const ValueUnit& value, const Dims& kind_dim,
                                                      bool difference_kind);

}  // namespace ov::engine
