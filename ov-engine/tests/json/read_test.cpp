// Reading JSON text: literal-preserving numbers, ordered and duplicate members, string escapes,
// and the error texts with their positions.
#include <gtest/gtest.h>

#include <string>

#include "ov/json/json.h"

namespace ov::json {
namespace {

// Tests json::read, which turns text into a Value or an error string, and uses json::write to show
// what was kept. read_ok wraps a read that must succeed: on failure it records the error text and
// returns a default Value, so the calling test goes on rather than crashing. Numbers are held as
// their literal text, so values beyond any machine type round-trip and 70 and 70.0 are different
// values. Objects are ordered member lists that allow repeated keys. Errors give a message with a
// one-based line and a column counted in characters.
Value read_ok(std::string_view text) {
  auto r = read(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error());
  return r ? *r : Value();
}

TEST(JsonRead, NumbersKeepTheirLiteralText) {
  // Each literal is written back exactly as it was read.
  const char* literals[] = {
      "70",
      "70.0",
      "7e1",
      "7E+01",
      "-0",
      "-0.0",
      "0.1",
      "1e400",
      "-1e-400",
      "123456789012345678901234567890",  // beyond 64 bits
      "18446744073709551616",
      "-9223372036854775809",
      "1e99999999999",
      "2.5E-0000000000000000007",
  };
  for (const char* lit : literals) {
    Value v = read_ok(lit);
    ASSERT_TRUE(v.is_number()) << lit;
    EXPECT_EQ(v.number_text(), lit);
    EXPECT_EQ(write(v), lit);
  }
  // Equality compares the number text, not the numeric value, so these two differ.
  EXPECT_NE(read_ok("70"), read_ok("70.0"));
  // Exponents far beyond binary64 range also survive when nested inside arrays and objects.
  EXPECT_EQ(write(read_ok("[1e99999999999, {\"x\": -1E-99999999999}]")), "[1e99999999999,{\"x\":-1E-99999999999}]");
}

TEST(JsonRead, ObjectsKeepEveryMemberInOrder) {
  Value v = read_ok(R"({"b": 1, "a": {"z": null, "y": [true, false]}, "b": "again"})");
  ASSERT_TRUE(v.is_object());
  const Value::Object& members = v.as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[2].first, "b");
  EXPECT_EQ(members[2].second.as_string(), "again");
  // find answers the first of duplicate members.
  EXPECT_EQ(v.find("b")->number_text(), "1");
  // An absent key gives a null pointer, not an error.
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(write(v), R"({"b":1,"a":{"z":null,"y":[true,false]},"b":"again"})");
}

TEST(JsonRead, StringEscapesDecodeToUtf8) {
  Value v = read_ok(R"("a\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00\u0000z")");
  std::string expected = "a\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // The zero is appended as a character because an embedded zero in the string literal above would
  // end the C string there.
  expected += '\0';
  expected += 'z';
  EXPECT_EQ(v.as_string(), expected);
  EXPECT_EQ(read_ok("\"\xCE\xB1\xCE\xB2\"").as_string(), "\xCE\xB1\xCE\xB2");  // raw UTF-8 passes through
  // Escapes in member names decode the same way as escapes in values.
  EXPECT_EQ(read_ok(R"({"k\u0041": 1})").as_object()[0].first, "kA");
}

TEST(JsonRead, WhitespaceAroundTheValueIsAllowed) {
  EXPECT_EQ(write(read_ok(" \t\r\n [ 1 , 2 ] \n")), "[1,2]");
  EXPECT_EQ(write(read_ok("{}")), "{}");
  EXPECT_EQ(write(read_ok("[]")), "[]");
}

struct ErrorCase {
  const char* text;
  const char* message;
};

TEST(JsonRead, ErrorsNameTheProblemAndItsPosition) {
  // The column points at the character where reading stopped; for end-of-text cases it is one past
  // the last character, so "   " with three characters reports column 4. A leading zero ends a
  // number after the 0: at top level the 1 in "01" is left over as trailing text, but inside a
  // list it is reported as an invalid number.
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"{\"key\"", "EOF while parsing an object at line 1 column 7"},
      {"[1,2", "EOF while parsing a list at line 1 column 5"},
      {"\"ab", "EOF while parsing a string at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 4"},
      {"{\"key\",", "expected `:` at line 1 column 7"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,2] x", "trailing characters at line 1 column 7"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"01", "trailing characters at line 1 column 2"},
      {"[x]", "expected value at line 1 column 2"},
      {"trux", "expected ident at line 1 column 1"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[01]", "invalid number at line 1 column 3"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // Lines count from 1 and columns count characters, not bytes.
      {"{\n  \"a\": 1,\n  \"\xC3\xA9\": ?}", "expected value at line 3 column 8"},
      {"[\"\xE2\x82\xAC\", x]", "expected value at line 1 column 7"},
  };
  // Each text must fail and give exactly the listed message, position included.
  for (const ErrorCase& c : cases) {
    auto r = read(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}

TEST(JsonRead, TextThatIsNotUtf8IsRefused) {
  // The column is that of the character where the bad sequence starts. In the second case the
  // first string's two-byte character counts as one column, which puts the bad byte at column 8.
  const ErrorCase cases[] = {
      {"\"\xFF\"", "invalid UTF-8 at line 1 column 2"},
      {"[\"\xC3\xA9\", \"\xC3\"]", "invalid UTF-8 at line 1 column 8"},
      {"\"\xC0\xAF\"", "invalid UTF-8 at line 1 column 2"},        // overlong '/'
      {"\"\xED\xA0\x80\"", "invalid UTF-8 at line 1 column 2"},    // encoded surrogate
      {"\n\xF4\x90\x80\x80", "invalid UTF-8 at line 2 column 1"},  // beyond U+10FFFF
  };
  for (const ErrorCase& c : cases) {
    auto r = read(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(JsonRead, NestingIsBoundedByMaxDepth) {
  // Builds depth opening brackets followed by as many closing ones; depth 2 gives [[]].
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The default limit admits 64 levels; the 65th opening bracket is refused at its own column.
  EXPECT_TRUE(read(nested(64)).has_value());
  auto deep = read(nested(65));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 65");

  // With max_depth 3, an object, an object and an array fit, and a fourth level (the inner array)
  // is refused.
  EXPECT_TRUE(read(R"({"a":{"b":[1]}})", {.max_depth = 3}).has_value());
  EXPECT_FALSE(read(R"({"a":{"b":[[1]]}})", {.max_depth = 3}).has_value());

  // Far deeper than any stack could recurse: refused at once, not a crash.
  auto huge = read(std::string(1'000'000, '['));
  // The error is at column 65, the same as with 65 levels, so reading stops at the first bracket
  // past the limit instead of descending through the rest.
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error(), "recursion limit exceeded at line 1 column 65");
}

TEST(JsonRead, LargeDocumentsReadInOnePass) {
  // Many members with one repeated key: no per-member lookup, every member kept.
  std::string text = "{";
  // Builds {"k":0,"k":1,...} with 100000 members, all named k.
  for (int i = 0; i < 100000; ++i) text += (i ? ",\"k\":" : "\"k\":") + std::to_string(i);
  text += "}";
  Value v = read_ok(text);
  ASSERT_EQ(v.as_object().size(), 100000u);
  EXPECT_EQ(v.as_object().back().second.number_text(), "99999");
  // The input has no whitespace and every member is kept in order, so writing it back reproduces
  // it byte for byte.
  EXPECT_EQ(write(v), text);
}

}  // namespace
}  // namespace ov::json
