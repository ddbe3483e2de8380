// Tests of unit texts: equivalent spellings, the unit table and its prefixes, degrees Celsius and
// difference kinds, exact exponents, the grammar's errors, and splitting values from units.
#include "ov/engine/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace ov::engine {
namespace {

// Fills exponents from index 0 in order and leaves the rest at their default. The constants below
// fix the slots: mass 0, length 1, time 2, temperature 4 and angle 7. The cases later place mol at
// 5, cd at 6 and A-bearing units at 3.
Dims dims(std::initializer_list<int64_t> exps) {
  Dims d;
  size_t i = 0;
  for (int64_t e : exps) d.exps[i++] = Rational{e, 1};
  return d;
}

const Dims MASS = dims({1, 0, 0, 0, 0, 0, 0, 0});
const Dims LENGTH = dims({0, 1, 0, 0, 0, 0, 0, 0});
const Dims TIME = dims({0, 0, 1, 0, 0, 0, 0, 0});
const Dims TEMPERATURE = dims({0, 0, 0, 0, 1, 0, 0, 0});
const Dims ANGLE = dims({0, 0, 0, 0, 0, 0, 0, 1});
// No exponents given, so every slot keeps its default; "m^0" and "1" parse to this same value.
const Dims NONE = dims({});
const Dims RATE = dims({0, 0, -1, 0, 0, 0, 0, 0});
const Dims MASS_CONCENTRATION = dims({1, -3, 0, 0, 0, 0, 0, 0});

// An empty default unit means a bare number has no unit to fall back on. Either failed step
// records an expectation failure and returns NaN, and NaN then fails every equality it meets.
double si_of(std::string_view text, const Dims& kind, bool difference = false) {
  auto split = split_value_unit(text, "");
  EXPECT_TRUE(split.has_value()) << text;
  if (!split) return std::numeric_limits<double>::quiet_NaN();
  auto si = quantity_to_si(*split, kind, difference);
  EXPECT_TRUE(si.has_value()) << text;
  return si ? *si : std::numeric_limits<double>::quiet_NaN();
}

// Maps a successful parse to the marker "(reads)", so a test can compare success and error text
// against one string.
std::string error_of(std::string_view unit_text) {
  auto u = parse_quantity(unit_text);
  return u ? std::string("(reads)") : u.error();
}

TEST(UnitsEquivalence, EquivalentSpellingsGiveIdenticalSiValues) {
  struct Group {
    Dims kind;
    std::vector<std::string_view> texts;
  };
  const Group groups[] = {
      {RATE,
       {"1.2 1/h", "1.2 h^-1", "0.02 min^-1", "1.2 hr^-1", "1.2 h^(-1)", "1.2 h**-1", "1.2 h^\u22121",
        "0.0003333333333333333 s^-1"}},
      {MASS_CONCENTRATION, {"6000 \u00B5g/L", "6000 \u03BCg/L", "6000 ug/L", "6 mg/L", "0.006 kg/m^3", "6 g/m^3"}},
      {MASS, {"70000 g", "70 kg", "7e4 g", "70000000 mg", "0.07 t"}},
      {dims({0, 2, 0, 0, 0, 0, 0, 0}), {"3 m\u00B2", "3 m**2", "3 m^2", "3 m ^2", "3 m*m", "3 (m)^2"}},
      {dims({1, 1, -2, 0, 0, 0, 0, 0}),
       {"2 kg\u00B7m/s\u00B2", "2 kg\u22C5m/s\u00B2", "2 kg*m/s^2", "2 N", "2 kg*m/s/s"}},
      {dims({0, 3, -1, 0, 0, 0, 0, 0}), {"6 mL/min", "0.1 mL/s", "1e-7 m^3/s"}},
  };
  for (const Group& g : groups) {
    double first = si_of(g.texts.front(), g.kind);
    for (std::string_view t : g.texts) EXPECT_EQ(si_of(t, g.kind), first) << t << " vs " << g.texts.front();
  }
  // 6 mg/L is 6e-6 kg over 1e-3 m³, which is 0.006 kg/m³.
  EXPECT_EQ(si_of("70 kg", MASS), 70.0);
  EXPECT_EQ(si_of("6 mg/L", MASS_CONCENTRATION), 0.006);
}

// Compares dimensions and scale only. None of these spellings may carry an offset.
TEST(UnitsEquivalence, PowerSpellingsAreOneUnit) {
  const std::vector<std::vector<std::string_view>> groups = {
      {"s^-1", "s^(-1)", "1/s", "1 / s", "s^\u22121", "Hz"},
      {"m^0.5", "m^(1/2)", "m^( 1 / 2 )", "m^(2/4)"},
      {"kg/(m^2*s)", "kg/m^2/s", "kg*m^-2*s^-1", "kg*m^(-2)/s"},
  };
  for (const auto& g : groups) {
    auto first = parse_quantity(g.front());
    ASSERT_TRUE(first) << g.front();
    for (std::string_view t : g) {
      auto u = parse_quantity(t);
      ASSERT_TRUE(u) << t << ": " << u.error();
      EXPECT_EQ(u->dims, first->dims) << t;
      EXPECT_EQ(u->scale, first->scale) << t;
      EXPECT_EQ(u->offset, 0.0) << t;
    }
  }
}

// Each unit used as a kind's unit must parse with scale exactly 1 and no offset. The second table
// pins compound dimensions. For example, J/(mol·K) is kg·m²·s⁻², with -1 in the temperature and
// amount slots.
TEST(UnitsTable, EveryKindUnitOfTheModelIsCoherentSi) {
  const std::string_view kind_units[] = {
      "m/s^2", "kg/(m^2*s)", "mol",       "rad",        "rad/s^2",     "rad/s",    "kg*m^2/s", "m^2",
      "F",     "C",          "kg*s/m^3",  "S/m^2",      "N*m^2/C^2",   "A",        "A/m^2",    "kg/m^3",
      "Pa*s",  "1",          "Pa",        "N/C",        "J",           "1/K",      "1/s",      "m^3/s",
      "N",     "Hz",         "J/(mol*K)", "N*m^2/kg^2", "m^3/Pa",      "Pa*s/m^3", "N*s",      "H",
      "W/m^2", "1/m",        "J/kg",      "m",          "T",           "Wb",       "kg",       "kg/s",
      "m/s",   "mol/m^3",    "kg*m/s",    "T*m/A",      "C^2/(N*m^2)", "J*s",      "W",        "ohm",
      "ohm*m", "J/(kg*K)",   "ohm*m^2",   "K",          "s",           "N*m",      "V",        "m^3"};
  for (std::string_view t : kind_units) {
    auto u = parse_quantity(t);
    ASSERT_TRUE(u) << t << ": " << u.error();
    EXPECT_EQ(u->scale, 1.0) << t;
    EXPECT_EQ(u->offset, 0.0) << t;
  }
  struct Case {
    std::string_view text;
    Dims dim;
  };
  const Case cases[] = {
      {"kg/(m^2*s)", dims({1, -2, -1, 0, 0, 0, 0, 0})},
      {"J/(mol*K)", dims({1, 2, -2, 0, -1, -1, 0, 0})},
      {"N*m^2/C^2", dims({1, 3, -4, -2, 0, 0, 0, 0})},
      {"C^2/(N*m^2)", dims({-1, -3, 4, 2, 0, 0, 0, 0})},
      {"T*m/A", dims({1, 1, -2, -2, 0, 0, 0, 0})},
      {"1/K", dims({0, 0, 0, 0, -1, 0, 0, 0})},
      {"ohm*m^2", dims({1, 4, -3, -2, 0, 0, 0, 0})},
      {"Pa*s/m^3", dims({1, -4, -1, 0, 0, 0, 0, 0})},
      {"kg*s/m^3", dims({1, -3, 1, 0, 0, 0, 0, 0})},
      {"rad/s^2", dims({0, 0, -2, 0, 0, 0, 0, 1})},
      {"1", NONE},
      {"cd", dims({0, 0, 0, 0, 0, 0, 1, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_quantity(c.text)->dims, c.dim) << c.text;
}

// Scales are compared exactly. ng shows that a prefix factor times the row's scale is computed in
// floating point: 1e-9 · 1e-3 is 1.0000000000000002e-12. kcal is 1000 · 4.184 = 4184, and mL/min
// is 1e-6/60.
TEST(UnitsTable, RowsAndWordsWithTheirScales) {
  struct Case {
    std::string_view text;
    double scale;
    Dims dim;
  };
  const Case cases[] = {
      // Whole rows are never split into a prefix and a row.
      {"min", 60, TIME},
      {"mi", 1609.344, LENGTH},
      {"ms", 1e-3, TIME},
      {"m", 1, LENGTH},
      {"mmHg", 133.322387415, dims({1, -1, -2, 0, 0, 0, 0, 0})},
      {"Pa", 1, dims({1, -1, -2, 0, 0, 0, 0, 0})},
      {"MRayl", 1e6, dims({1, -2, -1, 0, 0, 0, 0, 0})},
      {"ft", 0.3048, LENGTH},
      {"yr", 31557600, TIME},
      {"day", 86400, TIME},
      {"t", 1000, MASS},
      {"Cal", 4184, dims({1, 2, -2, 0, 0, 0, 0, 0})},
      {"cal", 4.184, dims({1, 2, -2, 0, 0, 0, 0, 0})},
      {"%", 0.01, NONE},
      {"Nm", 1, dims({1, 2, -2, 0, 0, 0, 0, 0})},
      {"rpm", 0.10471975511965977, dims({0, 0, -1, 0, 0, 0, 0, 1})},
      {"deg", 0.017453292519943295, ANGLE},
      {"\u00B0", 0.017453292519943295, ANGLE},
      {"rev", 6.283185307179586, ANGLE},
      {"rad", 1, ANGLE},
      {"VAr", 1, dims({1, 2, -3, 0, 0, 0, 0, 0})},
      {"var", 1, dims({1, 2, -3, 0, 0, 0, 0, 0})},
      {"mho", 1, dims({-1, -2, 3, 2, 0, 0, 0, 0})},
      // Prefixes on prefixable rows: the factor times the row's scale.
      {"mL", 1e-06, dims({0, 3, 0, 0, 0, 0, 0, 0})},
      {"\u00B5L", 1e-09, dims({0, 3, 0, 0, 0, 0, 0, 0})},
      {"fL", 1e-18, dims({0, 3, 0, 0, 0, 0, 0, 0})},
      {"kPa", 1000, dims({1, -1, -2, 0, 0, 0, 0, 0})},
      {"mmol", 1e-3, dims({0, 0, 0, 0, 0, 1, 0, 0})},
      {"kcal", 4184, dims({1, 2, -2, 0, 0, 0, 0, 0})},
      {"keV", 1.602176634e-16, dims({1, 2, -2, 0, 0, 0, 0, 0})},
      {"kWh", 3600000, dims({1, 2, -2, 0, 0, 0, 0, 0})},
      {"mrad", 1e-3, ANGLE},
      {"k\u03A9", 1000, dims({1, 2, -3, -2, 0, 0, 0, 0})},
      {"Mohm", 1e6, dims({1, 2, -3, -2, 0, 0, 0, 0})},
      {"MHz", 1e6, RATE},
      {"GHz", 1e9, RATE},
      {"ng", 1.0000000000000002e-12, MASS},
      {"pF", 1e-12, dims({-1, -2, 4, 2, 0, 0, 0, 0})},
      {"cm", 0.01, LENGTH},
      {"us", 1e-6, TIME},
      {"\u00B5s", 1e-6, TIME},
      {"\u03BCs", 1e-6, TIME},
      {"mbar", 100, dims({1, -1, -2, 0, 0, 0, 0, 0})},
      {"mL/min", 1.6666666666666667e-08, dims({0, 3, -1, 0, 0, 0, 0, 0})},
      {"\u00B5g/L", 1e-06, MASS_CONCENTRATION},
      {"ug/L", 1e-06, MASS_CONCENTRATION},
  };
  for (const Case& c : cases) {
    auto u = parse_quantity(c.text);
    ASSERT_TRUE(u) << c.text << ": " << u.error();
    EXPECT_EQ(u->scale, c.scale) << c.text;
    EXPECT_EQ(u->dims, c.dim) << c.text;
    EXPECT_EQ(u->offset, 0.0) << c.text;
  }
}

// These words cover unlisted prefixes (d, h, da, T), prefixes on rows that take none (kmin, kdeg,
// krev, kft, kk), a double prefix, wrong case, and a lone micro sign. In a compound, the error
// names the first unknown word.
TEST(UnitsTable, UnknownWordsAndPrefixRules) {
  const std::string_view unknown[] = {
      "dL", "hPa", "mkg", "Var",   "mh",  "kmin", "kdeg",    "krev",     "TPa",    "daL", "Gy",  "Bq",
      "lb", "in",  "x",   "plain", "CAL", "kk",   "\u00B0F", "k\u00B0C", "\u00B5", "mcd", "kft",
  };
  for (std::string_view w : unknown) EXPECT_EQ(error_of(w), "unknown unit: " + std::string(w)) << w;
  EXPECT_EQ(error_of("mg/dL"), "unknown unit: dL");
  EXPECT_EQ(error_of("kg*dL^2"), "unknown unit: dL");

  // The table lookup itself is whole-word and case-sensitive.
  EXPECT_EQ(base_unit("Cal")->scale, 4184);
  EXPECT_EQ(base_unit("cal")->scale, 4.184);
  EXPECT_TRUE(base_unit("cal")->prefixable);
  EXPECT_FALSE(base_unit("kg")->prefixable);
  EXPECT_FALSE(base_unit("Var"));
  EXPECT_FALSE(base_unit("mL"));
  EXPECT_FALSE(base_unit("deg"));
}

// The offset applies only when °C or degC stands alone; parentheses and surrounding spaces still
// count as alone. Any power or combination is an error. A space between the degree sign and C
// makes the text no unit at all.
TEST(UnitsCelsius, OffsetOnlyForALoneDegreeCelsius) {
  for (std::string_view t : {"\u00B0C", "degC", "(\u00B0C)", "((degC))", " \u00B0C "}) {
    auto u = parse_quantity(t);
    ASSERT_TRUE(u) << t;
    EXPECT_EQ(u->offset, 273.15) << t;
    EXPECT_EQ(u->scale, 1.0) << t;
    EXPECT_EQ(u->dims, TEMPERATURE) << t;
  }
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {"\u00B0C^2", "an offset unit cannot be raised to a power"},
      {"(\u00B0C)^2", "an offset unit cannot be raised to a power"},
      {"degC^(1/2)", "an offset unit cannot be raised to a power"},
      {"\u00B0C/s", "an offset unit cannot be combined with another unit"},
      {"1/\u00B0C", "an offset unit cannot be combined with another unit"},
      {"\u00B0C*s", "an offset unit cannot be combined with another unit"},
      {"(\u00B0C)*1", "an offset unit cannot be combined with another unit"},
      {"\u00B0 C", "not a unit: \u00B0 C"},
      {"deg C", "not a unit: deg C"},
      {"\u00B0F", "unknown unit: \u00B0F"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// The default "K" makes "300" read as kelvin. Only the non-difference conversion adds 273.15, so
// -273.15 °C is 0 K as a temperature but -273.15 as a difference.
TEST(UnitsCelsius, DifferenceKindsLeaveTheOffsetOut) {
  struct Case {
    std::string_view text;
    double temperature;
    double difference;
  };
  const Case cases[] = {
      {"37 \u00B0C", 310.15, 37},      {"37 degC", 310.15, 37},    {"5 K", 5, 5},
      {"-273.15 \u00B0C", 0, -273.15}, {"2.5 mK", 0.0025, 0.0025}, {"300", 300, 300},  // the kind's own unit, K
  };
  for (const Case& c : cases) {
    auto split = split_value_unit(c.text, "K");
    ASSERT_TRUE(split) << c.text;
    EXPECT_EQ(quantity_to_si(*split, TEMPERATURE, false).value(), c.temperature) << c.text;
    EXPECT_EQ(quantity_to_si(*split, TEMPERATURE, true).value(), c.difference) << c.text;
  }
  // Multiplication first, then the addition, both in binary64.
  auto celsius = parse_quantity("\u00B0C").value();
  // The result must equal exactly 0.1·1 then + 273.15; reordering the steps could change the last
  // bit.
  EXPECT_EQ(to_si(0.1, celsius, false), 0.1 + 273.15);
}

// A unit of the wrong dimension and an unreadable unit are separate failures. Splitting keeps the
// unit text, here "m", so the message can quote it.
TEST(UnitsConversion, KindMismatchAndUnreadableUnits) {
  auto wrong = quantity_to_si(split_value_unit("70 m", "kg").value(), MASS, false);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), QuantityFailure::WRONG_DIMENSION);
  EXPECT_EQ(split_value_unit("70 m", "kg")->unit, "m");  // what the caller quotes

  // "1,5 kg" splits into the number 1 and the unit ",5 kg", which cannot be read.
  for (std::string_view t : {"70 kgg", "70 mg/dL", "70 kg)", "1,5 kg"}) {
    auto r = quantity_to_si(split_value_unit(t, "kg").value(), MASS, false);
    ASSERT_FALSE(r) << t;
    EXPECT_EQ(r.error(), QuantityFailure::UNREADABLE_UNIT) << t;
  }
  // Angle is a dimension of its own: radians do not fit a plain number, nor an angle a number.
  EXPECT_EQ(quantity_to_si({1.0, "rad"}, NONE, false).error(), QuantityFailure::WRONG_DIMENSION);
  EXPECT_EQ(quantity_to_si({1.0, "%"}, ANGLE, false).error(), QuantityFailure::WRONG_DIMENSION);
  EXPECT_EQ(quantity_to_si({90.0, "%"}, NONE, false).value(), 0.9);
  EXPECT_EQ(quantity_to_si({180.0, "deg"}, ANGLE, false).value(), 180 * 0.017453292519943295);

  // A numeric input has no unit text, so it takes the default unit as given.
  EXPECT_EQ(split_value_unit(int64_t{70}, "kg").number, 70.0);
  EXPECT_EQ(split_value_unit(int64_t{70}, "kg").unit, "kg");
  EXPECT_EQ(split_value_unit(2.5, "m").number, 2.5);
}

// Exponents are exact rationals. For example, 1/2 + 1/3 gives 5/6, (m²/s)^0.5 gives 1 and -1/2,
// and km^(1/2) has scale √1000. In the refused list, max + 1 overflows, 2^62 · 2 overflows, and
// 3037000500² passes 2^63 in the denominator. A decimal exponent keeps at most 18 fractional
// digits.
TEST(UnitsExponents, RationalPowersAreExact) {
  auto half = parse_quantity("m^(1/2)").value();
  EXPECT_EQ(half.dims.exps[DIM_LENGTH], (Rational{1, 2}));
  EXPECT_EQ(parse_quantity("km^(1/2)")->scale, 31.622776601683793);
  EXPECT_EQ(parse_quantity("m^(-3/2)")->dims.exps[DIM_LENGTH], (Rational{-3, 2}));
  EXPECT_EQ(parse_quantity("m^(1/2)*m^(1/3)")->dims.exps[DIM_LENGTH], (Rational{5, 6}));
  // Only the first three slots are listed; the rest stay at their default, zero.
  EXPECT_EQ(parse_quantity("(m^2/s)^0.5")->dims, (Dims{{Rational{0, 1}, Rational{1, 1}, Rational{-1, 2}}}));
  EXPECT_EQ(parse_quantity("m^(2/2)")->dims, LENGTH);
  EXPECT_EQ(parse_quantity("m^0")->dims, NONE);
  // 10^18 fits in int64 but 10^19 does not, which is why the 19-digit form is refused.
  EXPECT_EQ(parse_quantity("m^0.000000000000000001")->dims.exps[DIM_LENGTH], (Rational{1, 1000000000000000000}));
  EXPECT_EQ(parse_quantity("m^-9223372036854775808")->dims.exps[DIM_LENGTH],
            (Rational{std::numeric_limits<int64_t>::min(), 1}));

  // Exponents that leave the 64-bit range, or cannot be read, make the text no unit.
  const std::string_view refused[] = {
      "m^9223372036854775807*m",
      "m^-9223372036854775808/m",
      "(m^4611686018427387904)^2",
      "m^9223372036854775808",
      "m^(1/0)",
      "m^0.0000000000000000001",
      "(m^(1/3037000500))^(1/3037000500)",
  };
  for (std::string_view t : refused) EXPECT_EQ(error_of(t), "not a unit: " + std::string(t)) << t;
}

// The error kinds are: empty or oversized (the U+3000 ideographic space trims away), unbalanced
// parentheses, unknown word, and otherwise "not a unit" quoting the text as given. "(xyz" shows
// that an unknown word is reported ahead of the open parenthesis. Spaces do not multiply, and
// digits glued to a word are not exponents. A decimal exponent is refused inside parentheses but
// accepted bare (m^0.5 above).
TEST(UnitsGrammar, ErrorTexts) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const std::string not_a_unit = "not a unit: ";
  const Case cases[] = {
      {"", "empty or oversized unit"},
      {" \t\u3000 ", "empty or oversized unit"},
      {"(m", "unbalanced parenthesis"},
      {"((m)", "unbalanced parenthesis"},
      {"(m s)", "unbalanced parenthesis"},
      {"(xyz", "unknown unit: xyz"},
      {"m)", "not a unit: m)"},
      {"m s", "not a unit: m s"},
      {"N m", "not a unit: N m"},
      {"m2", "not a unit: m2"},
      {"10", "not a unit: 10"},
      {"1.5", "not a unit: 1.5"},
      {"1x", "not a unit: 1x"},
      {"1_", "not a unit: 1_"},
      {"m ^ 2", "not a unit: m ^ 2"},
      {"m/", "not a unit: m/"},
      {"m*", "not a unit: m*"},
      {"( )", "not a unit: ( )"},
      {"m*/s", "not a unit: m*/s"},
      {"^2", "not a unit: ^2"},
      {"m^2^3", "not a unit: m^2^3"},
      {"m^+2", "not a unit: m^+2"},
      {"m^", "not a unit: m^"},
      {"m^(1.5)", "not a unit: m^(1.5)"},
      {"m^(1/2", "not a unit: m^(1/2"},
      {"m^(- 1)", "not a unit: m^(- 1)"},
      {"m^2.", "not a unit: m^2."},
      {"m,s", "not a unit: m,s"},
      {"m_s", "not a unit: m_s"},
      {"m-s", "not a unit: m-s"},
      {"m%", "not a unit: m%"},
      {"k\u2126", "not a unit: k\u2126"},  // the ohm sign is not the Greek capital omega
      {"m\xFF", "not a unit: m\xFF"},
      {"  m)  ", "not a unit:   m)  "},  // the text as given, not as prepared
      {"m\u00B2)", "not a unit: m\u00B2)"},
      {"m***2", "not a unit: m***2"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
  EXPECT_EQ(parse_quantity("1\u00B2")->dims, NONE);
  EXPECT_EQ(parse_quantity("1")->scale, 1.0);
  // "1" and "1²" are dimensionless with scale 1, so 1/h is 1/3600.
  EXPECT_EQ(parse_quantity("1/h")->scale, 1.0 / 3600);
}

// Texts of 60 characters are accepted and 61 are refused. Here 29 "m*" plus "mm" gives exactly 60.
TEST(UnitsGrammar, LengthIsBoundedInCharacters) {
  std::string sixty;
  for (int i = 0; i < 29; ++i) sixty += "m*";
  sixty += "mm";
  ASSERT_EQ(sixty.size(), 60u);
  EXPECT_TRUE(parse_quantity(sixty));
  EXPECT_EQ(error_of(sixty + "m"), "empty or oversized unit");
  EXPECT_EQ(error_of("m*" + sixty), "empty or oversized unit");

  // Characters, not bytes: 60 characters in 79 bytes read.
  std::string micro;
  // µ takes two bytes, so 19·4 + 3 = 79 bytes but 60 characters.
  for (int i = 0; i < 19; ++i) micro += "\u00B5m*";
  micro += "m^1";
  ASSERT_EQ(micro.size(), 79u);
  EXPECT_TRUE(parse_quantity(micro)) << error_of(micro);
  // Trimming happens before counting; the superscript counts as the two characters "^2".
  EXPECT_TRUE(parse_quantity("   " + sixty + "   "));
  // 59 characters plus ² counted as two makes 61, over the bound.
  EXPECT_EQ(error_of(sixty.substr(0, 59) + "\u00B2"), "empty or oversized unit");

  // Texts far beyond the bound stop at once, whatever their nesting.
  EXPECT_EQ(error_of(std::string(1'000'000, '(') + "m" + std::string(1'000'000, ')')), "empty or oversized unit");
  // 29 + 1 + 29 = 59 characters, so this deep nesting still reads. A million leading spaces are
  // trimmed before counting.
  EXPECT_EQ(error_of(std::string(29, '(') + "m" + std::string(29, ')')), "(reads)");
  EXPECT_EQ(error_of(std::string(1'000'000, ' ') + "kg"), "(reads)");
}

// Results come back in lowest terms with the sign on the numerator. For example,
// 0.123456789012345678 is 123456789012345678/10^18, halved. Exponent notation, a Unicode minus,
// inner spaces, a decimal numerator in a fraction, a zero denominator and results beyond int64,
// such as min/-1, are refused.
TEST(UnitsParseRational, Texts) {
  struct Case {
    std::string_view text;
    std::optional<Rational> value;
  };
  const Case cases[] = {
      {" 7 ", Rational{7, 1}},
      {"+3", Rational{3, 1}},
      {"-2", Rational{-2, 1}},
      {"0", Rational{0, 1}},
      {"-0", Rational{0, 1}},
      {"2/4", Rational{1, 2}},
      {"3/-6", Rational{-1, 2}},
      {"0/5", Rational{0, 1}},
      {" -3 / 2 ", Rational{-3, 2}},
      {"2.5", Rational{5, 2}},
      {"-0.5", Rational{-1, 2}},
      {".5", Rational{1, 2}},
      {"5.", Rational{5, 1}},
      {"007", Rational{7, 1}},
      {"9223372036854775807", Rational{std::numeric_limits<int64_t>::max(), 1}},
      {"-9223372036854775808", Rational{std::numeric_limits<int64_t>::min(), 1}},
      {"-9223372036854775808/2", Rational{-4611686018427387904, 1}},
      {"0.123456789012345678", Rational{61728394506172839, 500000000000000000}},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1e3", std::nullopt},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"1/0", std::nullopt},
      {"1/", std::nullopt},
      {"/2", std::nullopt},
      {"1/2/3", std::nullopt},
      {"1.5/2", std::nullopt},
      {"0.1234567890123456789", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808/-1", std::nullopt},
      {"\u22122", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rational(c.text), c.value) << c.text;
}

// Each operation returns the exact result or nullopt on overflow. {max,1}·{1,max} still returns 1
// even though max appears in both factors, while {1,max}·{1,2} needs a denominator of 2·max and is
// refused.
TEST(UnitsRationalArithmetic, ExactOrRefused) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(rational_add({1, 2}, {1, 3}), (Rational{5, 6}));
  EXPECT_EQ(rational_sub({1, 2}, {1, 2}), (Rational{0, 1}));
  EXPECT_EQ(rational_mul({-2, 3}, {3, 4}), (Rational{-1, 2}));
  EXPECT_EQ(rational_add({max, 1}, {1, 1}), std::nullopt);
  EXPECT_EQ(rational_sub({-max, 1}, {2, 1}), std::nullopt);
  EXPECT_EQ(rational_mul({max, 1}, {2, 1}), std::nullopt);
  EXPECT_EQ(rational_mul({1, max}, {1, 2}), std::nullopt);
  EXPECT_EQ(rational_mul({max, 1}, {1, max}), (Rational{1, 1}));
}

// The longest leading decimal number is read and the trimmed rest becomes the unit, or the default
// when nothing is left. "3e" and "3e+" leave the incomplete exponent as the unit. A comma or
// underscore ends the number. Infinity, NaN, a Unicode minus and a spaced or doubled sign are
// refused.
TEST(UnitsSplitValueUnit, Texts) {
  struct Case {
    std::string_view text;
    std::optional<double> number;
    std::string_view unit;
  };
  const Case cases[] = {
      {"70 kg", 70, "kg"},
      {"  70kg ", 70, "kg"},
      {"1.75m", 1.75, "m"},
      {"2e-3 L", 0.002, "L"},
      {"37", 37, "DEFAULT"},
      {".5 h", 0.5, "h"},
      {"+.5", 0.5, "DEFAULT"},
      {"-3.5e2 m", -350, "m"},
      {"5.", 5, "DEFAULT"},
      {"3eV", 3, "eV"},
      {"3e", 3, "e"},
      {"3e+", 3, "e+"},
      {"5 e", 5, "e"},
      {"1E3 g", 1000, "g"},
      {"1,5 m", 1, ",5 m"},
      {"\u00A02\u3000mg\u2003", 2, "mg"},
      {"1.2 1/h", 1.2, "1/h"},
      {"-0", -0.0, "DEFAULT"},
      {"", std::nullopt, ""},
      {"   ", std::nullopt, ""},
      {"inf m", std::nullopt, ""},
      {"nan", std::nullopt, ""},
      {"e5", std::nullopt, ""},
      {"kg", std::nullopt, ""},
      {".", std::nullopt, ""},
      {".e5", std::nullopt, ""},
      {"- 3", std::nullopt, ""},
      {"--3", std::nullopt, ""},
      {"\u22123 m", std::nullopt, ""},
      {"1_000", 1, "_000"},
  };
  for (const Case& c : cases) {
    auto r = split_value_unit(c.text, "DEFAULT");
    ASSERT_EQ(r.has_value(), c.number.has_value()) << c.text;
    if (!r) continue;
    EXPECT_EQ(r->number, *c.number) << c.text;
    // The signbit check makes "-0" keep its negative zero, which equality alone would not show.
    EXPECT_EQ(std::signbit(r->number), std::signbit(*c.number)) << c.text;
    EXPECT_EQ(r->unit, c.unit) << c.text;
  }
  // The nearest binary64, overflow included.
  EXPECT_EQ(split_value_unit("0.1 m", "")->number, 0.1);
  EXPECT_EQ(split_value_unit("1e400 m", "")->number, std::numeric_limits<double>::infinity());
  EXPECT_EQ(split_value_unit("1e-400 m", "")->number, 0.0);
}

}  // namespace
}  // namespace ov::engine
