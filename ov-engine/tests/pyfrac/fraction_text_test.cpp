// Exact rationals from ratio and decimal text: accepted forms, the exponent limit and the
// texts of refusals.
#include <gtest/gtest.h>

#include <string>

#include "ov/pyfrac/fraction_text.h"

namespace ov::pyfrac {
namespace {

// Checks fraction_from_text, which turns ratio or decimal text into an exact mpq_class or a PyErr
// carrying a kind and a message. Each test runs a table of texts through it. Accepted texts are
// compared, reduced, against values built with gmpxx. Refused texts are compared by error kind and
// exact message. The tables cover surrounding Unicode whitespace, signs, exponents, digit strings
// far wider than a machine word, the exponent limit of 100000, zero denominators and how the
// refused text is quoted.
TEST(FractionFromText, AcceptedForms) {
  const struct {
    const char* text;
    // Written in lowest terms, because mpq_class's string constructor does not canonicalize, and
    // comparing with an unreduced value would fail even for a correct parse.
    const char* value;  // as mpq_class reads it
  } cases[] = {
      {"3/4", "3/4"},
      {" -6/8 ", "-3/4"},
      {"+.5", "1/2"},
      {"1.50", "3/2"},
      {"-1.5e2", "-150"},
      {"1e-3", "1/1000"},
      {"5.", "5"},
      {"0.0", "0"},
      {"-0", "0"},
      {"007", "7"},
      {"1E+5", "100000"},
      {"0.1", "1/10"},
      {"0/5", "0"},
      {"+10/4", "5/2"},
      {"12.5E-1", "5/4"},
      {"1e-0", "1"},
      {"\t\u00a0\u30002.25\u0085\n", "9/4"},
      {"-000.000e-5", "0"},
      {"3e0", "3"},
  };
  for (const auto& c : cases) {
    auto q = fraction_from_text(c.text);
    ASSERT_TRUE(q.has_value()) << c.text << ": " << q.error().message;
    EXPECT_EQ(*q, mpq_class(c.value)) << c.text;
  }
}

TEST(FractionFromText, LongDigitStringsAreExact) {
  std::string num(300, '7');
  // The denominator is 10^251 + 3, a 252-digit number, so both parts go far past any machine
  // integer.
  std::string den = "1" + std::string(250, '0') + "3";
  auto q = fraction_from_text("-" + num + "/" + den);
  ASSERT_TRUE(q.has_value());
  mpq_class expected{mpz_class(num), mpz_class(den)};
  // The two-mpz constructor does not reduce, so canonicalize before comparing. The leading '-' of
  // the text is applied afterwards, to the whole value.
  expected.canonicalize();
  EXPECT_EQ(*q, -expected);

  // 400 fraction digits: exactly digits / 10^400, reduced.
  std::string decimal = "0." + std::string(399, '0') + "5";
  auto small = fraction_from_text(decimal);
  ASSERT_TRUE(small.has_value());
  mpz_class ten_400;
  mpz_ui_pow_ui(ten_400.get_mpz_t(), 10, 400);
  EXPECT_EQ(*small, mpq_class(mpz_class(1), ten_400 / 5));
}

// The limit applies to the exponent after the fraction digits are taken off. For example,
// 2.5e-99999 is 25·10^-100000 and is accepted, while 2.5e-100000 needs 10^-100001 and is refused.
// Zero is refused too, so the check does not look at the value. Exponents that fit in int64 but
// pass the limit are refused as Unsupported. A wider one, such as 1e99999999999999999999, is an
// invalid literal.
TEST(FractionFromText, ExponentLimitCountsTheFractionDigits) {
  for (const char* accepted : {"2.5e-99999", "1e100000", "1e-100000", "0.5e100001"}) {
    EXPECT_TRUE(fraction_from_text(accepted).has_value()) << accepted;
  }
  auto huge = fraction_from_text("1e100000");
  ASSERT_TRUE(huge.has_value());
  // The numerator is 10^100000, which has 100001 decimal digits, so the limit is reached exactly.
  EXPECT_EQ(mpz_sizeinbase(huge->get_num_mpz_t(), 10), 100001u);

  for (const char* refused : {"2.5e-100000", "1e100001", "0e100001", "1e-9223372036854775808",
                              "0.1e-9223372036854775808", "1e9223372036854775807"}) {
    auto q = fraction_from_text(refused);
    ASSERT_FALSE(q.has_value()) << refused;
    EXPECT_EQ(q.error().kind, py::PyErrKind::Unsupported) << refused;
    EXPECT_EQ(q.error().message, "a decimal exponent beyond 100000");
  }
}

TEST(FractionFromText, ZeroDenominator) {
  for (const char* text : {"1/0", "0/0", "-5/000"}) {
    auto q = fraction_from_text(text);
    ASSERT_FALSE(q.has_value()) << text;
    // A zero denominator is a ZeroDivision error even when the numerator is zero or the
    // denominator is written with several zeros.
    EXPECT_EQ(q.error().kind, py::PyErrKind::ZeroDivision);
  }
}

// The message quotes the text as Python's repr would. It uses single quotes, switching to double
// quotes when the text holds a single quote, and escapes tabs and newlines. Non-ASCII digits,
// underscores, spaces around '/', and nan or inf are all refused.
TEST(FractionFromText, InvalidLiteralsQuoteTheTextAsGiven) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"1/2/3", "Invalid literal for Fraction: '1/2/3'"},
      {"3/-4", "Invalid literal for Fraction: '3/-4'"},
      {"3 / 4", "Invalid literal for Fraction: '3 / 4'"},
      {" 1_000 ", "Invalid literal for Fraction: ' 1_000 '"},
      {"nan", "Invalid literal for Fraction: 'nan'"},
      {"inf", "Invalid literal for Fraction: 'inf'"},
      {".", "Invalid literal for Fraction: '.'"},
      {"e5", "Invalid literal for Fraction: 'e5'"},
      {"", "Invalid literal for Fraction: ''"},
      {"  ", "Invalid literal for Fraction: '  '"},
      {"-", "Invalid literal for Fraction: '-'"},
      {"+-1", "Invalid literal for Fraction: '+-1'"},
      {"1e", "Invalid literal for Fraction: '1e'"},
      {"1e+", "Invalid literal for Fraction: '1e+'"},
      {"1e--5", "Invalid literal for Fraction: '1e--5'"},
      {"1e5.0", "Invalid literal for Fraction: '1e5.0'"},
      {"1.2.3", "Invalid literal for Fraction: '1.2.3'"},
      {"1.5/2", "Invalid literal for Fraction: '1.5/2'"},
      {"/2", "Invalid literal for Fraction: '/2'"},
      {"2/", "Invalid literal for Fraction: '2/'"},
      {"1e99999999999999999999", "Invalid literal for Fraction: '1e99999999999999999999'"},
      {"\u0663", "Invalid literal for Fraction: '\u0663'"},  // ARABIC-INDIC DIGIT THREE
      {"it's", "Invalid literal for Fraction: \"it's\""},
      {"\t7x\n", "Invalid literal for Fraction: '\\t7x\\n'"},
  };
  for (const auto& c : cases) {
    auto q = fraction_from_text(c.text);
    ASSERT_FALSE(q.has_value()) << c.text;
    EXPECT_EQ(q.error().kind, py::PyErrKind::Value) << c.text;
    EXPECT_EQ(q.error().message, c.message);
  }
}

}  // namespace
}  // namespace ov::pyfrac
