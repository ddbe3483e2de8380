// format(value, specifier): tables checked against Python where the two agree, the deliberate
// departures from Python, the error texts, and the bounds on widths and precisions.
#include "ov/pyfmt/format_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ov/py/ops.h"

namespace ov::pyfmt {
namespace {

using py::PyErr;
using py::PyErrKind;
using py::PyValue;

constexpr double INF_ = std::numeric_limits<double>::infinity();
constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();

// A result as one comparable text, so a failed row shows what came out.
std::string shown(const py::Result<std::string>& r) {
  if (r) return *r;
  // The kind is shown as its integer value after the cast, followed by the message.
  return "<error " + std::to_string(static_cast<int>(r.error().kind)) + ": " + r.error().message + ">";
}

// Formats v with spec and turns either outcome into a comparable string.
std::string format_ok(const PyValue& v, std::string_view spec) { return shown(format_with_spec(v, spec)); }

PyValue big(const char* decimal) { return py::value_from_big_int(mpz_class(decimal)); }
PyValue big(const mpz_class& z) { return py::value_from_big_int(z); }
// Builds a Fraction from the decimal texts of its numerator and denominator, so that rows can hold
// numbers beyond 64 bits.
PyValue fraction(const char* num, const char* den) {
  return PyValue::new_fraction(mpq_class(mpz_class(num), mpz_class(den)));
}

struct IntCase {
  int64_t value;
  const char* spec;
  const char* expected;
};

TEST(FormatSpecInt, AgreesWithPython) {
  // '#' puts the base prefix after the sign and before any zero padding: -255 gives -0xff and 255
  // with #010x gives 0x000000ff. '_' groups hex and binary digits in fours and decimal digits in
  // threes. 'c' writes the code point as UTF-8. A multi-byte fill such as ★ counts as one column.
  const std::vector<IntCase> cases = {
      {0, "", "0"},
      {0, "x", "0"},
      {-17, "", "-17"},
      {255, "#x", "0xff"},
      {255, "#010x", "0x000000ff"},
      {255, "X", "FF"},
      {255, "#X", "0XFF"},
      {255, "_b", "1111_1111"},
      {255, "#b", "0b11111111"},
      {8, "#o", "0o10"},
      {-255, "#x", "-0xff"},
      {-5, "05", "-0005"},
      {1234567, ",", "1,234,567"},
      {1234567, "_", "1_234_567"},
      {12345678, "_x", "bc_614e"},
      {65, "c", "A"},
      {128512, "c", "😀"},
      {65, ">3c", "  A"},
      {65, "03c", "00A"},
      {5, "+", "+5"},
      {5, " ", " 5"},
      {-5, "+", "-5"},
      {5, "^7", "   5   "},
      {5, "*^8", "***5****"},
      {-42, "=8", "-     42"},
      {42, "+=8", "++++++42"},
      {INT64_MIN, "", "-9223372036854775808"},
      {INT64_MIN, "#x", "-0x8000000000000000"},
      {INT64_MAX, ",", "9,223,372,036,854,775,807"},
      {5, "n", "5"},
      {1234567, "n", "1234567"},
      {-1234567, "+,", "-1,234,567"},
      {42, "★^7", "★★42★★★"},
      {42, "é<5", "42ééé"},
      {9786, "·^5c", "··☺··"},
      // Not integer specifiers: the float presentation of the nearest binary64.
      {5, ".2f", "5.00"},
      {5, "e", "5.000000e+00"},
      {5, "%", "500.000000%"},
      {5, "g", "5"},
      {7, ".3e", "7.000e+00"},
      {9007199254740993LL, ".0f", "9007199254740992"},
      {1234567, ",.2f", "1,234,567.00"},
      {-3, "+08.2f", "-0003.00"},
  };
  // The trace tags each failure with its row's value and spec.
  for (const IntCase& c : cases) {
    SCOPED_TRACE(std::string("value ") + std::to_string(c.value) + " spec '" + c.spec + "'");
    EXPECT_EQ(format_ok(PyValue::from_int(c.value), c.spec), c.expected);
  }
}

TEST(FormatSpecInt, DepartsFromPythonOnPurpose) {
  // With zero padding to width 10, the padding takes no commas and only 1234's own digits are
  // grouped: 000001,234.
  const std::vector<IntCase> cases = {
      {1234, "010,", "000001,234"},  // zero padding never receives separators
      {5, "<05", "5    "},           // an explicit alignment keeps the blank fill
      {65, "3c", "A  "},             // a character aligns left by default
      {65, ".2c", "A"},              // precision and grouping are not examined for 'c'
      {65, ",c", "A"},
      {1234567, ",n", "1,234,567"},  // 'n' is plain decimal
      {5, "dd", "5.0"},              // not an int specifier; the float core knows no 'dd'
      {5, "1048577", "5"},           // a width beyond the bound fits no int specifier
      {5, ">1048577", "5"},
      {5, ".99999999999999999999", "5"},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(std::string("value ") + std::to_string(c.value) + " spec '" + c.spec + "'");
    EXPECT_EQ(format_ok(PyValue::from_int(c.value), c.spec), c.expected);
  }
}

TEST(FormatSpecInt, BoolsAreTheirIntsUnderAnySpec) {
  // Only the empty spec gives True or False. Every other spec treats the bool as 1 or 0, so 'c'
  // gives the control character U+0001.
  EXPECT_EQ(format_ok(PyValue::from_bool(true), ""), "True");
  EXPECT_EQ(format_ok(PyValue::from_bool(false), ""), "False");
  EXPECT_EQ(format_ok(PyValue::from_bool(true), "d"), "1");
  EXPECT_EQ(format_ok(PyValue::from_bool(false), ">5"), "    0");
  EXPECT_EQ(format_ok(PyValue::from_bool(true), "#x"), "0x1");
  EXPECT_EQ(format_ok(PyValue::from_bool(true), ".2f"), "1.00");
  EXPECT_EQ(format_ok(PyValue::from_bool(true), "c"), "\x01");
}

struct ErrorCase {
  PyValue value;
  const char* spec;
  PyErr expected;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string("spec '") + c.spec + "'");
    py::Result<std::string> r = format_with_spec(c.value, c.spec);
    // If formatting wrongly succeeds, its text is streamed. The ASSERT returns from this helper,
    // so the remaining rows are skipped.
    ASSERT_FALSE(r.has_value()) << *r;
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(FormatSpecInt, RefusesWithPythonsTexts) {
  const PyErr precision{PyErrKind::Value, "Precision not allowed in integer format specifier"};
  const PyErr char_range{PyErrKind::Value, "%c arg not in range(0x110000)"};
  // Any precision on an integer spec is refused, even .0. ',' is refused with x, b and X. 'c'
  // refuses negatives, the surrogates D800 to DFFF, and every value from 0x110000 up, big ints
  // included.
  expect_errors({
      {PyValue::from_int(5), ".2", precision},
      {PyValue::from_int(5), ">10,.0", precision},
      {PyValue::from_int(255), ",x", {PyErrKind::Value, "Cannot specify ',' with 'x'."}},
      {PyValue::from_int(255), ",b", {PyErrKind::Value, "Cannot specify ',' with 'b'."}},
      {PyValue::from_int(255), "#,X", {PyErrKind::Value, "Cannot specify ',' with 'X'."}},
      {PyValue::from_int(-1), "c", char_range},
      {PyValue::from_int(0xD800), "c", char_range},
      {PyValue::from_int(0xDFFF), "c", char_range},
      {PyValue::from_int(0x110000), "c", char_range},
      {big("100000000000000000000"), "c", char_range},
  });
  // 0x10FFFF is the last code point accepted; it gives its four-byte UTF-8 form.
  EXPECT_EQ(format_ok(PyValue::from_int(0x10FFFF), "c"), "\xf4\x8f\xbf\xbf");
}

struct FloatCase {
  double value;
  const char* spec;
  const char* expected;
};

void expect_floats(const std::vector<FloatCase>& cases) {
  for (const FloatCase& c : cases) {
    // The trace tags each failure with its row's spec and value.
    SCOPED_TRACE(std::string("spec '") + c.spec + "' value " + std::to_string(c.value));
    EXPECT_EQ(format_ok(PyValue::from_float(c.value), c.spec), c.expected);
  }
}

TEST(FormatSpecFloat, AgreesWithPython) {
  // Fixed form rounds the exact binary value with ties to even: 0.125 at .2f gives 0.12, 0.375
  // gives 0.38, and 2.5 and 3.5 at .0f give 2 and 4. The empty spec gives repr, which adds .0 to
  // 100.0 and 1e15 but switches to exponent form at 1e16. Zero padding goes after the sign, and
  // infinities take zero padding like digits.
  expect_floats({
      {0.1, "", "0.1"},
      {1e+16, "", "1e+16"},
      {-2.5, "", "-2.5"},
      {100.0, "", "100.0"},
      {1e15, "", "1000000000000000.0"},
      {1234.5, ">12,.2f", "    1,234.50"},
      {0.25, ".1f", "0.2"},
      {-0.0, ".2f", "-0.00"},
      {-0.001, ".2f", "-0.00"},
      {1234.5, ",.2f", "1,234.50"},
      {3.14159, "08.2f", "00003.14"},
      {-3.14159, "08.2f", "-0003.14"},
      {1.5, "+08.2f", "+0001.50"},
      {1.5, " .2f", " 1.50"},
      {2.5, "+", "+2.5"},
      {2.5, ".3", "2.5"},
      {1.0 / 3.0, ".3", "0.333"},
      {0.125, ".2f", "0.12"},
      {0.375, ".2f", "0.38"},
      {2.5, ".0f", "2"},
      {3.5, ".0f", "4"},
      {1e+22, ".0f", "10000000000000000000000"},
      {0.1, ".60f", "0.100000000000000005551115123125782702118158340454101562500000"},
      {1234567.891, ",f", "1,234,567.891000"},
      {0.5, "%", "50.000000%"},
      {0.1234, ".1%", "12.3%"},
      {1234.5, ",%", "123,450.000000%"},
      {1e-07, "e", "1.000000e-07"},
      {1e-07, ".0e", "1e-07"},
      {1.5e+100, ".1e", "1.5e+100"},
      {-0.0, "e", "-0.000000e+00"},
      {123456.0, "e", "1.234560e+05"},
      {5e-324, ".3e", "4.941e-324"},
      {1.7976931348623157e+308, ".2e", "1.80e+308"},
      {-1234.5678, "^+20.3f", "     -1234.568      "},
      {2.0, "★>6", "★★★2.0"},
      {12.5, "*<8.1f", "12.5****"},
      {-1.5, "=10.2f", "-     1.50"},
      {1.5, "0", "1.5"},
      {1234.5678, ".2g", "1.2e+03"},
      {0.0001234, ".3G", "0.000123"},
      {1234567.0, ",g", "1.23457e+06"},
      {1e-05, "g", "1e-05"},
      {1.0, ".0f", "1"},
      {INF_, "", "inf"},
      {NAN_, ".2f", "nan"},
      {-INF_, "e", "-inf"},
      {INF_, "%", "inf%"},
      {NAN_, "+", "+nan"},
      {INF_, "010", "0000000inf"},
      {-INF_, ">8", "    -inf"},
      {NAN_, "=+8", "+    nan"},
  });
}

TEST(FormatSpecFloat, FallsBackInsteadOfFailing) {
  // Specs the core cannot apply still produce text instead of an error. E and F act like
  // lower-case e and f. Specs whose precision is not applied fall back to six decimals, and an
  // unknown type gives the plain text 1.5.
  expect_floats({
      {1234.5, "E", "1.234500e+03"},  // upper-case types write a lower-case "e"
      {INF_, "F", "inf"},
      {1234.5, "_.2f", "1234.500000"},  // '_.2' is no precision in the core layer
      {1234.5, ">12_.2f", " 1234.500000"},
      {1.5, "#.2f", "1.500000"},
      {1.5, ".+2f", "1.50"},
      {1.5, "z.2f", "1.5"},  // the type part 'z.2f' is no type
      {1.5, ".99999999999999999999f", "1.500000"},
      {1.5, "d", "1.5"},
      {1.5, ".2x", "1.5"},
      {1.5, "ff", "1.5"},
      {1.5, ">1048577", "1.5"},
      {123456789.0, ",", "123,456,789"},  // no type: twelve significant digits
      {1e16, ".17", "10000000000000000"},
      {1.5, "=+#010,.3f", "+    1.500"},  // an explicit alignment keeps the blank fill
  });
}

TEST(FormatSpecFloat, TwelveSignificantDigitsMatchPython) {
  // .12g rounds to 12 significant digits and strips trailing zeros. Exponent form starts when the
  // decimal exponent reaches 12 or falls below -4: 999999999999.5 rounds to 1e+12, 100000000000.0
  // stays as 100000000000, 0.0001 stays fixed and 1e-05 does not.
  const std::vector<std::pair<double, const char*>> cases = {
      {0.1, "0.1"},
      {0.3333333333333333, "0.333333333333"},
      {0.6666666666666666, "0.666666666667"},
      {1e-05, "1e-05"},
      {123456789012.5, "123456789012"},
      {1234567890123.0, "1.23456789012e+12"},
      {0.000123456789012345, "0.000123456789012"},
      {6.02214076e+23, "6.02214076e+23"},
      {1.602176634e-19, "1.602176634e-19"},
      {999999999999.949, "1e+12"},
      {999999999999.5, "1e+12"},
      {999999999999.4, "999999999999"},
      {5e-324, "4.94065645841e-324"},
      {1.7976931348623157e+308, "1.79769313486e+308"},
      {-2.5e-05, "-2.5e-05"},
      {100.0, "100"},
      {1000000000000.0, "1e+12"},
      {100000000000.0, "100000000000"},
      {0.0001, "0.0001"},
      {12.0, "12"},
      {299792458.0, "299792458"},
      {3.141592653589793, "3.14159265359"},
      {2.718281828459045, "2.71828182846"},
      {-0.0, "-0"},
      {0.0, "0"},
      {0.5, "0.5"},
      {1.0000000000005, "1"},
      {9.5367431640625e-07, "9.53674316406e-07"},
      {-3.523344703336752e-22, "-3.52334470334e-22"},
      {-8551.274266649145, "-8551.27426665"},
      {-8117399.161206349, "-8117399.16121"},
      {-88.40021504505864, "-88.4002150451"},
      {-51867.399974595, "-51867.3999746"},
      {-1.5096162171497208e+21, "-1.50961621715e+21"},
      {1.3090738838615934e+29, "1.30907388386e+29"},
      {-5535220707.85971, "-5535220707.86"},
      {1.6599380892081463e-28, "1.65993808921e-28"},
      {INF_, "inf"},
      {NAN_, "nan"},
  };
  for (const auto& [x, expected] : cases) {
    SCOPED_TRACE(std::to_string(x));
    EXPECT_EQ(format_ok(PyValue::from_float(x), ".12g"), expected);
  }
}

TEST(FormatSpecFloat, BoundsPrecisionAndWidth) {
  const PyErr too_big{PyErrKind::Value, "precision too big (at most 65535)"};
  // The cap of 65535 applies to f, e, g, % and no-type specs alike, on finite floats, infinities,
  // ints and complexes.
  expect_errors({
      {PyValue::from_float(1.5), ".65536f", too_big},
      {PyValue::from_float(1.5), ".65536", too_big},
      {PyValue::from_float(1.5), ".18446744073709551615e", too_big},
      {PyValue::from_float(1.5), ">20.70000g", too_big},
      {PyValue::from_float(INF_), ".70000%", too_big},
      {PyValue::from_int(5), ".70000f", too_big},
      {PyValue::from_complex(1, 2), ".70000f", too_big},
  });
  // An unknown type makes the precision irrelevant.
  EXPECT_EQ(format_ok(PyValue::from_float(1.5), ".70000x"), "1.5");

  py::Result<std::string> widest = format_with_spec(PyValue::from_float(1.5), ".65535f");
  ASSERT_TRUE(widest.has_value());
  // 1.5 at .65535f is "1." plus 65535 digits: 65537 bytes.
  EXPECT_EQ(widest->size(), 65537u);
  EXPECT_EQ(widest->substr(0, 6), "1.5000");
  py::Result<std::string> exp = format_with_spec(PyValue::from_float(-1.5), ".65535e");
  ASSERT_TRUE(exp.has_value());
  // -1.5 at .65535e is the sign, "1", ".", 65535 digits and "e+00": 65535+7 bytes.
  EXPECT_EQ(exp->size(), 65535u + 7);
  EXPECT_EQ(exp->substr(exp->size() - 6), "00e+00");

  // The widest width, counted in characters: a three-byte fill makes three bytes a column.
  py::Result<std::string> padded = format_with_spec(PyValue::from_int(5), "★>1048576");
  ASSERT_TRUE(padded.has_value());
  // Width 1048576 is the largest accepted. It becomes 1048575 stars of three bytes each, followed
  // by the single digit.
  EXPECT_EQ(padded->size(), 3u * 1048575u + 1u);
  EXPECT_EQ(padded->back(), '5');
}

TEST(FormatSpecBigInt, FormatsInEveryBase) {
  const char* two_100 = "1267650600228229401496703205376";
  // 2**100 exceeds int64 and still formats in every base: hex is 1 followed by 25 zeros. The float
  // specs go through the nearest double, which is exact for a power of two, so ,.2f shows every
  // digit.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "1267650600228229401496703205376"},
      {"d", "1267650600228229401496703205376"},
      {",", "1,267,650,600,228,229,401,496,703,205,376"},
      {",d", "1,267,650,600,228,229,401,496,703,205,376"},
      {"x", "10000000000000000000000000"},
      {"#X", "0X10000000000000000000000000"},
      {"_d", "1_267_650_600_228_229_401_496_703_205_376"},
      {">40", "         1267650600228229401496703205376"},
      {"+", "+1267650600228229401496703205376"},
      {".3e", "1.268e+30"},
      {",.2f", "1,267,650,600,228,229,401,496,703,205,376.00"},
  };
  for (const auto& [spec, expected] : cases) {
    SCOPED_TRACE(spec);
    EXPECT_EQ(format_ok(big(two_100), spec), expected);
  }
  EXPECT_EQ(format_ok(big("-1267650600228229401496703205376"), ","), "-1,267,650,600,228,229,401,496,703,205,376");
  // The top bit of 2**100 is grouped alone after 0b; only the first 30 characters are compared.
  EXPECT_EQ(format_ok(big("-1267650600228229401496703205376"), "#_b").substr(0, 30), "-0b1_0000_0000_0000_0000_0000_");
}

TEST(FormatSpecBigInt, KeepsTheDigitLimitAndItsTwoWordings) {
  const mpz_class ten_4300 = [] {
    mpz_class z;
    mpz_ui_pow_ui(z.get_mpz_t(), 10, 4300);
    return z;
  }();
  const mpz_class largest_allowed = ten_4300 - 1;  // 4300 digits in 14,285 bits
  ASSERT_EQ(mpz_sizeinbase(ten_4300.get_mpz_t(), 2), 14285u);

  py::Result<std::string> digits = format_with_spec(big(largest_allowed), "n");
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(*digits, std::string(4300, '9'));
  // '_' on 4300 digits adds one separator between each of the 1434 groups of three: 1433
  // underscores.
  EXPECT_EQ(format_ok(big(largest_allowed), "_").size(), 4300u + 1433u);

  const PyErr plain{PyErrKind::Value,
                    "Exceeds the limit (4300 digits) for integer string conversion; use "
                    "sys.set_int_max_str_digits() to increase the limit"};
  // The second wording has 26 spaces in place of one; its length of 142 is checked so that the
  // spacing is exact. The empty spec, d and ',' give the plain wording, while n, an alignment and
  // _d give this one.
  const PyErr presentation{PyErrKind::Value, "Exceeds the limit (4300 digits) for integer string conversion; use" +
                                                 std::string(26, ' ') +
                                                 "sys.set_int_max_str_digits() to increase the limit"};
  ASSERT_EQ(presentation.message.size(), 142u);
  // 2**15000 is far past the digit limit. Converting it to a double overflows, so f and e give
  // Overflow with an empty message.
  const mpz_class huge = mpz_class(1) << 15000;
  expect_errors({
      {big(ten_4300), "", plain},
      {big(ten_4300), "d", plain},
      {big(ten_4300), ",", plain},
      {big(ten_4300), "n", presentation},
      {big(ten_4300), ">5", presentation},
      {big(huge), "", plain},
      {big(huge), "_d", presentation},
      {big(huge), ".2f", {PyErrKind::Overflow, ""}},
      {big(-huge), "e", {PyErrKind::Overflow, ""}},
  });
  // Other bases have no limit.
  EXPECT_EQ(format_ok(big(huge), "x"), "1" + std::string(3750, '0'));
}

TEST(FormatSpecFraction, FixedFormIsExactWithTiesToEven) {
  struct Case {
    const char* num;
    const char* den;
    const char* spec;
    const char* expected;
  };
  // Fixed form is computed from the exact rational, with ties going to even: 5/2 gives 2, 7/2
  // gives 4, and -1/2 keeps its sign as -0. .05f and .+3f are read as precisions 5 and 3. The
  // empty spec gives the str form 1/3, or 2 for 4/2.
  const std::vector<Case> cases = {
      {"1", "3", ".5f", "0.33333"},
      {"7", "2", ".0f", "4"},
      {"5", "2", ".0f", "2"},
      {"-7", "2", ".0f", "-4"},
      {"-1", "2", ".0f", "-0"},
      {"-2", "3", ".2f", "-0.67"},
      {"-1", "1000", ".2f", "-0.00"},
      {"1", "8", ".2f", "0.12"},
      {"3", "8", ".2f", "0.38"},
      {"-3", "8", ".2f", "-0.38"},
      {"1", "3", ".+3f", "0.333"},
      {"1", "3", ".05f", "0.33333"},
      {"2", "3", ".20f", "0.66666666666666666667"},
      {"1000000000000000000000000000000", "3", ".2f", "333333333333333333333333333333.33"},
      {"1", "3", "", "1/3"},
      {"4", "2", "", "2"},
      // Any other specifier: the float presentation of the nearest binary64.
      {"1", "3", ">10", "0.3333333333333333"},
      {"1", "3", "+.2f", "+0.33"},
      {"1", "3", ".2e", "3.33e-01"},
      {"1", "3", "%", "33.333333%"},
      {"1", "3", ".100f",
       "0.3333333333333333148296162562473909929394721984863281250000000000000000000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.num) + "/" + c.den + " spec '" + c.spec + "'");
    EXPECT_EQ(format_ok(fraction(c.num, c.den), c.spec), c.expected);
  }
}

TEST(FormatSpecComplex, FormatsEachPartWithTheWholeSpec) {
  struct Case {
    double re, im;
    const char* spec;
    const char* expected;
  };
  // Each part is formatted with the whole spec, and the two parts are joined without parentheses.
  // A '+' is put between them only when the imaginary text starts with neither + nor -: " .1f"
  // gives " 1.0+ 2.0j", while "+.2f" gives "+1.00+2.00j". The empty spec gives the parenthesised
  // repr.
  const std::vector<Case> cases = {
      {1, 2, "", "(1+2j)"},
      {0, 1, "", "1j"},
      {1, 2, ".2f", "1.00+2.00j"},
      {1, 2, "+.2f", "+1.00+2.00j"},
      {1, -2, ".1f", "1.0-2.0j"},
      {1, 2, ".3", "1+2j"},
      {1.5, -0.0, ".1f", "1.5-0.0j"},
      {NAN_, INF_, ".1f", "nan+infj"},
      {1e20, 1, "e", "1.000000e+20+1.000000e+00j"},
      {1, 2, "6.1f", "   1.0+   2.0j"},  // each part padded on its own
      {1, 2, " .1f", " 1.0+ 2.0j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(format_ok(PyValue::from_complex(c.re, c.im), c.spec), c.expected);
  }
}

TEST(FormatSpecOtherKinds, TakeOnlyTheEmptySpec) {
  EXPECT_EQ(format_ok(PyValue::new_str("abc"), ""), "abc");
  EXPECT_EQ(format_ok(PyValue::none(), ""), "None");
  // These kinds accept only the empty spec, which gives their str text. Any other spec is
  // Unsupported, with the spec placed in the message.
  expect_errors({
      {PyValue::new_str("abc"), ">5", {PyErrKind::Unsupported, "format spec >5 for this value"}},
      {PyValue::none(), "d", {PyErrKind::Unsupported, "format spec d for this value"}},
      {PyValue::new_list({PyValue::from_int(1)}), ".2f", {PyErrKind::Unsupported, "format spec .2f for this value"}},
  });
  // text_if_str returns a str's bytes unchanged and an empty text for an int.
  EXPECT_EQ(text_if_str(PyValue::new_str("h\xc3\xa9")), "h\xc3\xa9");
  EXPECT_EQ(text_if_str(PyValue::from_int(3)), "");
}

TEST(FormatSpecParse, ReadsEveryFieldInOrder) {
  // All ten fields are set from one spec, read in order: fill, align, sign, z, #, 0, width,
  // grouping, precision, type.
  std::optional<FormatSpec> s = parse_format_spec("*^+z#012,.3f");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->fill, U'*');
  EXPECT_EQ(s->align, '^');
  EXPECT_EQ(s->sign, '+');
  EXPECT_TRUE(s->alternate);
  EXPECT_TRUE(s->zero);
  EXPECT_EQ(s->width, 12u);
  EXPECT_EQ(s->grouping, ',');
  EXPECT_TRUE(s->has_precision);
  EXPECT_EQ(s->precision, 3u);
  EXPECT_EQ(s->type, "f");

  // A 0 just before the width, with no explicit align, sets fill '0' and align '='.
  std::optional<FormatSpec> zero = parse_format_spec("010");
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->fill, U'0');
  EXPECT_EQ(zero->align, '=');
  EXPECT_EQ(zero->width, 10u);

  // Width 1048576 and precision UINT64_MAX both parse, because the precision cap is applied only
  // when formatting. The type may be a non-ASCII character.
  std::optional<FormatSpec> wide = parse_format_spec("★<1048576.18446744073709551615é");
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->fill, U'★');
  EXPECT_EQ(wide->align, '<');
  EXPECT_EQ(wide->width, 1048576u);
  EXPECT_EQ(wide->precision, UINT64_MAX);
  EXPECT_EQ(wide->type, "é");
}

TEST(FormatSpecParse, RejectsMalformedSpecs) {
  // These are refused: width 1048577, digit runs past uint64, a '.' without digits, a
  // two-character tail such as ff, a second '.', precision 2**64, invalid UTF-8 as the fill, UTF-8
  // cut off after the align, and the << left over after a fill and an align.
  for (const char* spec : {"1048577", "99999999999999999999999", ".", ".f", "ff", "5.2.3", ".18446744073709551616",
                           "\xff>5", ">\xe2\x98", "<<<<"}) {
    SCOPED_TRACE(spec);
    EXPECT_FALSE(parse_format_spec(spec).has_value());
  }
}

TEST(FormatSpecCommas, GroupOnlyTheLeadingDigits) {
  // Only the leading run of digits after an optional '-' is grouped, counting from its right end:
  // -1234567.5 becomes -1,234,567.5. 1.23457e+06 has a single leading digit and stays as it is,
  // and nan and empty text pass through unchanged.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"-1234567.5", "-1,234,567.5"},
      {"123", "123"},
      {"1234", "1,234"},
      {"1.23457e+06", "1.23457e+06"},
      {"nan", "nan"},
      {"", ""},
      {"-0.5", "-0.5"},
      {"100000", "100,000"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(insert_commas(text), expected) << text;
}

}  // namespace
}  // namespace ov::pyfmt
