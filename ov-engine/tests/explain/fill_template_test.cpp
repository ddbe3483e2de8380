// Explanation templates: placeholder reading, lookups in the context's inputs and outputs, unit
// texts, whole-or-nothing filling, and the display text of every kind of value.
#include "ov/explain/explain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ov::explain {
namespace {

// Reads the JSON text, recording a non-fatal failure that names it when reading fails, and returns
// a default Value so the case still runs and fails on its own expectation.
json::Value parse(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Both maps hold an "x" with different units, so a test can show which map each placeholder kind
// searches. The other entries cover unit shapes (string "1", the number 5, missing, null) and
// malformed entries (no value, not an object, a null value).
constexpr std::string_view CONTEXT = R"({
  "inputs": {"m": {"value": 70, "unit": "kg"}, "h": {"value": 1.75, "unit": "m"},
             "x": {"value": 1, "unit": "in-unit"}, "n": {"value": 3, "unit": "1"},
             "five": {"value": 2, "unit": 5}, "bare": {"value": 4}, "nullunit": {"value": 4, "unit": null},
             "novalue": {"unit": "s"}, "notobj": 7, "nullv": {"value": null, "unit": "s"}},
  "outputs": {"bmi": {"value": 22.5, "unit": "kg/m^2"}, "x": {"value": 2, "unit": "out-unit"},
              "flag": {"value": true, "unit": ""}}
})";

// Each case pairs a template with the filled text, or with nullopt when the fill must be refused.
// A single placeholder that names a missing or unusable entry refuses the whole template, even
// when the others resolve (see "{in:zz} and {in:m}"). Text that is not a well-formed placeholder,
// such as "{ in:m}", "{In:m}", "{in:1m}" or the unclosed "{in:m", is copied unchanged.
// "{unit:novalue}" gives "s" because a unit lookup needs no value field, while "{unit:n}" is
// refused because unit "1" renders as no text.
TEST(FillTemplate, FillsOrRefusesAsAWhole) {
  const json::Value ctx = parse(CONTEXT);
  struct Case {
    std::string_view tpl;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"", ""},
      {"a {b} c", "a {b} c"},
      {"{in: x}", "{in: x}"},
      {"{a b: c}", "{a b: c}"},
      {"} {", "} {"},
      {"mass {in:m}, height {in:h}", "mass 70 kg, height 1.75 m"},
      {"BMI {out:bmi}", "BMI 22.5 kg/m^2"},
      {"{val:x}", "2 out-unit"},  // outputs first
      {"{val:h}", "1.75 m"},      // then inputs
      {"{unit:x}", "out-unit"},
      {"{in:x}", "1 in-unit"},
      {"{out:x}", "2 out-unit"},
      {"{in:n}", "3"},       // unit "1" is no unit
      {"{in:five}", "2 5"},  // a unit that is not a string: its JSON text
      {"{in:bare}|{in:nullunit}", "4|4"},
      {"{{in:m}}", "{70 kg}"},  // a doubled brace is one literal brace
      {"{out:flag}", "yes"},
      {"{ in:m}", "{ in:m}"},
      {"{In:m}", "{In:m}"},
      {"{in:1m}", "{in:1m}"},
      {"{in:m-x}", "{in:m-x}"},
      {"{in:é}", "{in:é}"},
      {"{in:m", "{in:m"},
      {"{unit:n}", std::nullopt},  // empty unit
      {"{unit:bare}", std::nullopt},
      {"{in:bmi}", std::nullopt},  // in looks only in inputs
      {"{out:m}", std::nullopt},   // out looks only in outputs
      {"{in:zz} and {in:m}", std::nullopt},
      {"{in:novalue}", std::nullopt},
      {"{in:notobj}", std::nullopt},
      {"{in:nullv}", std::nullopt},
      {"{unit:novalue}", "s"},
  };
  // SCOPED_TRACE labels every failure inside the loop with the template being filled.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tpl));
    std::optional<std::string> got = fill_template(c.tpl, ctx);
    if (c.want) {
      // ASSERT ends the whole test at the first missing result, so the dereference below only ever
      // sees a value, and later cases are skipped.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.want);
    } else {
      // gtest evaluates the streamed message only when the expectation fails, that is, only when
      // got holds a value.
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
}

// When the context or its inputs and outputs are not objects, every lookup fails, so "{in:m}" is
// refused. A template whose braces hold no valid placeholder still comes back unchanged, so
// refusal happens only when a placeholder is actually reached.
TEST(FillTemplate, AContextThatIsNotAnObjectFillsNothing) {
  for (std::string_view text : {"7", "[]", "null", R"({"inputs": [1], "outputs": "x"})"}) {
    const json::Value ctx = parse(text);
    EXPECT_FALSE(fill_template("{in:m}", ctx).has_value()) << text;
    EXPECT_EQ(fill_template("only {literal} braces", ctx), "only {literal} braces") << text;
  }
}

// Integers keep every digit, even beyond 64 bits. "-0" read as an integer prints "0", while "-0.0"
// keeps its sign. Other numbers match six significant digits in the %g style, for example
// 22.857142857142858 gives "22.8571" and 2.5e6 gives "2.5e+06". A null anywhere inside refuses the
// whole value. An object with exactly the numeric fields re and im, in either order, is written as
// a complex number whose sign comes from im, including -0.0.
TEST(FormatValue, WritesEveryKindOfValue) {
  struct Case {
    std::string_view json;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"70", "70"},
      {"12345678901234567890123", "12345678901234567890123"},
      {"-0", "0"},
      {"-0.0", "-0"},
      {"2.50", "2.5"},
      {"2.5e6", "2.5e+06"},
      {"0.00003", "3e-05"},
      {"1E2", "100"},
      {"22.857142857142858", "22.8571"},
      {"1e400", "inf"},
      {"true", "yes"},
      {"false", "no"},
      {"\"text\"", "text"},
      {"null", std::nullopt},
      {"[1, 2.5, true]", "[1, 2.5, yes]"},
      {"[]", "[]"},
      {"[1, null]", std::nullopt},
      {"[[1, 2], [3]]", "[[1, 2], [3]]"},
      {R"({"re": 1.5, "im": -2})", "1.5 - 2i"},
      {R"({"im": 0, "re": 3})", "3 + 0i"},
      {R"({"re": 1, "im": -0.0})", "1 - 0i"},
      {R"({"re": "1", "im": 2})", std::nullopt},
      {R"({"re": 1, "im": 2, "x": 0})", "{re: 1, im: 2, x: 0}"},
      {R"({"re": 1})", "{re: 1}"},
      {R"({"a": 1, "b": "x"})", "{a: 1, b: x}"},
      {R"({"a": null})", std::nullopt},
      {"{}", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.json));
    std::optional<std::string> got = format_value(parse(c.json));
    if (c.want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_FALSE(got.has_value()) << *got;
    }
  }
}

// The text starts just after the opening brace, and consumed counts through the closing brace:
// "unit:h_2}" is 9 characters. The text is refused when there is a space before the colon, when
// the name is empty, or when no closing brace follows.
TEST(ParsePlaceholder, CountsWhatItConsumes) {
  std::optional<Placeholder> p = parse_placeholder("unit:h_2} rest");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->kind, PlaceholderKind::Unit);
  EXPECT_EQ(p->name, "h_2");
  EXPECT_EQ(p->consumed, 9u);
  // the first colon decides the kind
  EXPECT_FALSE(parse_placeholder("a b: c}").has_value());
  EXPECT_FALSE(parse_placeholder("in:}").has_value());
  EXPECT_FALSE(parse_placeholder("in:x").has_value());
}

}  // namespace
}  // namespace ov::explain
