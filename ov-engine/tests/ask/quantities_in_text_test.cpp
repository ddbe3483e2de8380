// Tests of quantities in question text: units after numbers, written lists, and the tolerant
// comparisons of stated values.
#include "ov/ask/quantities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ov::ask {
namespace {

// A text that is not JSON fails the test, and a default Value is returned so the calling check can
// still run.
json::Value parse(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

TEST(ReadUnitAfter, TakesTheLongestRunThatReads) {
  struct Case {
    std::string_view text;
    size_t position;
    // The position is the index of the number token, and tokens is how many tokens after it the
    // unit takes.
    std::string_view unit;  // empty: nothing reads
    size_t tokens;
  };
  // Traced counts: "mg/L" takes mg, / and L (3), and "s^-1" takes s, ^, - and 1 (4). "mg/" stops
  // at mg, and a spaced "m ^ 2" stops at m.
  const Case cases[] = {
      {"70 kg ,", 0, "kg", 1},
      {"70kg", 0, "kg", 1},
      {"5 mg/L", 0, "mg/L", 3},
      {"4 mg/", 0, "mg", 1},
      {"20 \u00B0C", 0, "\u00B0C", 2},
      {"12 %", 0, "%", 1},
      {"5 %", 0, "%", 1},
      {"70 is", 0, "", 0},
      {"3 m ^ 2", 0, "m", 1},
      {"2 m^2", 0, "m^2", 3},
      {"5 / h", 0, "", 0},
      {"0.2 s^-1", 0, "s^-1", 4},
      {"10 mL/min/kg", 0, "mL/min/kg", 5},
      {"x = 5", 2, "", 0},
      {"5 [1, 2]", 0, "", 0},
      // Only seven tokens are looked at: "m/m/m/m" reads, the eighth token is never tried.
      {"1 m/m/m/m/s", 0, "m/m/m/m", 7},
  };
  for (const Case& c : cases) {
    TokenList tokens = tokenize_question(c.text);
    std::optional<UnitReading> u = read_unit_after(tokens, c.position);
    if (c.unit.empty()) {
      EXPECT_FALSE(u.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(u.has_value()) << c.text;
    EXPECT_EQ(u->unit_text, c.unit) << c.text;
    EXPECT_EQ(u->unit_tokens, c.tokens) << c.text;
  }
  // "0.1 1/h" is not read as a unit after a number: "1" is a number token of its own.
  TokenList per_hour = tokenize_question("0.1 1/h");
  EXPECT_FALSE(read_unit_after(per_hour, 0).has_value());
  // A position past the end of the tokens gives no unit rather than an error.
  EXPECT_FALSE(read_unit_after(per_hour, 99).has_value());
}

TEST(ReadListValue, ReadsBracketsParenthesesAndTheLenientForm) {
  struct Case {
    std::string_view text;
    std::string_view list;  // compact JSON, empty when nothing reads
  };
  // Integer lists keep integers, but the trailing-comma form gives reals ([1.0,2.0]). Three levels
  // of nesting read and four do not. Text after the list, non-numbers and bad numbers reject the
  // whole list.
  const Case cases[] = {
      {"  [1, 2, 3] ", "[1,2,3]"},
      {"(1, 2, 3)", "[1,2,3]"},
      {"[1, 2,]", "[1.0,2.0]"},
      {"[]", "[]"},
      {"[5., .5]", "[5.0,0.5]"},
      {"1, 2, 3", ""},
      {"[[[1]]]", "[[[1]]]"},
      {"[[[[1]]]]", ""},
      {"[1, true]", ""},
      {"[1e999, 2,]", ""},
      {"[1, 2] and more", ""},
      {"{\"a\": 1}", ""},
      {"5", ""},
      {"[1e, 2]", ""},
      {"[--1]", ""},
      {"[[1, 2], [3, 4]]", "[[1,2],[3,4]]"},
  };
  for (const Case& c : cases) {
    std::optional<json::Value> got = read_list_value(c.text);
    if (c.list.empty()) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(json::write(*got), c.list) << c.text;
    }
  }
  std::string long_list = "[";
  // A list of 2001 elements is refused in both the strict and the trailing-comma form.
  for (int i = 0; i < 2001; ++i) long_list += (i ? ",1" : "1");
  EXPECT_FALSE(read_list_value(long_list + "]").has_value());
  EXPECT_FALSE(read_list_value(long_list + ",]").has_value());
}

TEST(ListsEqual, ComparesShapesAndNumbersRelatively) {
  // Numbers agree within a relative tolerance between 1e-10 and 1e-8. Lengths and nesting must
  // match, two 1e999 values never agree, and a string never equals a number.
  EXPECT_TRUE(lists_equal(parse("[1, 2]"), parse("[1.0000000001, 2]")));
  EXPECT_FALSE(lists_equal(parse("[1, 2]"), parse("[1.00000001, 2]")));
  EXPECT_FALSE(lists_equal(parse("[1, 2]"), parse("[1, 2, 3]")));
  EXPECT_FALSE(lists_equal(parse("[[1, 2]]"), parse("[1, 2]")));
  EXPECT_FALSE(lists_equal(parse("[1e999]"), parse("[1e999]")));
  EXPECT_FALSE(lists_equal(parse("[\"1\"]"), parse("[1]")));
}

TEST(ValuesAgree, ComparesStatedValuesTolerantly) {
  struct Case {
    std::string_view a, b;
    bool by_si;
    bool agree;
  };
  // Plain reals agree to about 5e-7 relative but not 1e-5. List text agrees with a list in either
  // order. A quoted number is not a number. Unit strings compare by number with a case-sensitive
  // unit and no conversion (70 kg against 0.07 t fails). With by_si, objects compare by their "si"
  // member, and bare numbers never agree.
  const Case cases[] = {
      {"1.0", "1.0000005", false, true},
      {"1.0", "1.00001", false, false},
      {"\"[1, 2]\"", "\"1, 2\"", false, true},
      {"\"5\"", "5", false, false},
      {"5", "\"5\"", false, false},
      {"\"70 kg\"", "\"70.0 kg\"", false, true},
      {"\"70 kg\"", "\"70 Kg\"", false, false},
      {"\"70 kg\"", "\"0.07 t\"", false, false},
      {"\"40, 10; 5, 45\"", "\"40, 10; 5, 45\"", false, true},
      {"[1, 2]", "\"1, 2\"", false, true},
      {"\"[1, 2]\"", "[1, 2.0000001]", false, true},
      {"[1, 2]", "[1, 3]", false, false},
      {"true", "true", false, true},
      {"null", "false", false, false},
      {"{\"si\": 2.0}", "{\"si\": 2.000001}", true, true},
      {"{\"si\": 2.0}", "{\"si\": 2.1}", true, false},
      {"2.0", "2.0", true, false},
      {"\"male\"", "\"male\"", false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(values_agree(parse(c.a), parse(c.b), c.by_si), c.agree) << c.a << " ~ " << c.b;
}

TEST(InputValueToJson, WritesEachKind) {
  using engine::InputValue;
  EXPECT_EQ(json::write(input_value_to_json(InputValue::str("70 kg"))), "\"70 kg\"");
  EXPECT_EQ(json::write(input_value_to_json(InputValue::integer(-3))), "-3");
  EXPECT_EQ(json::write(input_value_to_json(InputValue::real(0.1))), "0.1");
  // A NaN real is written as null.
  EXPECT_EQ(json::write(input_value_to_json(InputValue::real(std::nan("")))), "null");
  EXPECT_EQ(json::write(input_value_to_json(InputValue{InputValue::Json{parse("[1,2]")}})), "[1,2]");
}

}  // namespace
}  // namespace ov::ask
