// The JSON value's number readings, its member updates and the compact writer's text,
// the binary64 number form included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "ov/json/json.h"

namespace ov::json {
namespace {

// Tests the Value number readings, member editing and the compact writer, along with f64_text and
// append_thousandths. number builds a Value straight from a literal without going through read, so
// these cases check only the readings. Integer readings accept only literals with no point or
// exponent that fit the target type. as_f64 rounds to binary64, refuses overflow and keeps
// underflow as a signed zero. Each binary64 text written here carries a point or an exponent and
// reads back to the same bits.
Value number(const char* literal) { return Value::from_number_text(literal); }

TEST(JsonValue, IntegerReadingsAcceptOnlyIntegerLiteralsInRange) {
  // Expected readings for one literal; nullopt means that reader refuses it.
  struct Case {
    const char* literal;
    std::optional<int64_t> i64;
    std::optional<uint64_t> u64;
  };
  // -0 reads as integer zero for both types, and a negative value has no unsigned reading. 70.0
  // and 7e1 are refused although they equal 70, because only the form of the literal decides.
  const Case cases[] = {
      {"70", 70, 70},
      {"-0", 0, 0},
      {"-5", -5, std::nullopt},
      {"70.0", std::nullopt, std::nullopt},
      {"7e1", std::nullopt, std::nullopt},
      {"9223372036854775807", INT64_MAX, 9223372036854775807u},
      {"-9223372036854775808", INT64_MIN, std::nullopt},
      {"9223372036854775808", std::nullopt, 9223372036854775808u},
      {"18446744073709551615", std::nullopt, UINT64_MAX},
      {"18446744073709551616", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Value v = number(c.literal);
    EXPECT_EQ(v.as_i64(), c.i64) << c.literal;
    EXPECT_EQ(v.as_u64(), c.u64) << c.literal;
  }
  EXPECT_TRUE(number("-12").number_is_integer_literal());
  EXPECT_FALSE(number("1E2").number_is_integer_literal());
  // A string holding digits is not a number, so it has no integer reading.
  EXPECT_FALSE(Value::from_string("12").as_i64().has_value());
}

TEST(JsonValue, FloatReadingIsCorrectlyRoundedAndRefusesOverflow) {
  EXPECT_EQ(number("0.1").as_f64(), 0.1);
  EXPECT_EQ(number("70").as_f64(), 70.0);
  EXPECT_EQ(number("2.4703282292062328e-324").as_f64(), 5e-324);  // just above half the least subnormal
  EXPECT_EQ(number("123456789012345678901234567890").as_f64(), 1.2345678901234568e29);
  // Literals beyond the largest finite double, of either sign, give no reading rather than
  // infinity.
  EXPECT_FALSE(number("1e400").as_f64().has_value());
  EXPECT_FALSE(number("-1.8e308").as_f64().has_value());
  EXPECT_FALSE(number("1e99999999999").as_f64().has_value());
  // Below the range the reading is a zero of the literal's sign, not a refusal.
  for (const char* tiny : {"1e-400", "0.0000001e-320", "2.4703282292062327e-324", "1e-99999999999"}) {
    auto x = number(tiny).as_f64();
    ASSERT_TRUE(x.has_value()) << tiny;
    EXPECT_EQ(*x, 0.0);
    // Each tiny positive literal reads as positive zero; the next case shows that a minus sign
    // gives negative zero.
    EXPECT_FALSE(std::signbit(*x));
  }
  auto neg = number("-1e-400").as_f64();
  ASSERT_TRUE(neg.has_value());
  EXPECT_TRUE(std::signbit(*neg));
}

TEST(JsonValue, MemberUpdatesKeepPositions) {
  // On a default Value, push_member appends even when the key already exists, while
  // insert_or_assign replaces an existing member in its place or appends one that is new.
  Value v;
  v.push_member("a", Value::from_i64(1));
  v.push_member("b", Value::from_i64(2));
  v.insert_or_assign("a", Value::from_string("x"));
  v.insert_or_assign("c", Value::null());
  v.push_member("b", Value::from_bool(true));
  // The result therefore has key b twice, first holding 2 and then true.
  EXPECT_EQ(write(v), R"({"a":"x","b":2,"c":null,"b":true})");
}

TEST(JsonValue, StringsEscapeOnlyQuoteBackslashAndControls) {
  std::string s = "q\" b\\ /\b\f\n\r\t";
  s += '\0';
  s += "\x01\x1f\x7f \xC3\xA9\xE2\x80\xA8";
  EXPECT_EQ(write(Value::from_string(s)),
            "\"q\\\" b\\\\ /\\b\\f\\n\\r\\t\\u0000\\u0001\\u001f\x7f \xC3\xA9\xE2\x80\xA8\"");
  Value obj;
  // Member names are escaped by the same rule as string values.
  obj.push_member("k\"\n", Value::from_string(""));
  EXPECT_EQ(write(obj), "{\"k\\\"\\n\":\"\"}");
}

TEST(JsonValue, WrittenStringsReadBackToTheSameText) {
  std::string all;
  // Every ASCII byte, NUL and all control bytes included, followed by one four-byte UTF-8
  // sequence.
  for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
  all += "\xF0\x9F\x98\x80";
  auto back = read(write(Value::from_string(all)));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->as_string(), all);
}

TEST(JsonValue, Binary64TextIsShortestInTheAnswerForm) {
  struct Case {
    double x;
    const char* text;
  };
  // Plain decimal is used from 0.00001 up to 1e15 and exponent form outside that range: 1e15
  // prints in full with .0 but 1e16 prints as 1e16, and 0.00001 stays plain while 1e-6 does not.
  // Exponents have no plus sign and no leading zeros.
  const Case cases[] = {
      {70.0, "70.0"},
      {0.25, "0.25"},
      {1.75, "1.75"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.7, "1234567890123456.8"},  // 16 digits before the point
      {9007199254740993.0, "9007199254740992.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {1e21, "1e21"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {1e-6, "1e-6"},
      {1.5e-6, "1.5e-6"},
      {1e-7, "1e-7"},
      {1.5e300, "1.5e300"},
      {-1.5e-300, "-1.5e-300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::ldexp(1.0, 70), "1.1805916207174113e21"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f64_text(c.x), c.text);
    Value v = Value::from_f64(c.x);
    EXPECT_EQ(write(v), c.text);
    // The value gives back the same bits, and so does its text read as a number; the two
    // values are equal, whether or not the binary64 was kept.
    auto back = v.as_f64();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::signbit(*back), std::signbit(c.x));
    EXPECT_EQ(*back, c.x);
    auto read_back = read(c.text);
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(*read_back, v);
    auto parsed = read_back->as_f64();
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(std::signbit(*parsed), std::signbit(c.x));
    EXPECT_EQ(*parsed, c.x);
  }
}

// Scores are written from their thousandths without converting the quotient; the text must be
// the one the quotient itself writes.
TEST(JsonValue, ThousandthsWriteAsTheirQuotient) {
  // The reference: divide in binary64 and write the quotient with f64_text.
  auto via_double = [](int64_t k) { return f64_text(static_cast<double>(k) / 1000.0); };
  auto direct = [](int64_t k) {
    std::string out;
    append_thousandths(out, k);
    return out;
  };
  // Zero, both signs, exact thousands, long digit strings and the int64 extremes.
  for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{5}, int64_t{10}, int64_t{100}, int64_t{1000},
                    int64_t{1500}, int64_t{12345}, int64_t{-7000}, int64_t{999'999'999'999'999},
                    int64_t{1'000'000'000'000'000}, int64_t{-1'000'000'000'000'001}, int64_t{10'000'000'000'000},
                    std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})
    EXPECT_EQ(direct(k), via_double(k)) << k;
  EXPECT_EQ(direct(12345), "12.345");
  EXPECT_EQ(direct(20), "0.02");
  EXPECT_EQ(direct(3000), "3.0");
  // The fixed seed keeps the random cases repeatable. scale is 2^(i % 50), so k ranges from 0 up
  // to just below 2^49, and every seventh case is negated.
  std::mt19937_64 g(11);
  for (int i = 0; i < 300000; ++i) {
    const int64_t scale = int64_t{1} << (i % 50);
    const int64_t k = static_cast<int64_t>(g() % static_cast<uint64_t>(scale)) * (i % 7 == 0 ? -1 : 1);
    // Only the first differing k is reported, then the loop ends.
    if (direct(k) != via_double(k)) {
      ADD_FAILURE() << k << " gives " << direct(k) << ", not " << via_double(k);
      break;
    }
  }
}

TEST(JsonValue, NonFiniteNumbersBecomeNull) {
  // NaN and both infinities have no JSON number form, so from_f64 gives null and f64_text writes
  // null.
  for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_TRUE(Value::from_f64(x).is_null());
    EXPECT_EQ(f64_text(x), "null");
  }
}

TEST(JsonValue, IntegersWriteInAllTheirDigits) {
  EXPECT_EQ(write(Value::from_i64(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(write(Value::from_u64(UINT64_MAX)), "18446744073709551615");
  // An integer zero writes as 0 and a binary64 zero as 0.0, so the two forms stay distinct.
  EXPECT_EQ(write(Value::from_array({Value::from_i64(0), Value::from_f64(0), Value::null()})), "[0,0.0,null]");
}

}  // namespace
}  // namespace ov::json
