// Float repr, significant-digit formatting, float() of a text and big-integer decimals, checked
// against Python's own texts (tests/data/num/float_text.txt) and the cases that matter most.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/num/number_text.h"

namespace ov::num {
namespace {

// Checks the ov::num text routines against a data file of expected texts and against hand-picked
// cases. The routines covered are float_repr, format_number with a digit count, complex_part_text,
// parse_float_text, trim_white_space and big_int_to_decimal. The data file is read once into
// OracleLine records. Each oracle test takes the lines of its kind letter and asserts that at
// least one was seen, so a missing file fails instead of passing with nothing checked. Doubles in
// the file are hex bit patterns, so every bit is compared, the sign of zero included.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct OracleLine {
  char kind;            // r, g or p
  std::string a, b, c;  // the line's fields after the kind
};

// Reads each line as whitespace-separated fields, and a line with fewer fields leaves the rest
// empty. A file that fails to open gives an empty list.
std::vector<OracleLine> read_oracle() {
  const std::string path = test_values::test_data_path("num/float_text.txt");
  std::ifstream in(path);
  std::vector<OracleLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    OracleLine l;
    fields >> l.kind >> l.a >> l.b >> l.c;
    lines.push_back(l);
  }
  return lines;
}

const std::vector<OracleLine>& oracle() {
  // A function-local static, so the file is read at most once, on first use, and shared by the
  // three oracle tests.
  static const std::vector<OracleLine> lines = read_oracle();
  return lines;
}

// Parses the hex text as a 64-bit pattern and reinterprets it as a double, which keeps signs, NaN
// payloads and subnormals exact.
double from_hex_bits(const std::string& hex) { return std::bit_cast<double>(std::stoull(hex, nullptr, 16)); }

TEST(NumberTextOracle, FloatReprMatchesPython) {
  size_t checked = 0;
  for (const OracleLine& l : oracle()) {
    if (l.kind != 'r') continue;
    EXPECT_EQ(float_repr(from_hex_bits(l.a)), l.b) << "bits " << l.a;
    ++checked;
  }
  ASSERT_GT(checked, 0u) << "the oracle file was not found";
}

TEST(NumberTextOracle, FormatNumberMatchesPythonGeneralFormat) {
  size_t checked = 0;
  for (const OracleLine& l : oracle()) {
    if (l.kind != 'g') continue;
    // Field a holds the bits, b the digit count and c the expected text.
    EXPECT_EQ(format_number(from_hex_bits(l.a), std::stoi(l.b)), l.c) << "bits " << l.a << " n " << l.b;
    ++checked;
  }
  ASSERT_GT(checked, 0u) << "the oracle file was not found";
}

TEST(NumberTextOracle, ParseFloatTextMatchesPythonFloat) {
  size_t checked = 0;
  for (const OracleLine& l : oracle()) {
    if (l.kind != 'p') continue;
    std::optional<double> got = parse_float_text(l.a);
    // A dash in the expected field means the text must be refused.
    if (l.b == "-") {
      EXPECT_FALSE(got.has_value()) << l.a;
    } else {
      ASSERT_TRUE(got.has_value()) << l.a;
      // Bit patterns are compared rather than values, so -0.0 and 0.0 count as different.
      EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::stoull(l.b, nullptr, 16)) << l.a;
    }
    ++checked;
  }
  ASSERT_GT(checked, 0u) << "the oracle file was not found";
}

TEST(FloatRepr, ThresholdsAndSpecialValues) {
  // float_repr switches to exponent form at 1e16 and below 0.0001, and writes exponents with a
  // sign and at least two digits. It keeps .0 on integral values and ignores the sign of NaN.
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {5e-324, "5e-324"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e300, "1e+300"},
      {1.0 / 3, "0.3333333333333333"},
      {5.0, "5.0"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {INF, "inf"},
      {-INF, "-inf"},
      {NaN, "nan"},
      {-NaN, "nan"},
      {123456789012345678.0, "1.2345678901234568e+17"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_repr(c.x), c.text) << c.text;
}

TEST(FormatNumber, RoundingAndLayout) {
  // format_number(x, n) rounds to n significant digits, with 0 treated as 1, drops trailing zeros
  // and the point, and uses exponent form when the exponent is below -4 or at least n. For
  // example, 999999.5 at 6 digits rounds to 1000000, whose exponent is 6, so it prints 1e+06.
  // Exact ties go to even, so 2.5 at one digit gives 2 and 999998.5 gives 999998.
  const struct {
    double x;
    int n;
    const char* text;
  } cases[] = {
      {1234.5678, 6, "1234.57"},
      {0.000012345, 3, "1.23e-05"},
      {100.0, 6, "100"},
      {1e6, 6, "1e+06"},
      {999999.5, 6, "1e+06"},
      {999998.5, 6, "999998"},
      {0.00012, 6, "0.00012"},
      {-0.0, 6, "-0"},
      {0.0, 6, "0"},
      {0.5, 0, "0.5"},
      {9.9999999, 3, "10"},
      {2.5, 1, "2"},
      {-INF, 6, "-inf"},
      {NaN, 3, "nan"},
      {-1.5e-300, 4, "-1.5e-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(c.x, c.n), c.text) << c.x << " at " << c.n;
}

TEST(FormatNumber, HugeDigitCountsAreExactAndTooManyIsAnInternalFailure) {
  // 2^-1074 has 751 significant digits; the rest are zeros and are dropped.
  std::string exact = format_number(5e-324, 65536);
  EXPECT_EQ(exact.size(), 751u + 1 + 5);  // digits, point, "e-324"
  EXPECT_TRUE(exact.starts_with("4.940656458412465441765687928682213723650598026143247644255856825"));
  // A count of 65536 is accepted, and one more throws InternalFailure instead of returning a text.
  EXPECT_THROW(format_number(1.0, 65537), py::InternalFailure);
}

TEST(ComplexPartText, DropsOnlyAFinalPointZero) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{1.0, "1"},
               {-0.0, "-0"},
               {2.5, "2.5"},
               {1e16, "1e+16"},
               {NaN, "nan"},
               {-INF, "-inf"},
               {1e15, "1000000000000000"}};
  // Integral values lose only the final .0, so 1e15 prints as plain digits, while exponent forms
  // and the special names are unchanged.
  for (const auto& c : cases) EXPECT_EQ(complex_part_text(c.x), c.text);
}

TEST(ParseFloatText, PythonSyntax) {
  // Unicode white space around the text is trimmed, single underscores may separate digits, and
  // infinity names ignore case. Out-of-range exponents give zero or a signed infinity rather than
  // a refusal.
  const struct {
    const char* text;
    double value;
  } accepted[] = {
      {"  1.5\t\n", 1.5},
      {"\u00a01.5\u3000", 1.5},
      {"\u0085-2\u2028", -2.0},
      {"-inf", -INF},
      {"+Infinity", INF},
      {"iNF", INF},
      {"1_0", 10.0},
      {"1_000.5", 1000.5},
      {"1e1_0", 1e10},
      {".5", 0.5},
      {"5.", 5.0},
      {"-0", -0.0},
      {"1e-400", 0.0},
      {"-1e400", -INF},
      {"0.1", 0.1},
  };
  for (const auto& c : accepted) {
    std::optional<double> v = parse_float_text(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(std::bit_cast<uint64_t>(*v), std::bit_cast<uint64_t>(c.value)) << c.text;
  }
  // NaN has no single bit pattern to compare against, so these cases only check isnan.
  for (const char* nan_text : {"nan", "-NaN", " +nAn "}) {
    std::optional<double> v = parse_float_text(nan_text);
    ASSERT_TRUE(v.has_value()) << nan_text;
    EXPECT_TRUE(std::isnan(*v));
  }
  // Refused: underscores that are not between two digits, empty or blank text, a leading zero
  // width space, hex, inner spaces, partial or extended names, repeated signs, points or
  // exponents, a comma as the point, and a byte that is not valid UTF-8.
  for (const char* refused : {"_1",      "1_",   "1__0", "1_.5",    "e5",   "+-1",   "1.2.3", "1e", "",    "   ",
                              "\u200b1", "0x10", "1 0",  "infinit", "nan1", "1e5e5", ".",     "+",  "1,5", "\xff"}) {
    EXPECT_FALSE(parse_float_text(refused).has_value()) << refused;
  }
}

TEST(TrimWhiteSpace, UnicodeWhiteSpaceOnlyAndIllFormedBytesKept) {
  // ASCII and Unicode white space is trimmed from both ends, but the inner space is kept.
  EXPECT_EQ(trim_white_space("\t\v\f\r\n x y \u3000\u00a0"), "x y");
  EXPECT_EQ(trim_white_space(" \u200b "), "\u200b");  // zero width space is not White_Space
  // An ill-formed byte is kept as it is rather than refused or trimmed.
  EXPECT_EQ(trim_white_space(" \xc3 "), "\xc3");
  // Text made only of white space trims to an empty string.
  EXPECT_EQ(trim_white_space(" \u2003 "), "");
}

TEST(BigIntToDecimal, FourThousandThreeHundredDigitLimit) {
  const std::string limit_message =
      "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to "
      "increase the limit";
  // ten_4300 holds 10^4300, the smallest integer with 4301 digits.
  mpz_class ten_4300;
  mpz_ui_pow_ui(ten_4300.get_mpz_t(), 10, 4300);

  // 10^4300 − 1 and 10^4300 both have 14285 bits: only counting the digits tells them apart.
  auto largest = big_int_to_decimal(ten_4300 - 1);
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(*largest, std::string(4300, '9'));
  // The minus sign is not counted against the limit: 4300 digits plus the sign give 4301
  // characters.
  auto negative = big_int_to_decimal(-(ten_4300 - 1));
  ASSERT_TRUE(negative.has_value());
  EXPECT_EQ(negative->size(), 4301u);

  // 10^4300 of either sign and 2^15000 are over the limit, so each gives an error of kind Value
  // with the fixed message.
  for (const mpz_class& refused : {mpz_class(ten_4300), mpz_class(-ten_4300), mpz_class(mpz_class(1) << 15000)}) {
    auto r = big_int_to_decimal(refused);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, py::PyErrKind::Value);
    EXPECT_EQ(r.error().message, limit_message);
  }

  auto small = big_int_to_decimal(mpz_class("-123456789012345678901234567890"));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(*small, "-123456789012345678901234567890");
}

}  // namespace
}  // namespace ov::num
