// Reading typed expression text: the normalised forms handed to the tokeniser, the expressions
// read, the refusals with their messages, and reading back what the printer writes.
#include <gtest/gtest.h>

#include <string>

#include "ov/symparse/build.h"
#include "ov/symparse/read.h"

namespace ov::symparse {
namespace {

using sym::SymExpr;

std::string read_printed(std::string_view text) {
  auto e = parse_sym_text(text);
  return e ? sym::expr_print(*e) : "! " + e.error();
}

TEST(ReadText, NormalisesEverydayNotation) {
  struct Case {
    const char* typed;
    const char* normalised;
  };
  const Case cases[] = {
      {"2x^2 + 3x - 1", "2*x**2 + 3*x - 1"},
      {"sin²(x)+cos²(x)", "(sin(x))**2+(cos(x))**2"},
      {"sin^2(2x)", "(sin(2*x))**2"},
      {"sin ** 2 (x)", "(sin(x))**2"},
      {"tan³(x+(1))", "(tan(x+(1)))**3"},
      {"xy + ty", "x*y + t*y"},
      {"(x+1)(x-1)", "(x+1)*(x-1)"},
      {"x(y+1)", "x*(y+1)"},
      {"e(x)", "e*(x)"},
      {"2 (x+1)", "2*(x+1)"},
      {"2ex", "2*e*x"},
      {"3e-2x", "3e-2*x"},
      {"1e5", "1e5"},
      {"2\u00B7x\u00D7y\u22121", "2*x*y-1"},
      {"[x+1]*{2}", "(x+1)*(2)"},
      {"xt(y)", "x*t*(y)"},
      {"(x) 2", "(x)*2"},
      {"\u03C0r", "pir"},
      {"\u03B8", "theta"},
      {"0x1F", "0*x1*F"},
      {"3j", "3*j"},
      {"1_000x", "1_000*x"},
      {"sinx", "sinx"},
      {"sin**2(x", "sin**2*(x"},  // the argument never closes: no power rewrite
      {"sin**2(x)*cos**2(x)*tan**2(x)*sec**2(x)*csc**2(x)",
       "(sin(x))**2*(cos(x))**2*(tan(x))**2*(sec(x))**2*csc**2*(x)"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_sym_text(c.typed), c.normalised) << c.typed;
}

TEST(ReadText, RefusesWithTheReadersMessages) {
  const std::string long_padded = " " + std::string(299, 'x') + " ";
  struct Case {
    std::string typed;
    const char* message;
  };
  const Case cases[] = {
      {"", "the expression is missing or too long"},
      {" \t\u3000 ", "the expression is missing or too long"},
      {long_padded, "the expression is missing or too long"},
      {std::string(100000, '('), "the expression is missing or too long"},
      {"sin x", "cannot read the expression 'sin x'"},
      {" sin x", "cannot read the expression ' sin x'"},
      {"x y", "cannot read the expression 'x y'"},
      {"2 3", "cannot read the expression '2 3'"},
      {"2pi r", "cannot read the expression '2pi r'"},
      {"5!", "cannot read the expression '5!'"},
      {"|x|", "cannot read the expression '|x|'"},
      {"it's", "cannot read the expression \"it's\""},
      {"(x", "cannot read the expression '(x'"},
      {"x\u00A0+ 1", "cannot read the expression 'x\u00A0+ 1'"},
      {"sinx", "unknown name 'sinx' (this capability uses x, y, z, t)"},
      {"x2", "unknown name 'x2' (this capability uses x, y, z, t)"},
      {"ab", "unknown name 'ab' (this capability uses x, y, z, t)"},
      {"\u03B8", "unknown name 'theta' (this capability uses x, y, z, t)"},
      {"E", "unknown name 'E' (this capability uses x, y, z, t)"},
      {"0x1F", "unknown name 'x1' (this capability uses x, y, z, t)"},
      {"ab(c)", "unsupported syntax in 'ab(c)'"},
      {"abs(x)", "unsupported syntax in 'abs(x)'"},
      {"f(x)", "unsupported syntax in 'f(x)'"},
      {"sin()", "unsupported syntax in 'sin()'"},
      {"sin(x, y)", "unsupported syntax in 'sin(x, y)'"},
      {"sin(x, k=1)", "unsupported syntax in 'sin(x, k=1)'"},
      {"sin(*a)", "unsupported syntax in 'sin(*a)'"},
      {"x // 2", "unsupported syntax in 'x // 2'"},
      {"x % 2", "unsupported syntax in 'x % 2'"},
      {"x < y", "unsupported syntax in 'x < y'"},
      {"True", "unsupported syntax in 'True'"},
      {"'x'", "unsupported syntax in \"'x'\""},
      {"x, y", "unsupported syntax in 'x, y'"},
      {"1e999", "unsupported syntax in '1e999'"},
      {"1/0", "division by zero in the expression"},
      {"x/0.0", "division by zero in the expression"},
      {"theta / 0", "unknown name 'theta' (this capability uses x, y, z, t)"},
      {"2**65", "exponents are limited to 64 in size"},
      {"2**-65", "exponents are limited to 64 in size"},
      {"2**64.5", "exponents are limited to 64 in size"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_printed(c.typed), "! " + std::string(c.message)) << c.typed;
}

TEST(ReadText, OddUnicodeIsRefusedWithAMessage) {
  struct Case {
    const char* typed;
    const char* message_start;
  };
  const Case cases[] = {
      {"\uFF58", "unknown name '\uFF58'"},             // a fullwidth x is a name, not the symbol
      {"x\u0301", "cannot read the expression"},       // a combining mark after a name
      {"\U0001F600", "cannot read the expression"},    // an emoji starts no token
      {"\xed\xa0\x80", "cannot read the expression"},  // an encoded surrogate
      {"x\xff", "cannot read the expression"},         // a byte that is no UTF-8
      {"\u202Ex", "cannot read the expression"},       // a bidirectional override
      {"\u00B2", "cannot read the expression"},        // a superscript with nothing to raise
      {"\u0662", "cannot read the expression"},        // an Arabic-Indic digit
  };
  for (const Case& c : cases)
    EXPECT_TRUE(read_printed(c.typed).starts_with("! " + std::string(c.message_start))) << read_printed(c.typed);
}

TEST(ReadText, LimitsLengthAndSize) {
  // 300 characters pass the length check, surrounding white space included.
  EXPECT_EQ(read_printed(std::string(299, ' ') + "x"), "x");
  EXPECT_EQ(read_printed(std::string(150, '(') + "x" + std::string(149, ')')),
            "! cannot read the expression '" + std::string(150, '(') + "x" + std::string(149, ')') + "'");
  auto sum_of_letters = [](int n) {
    std::string s = "x";
    for (int i = 1; i < n; ++i) s += "+x";
    return s;
  };
  auto sum_of_ones = [](int n) {
    std::string s = "1";
    for (int i = 1; i < n; ++i) s += "+1";
    return s;
  };
  EXPECT_EQ(read_printed(sum_of_letters(41)), "! the expression is too complex");
  EXPECT_EQ(read_printed(sum_of_ones(54)), "! the expression is too complex");
  EXPECT_EQ(read_printed(sum_of_letters(40)), "40*x");
  EXPECT_EQ(read_printed(sum_of_ones(53)), "53");
}

TEST(ReadText, ReadsLeavesExactly) {
  struct Case {
    const char* typed;
    const char* printed;
  };
  const Case cases[] = {
      {"0.1", "1/10"},
      {"2.50", "5/2"},
      {"1e-5", "1/100000"},
      {"1_000", "1000"},
      {"0.30000000000000004", "7500000000000001/25000000000000000"},
      {"pi", "pi"},
      {"e", "E"},
      {"\u03C0", "pi"},
      {"+x", "x"},
      {"-x", "-x"},
      {"(t)", "t"},
      {"[z]", "z"},
      {"1.000000000000000000001", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_printed(c.typed), c.printed) << c.typed;
}

TEST(ReadText, BuildsCanonicalExpressions) {
  struct Case {
    const char* typed;
    const char* printed;
  };
  const Case cases[] = {
      {"10**2", "100"},
      {"3/4", "3/4"},
      {"x - y", "x - y"},
      {"2x^2 + 3x - 1", "2*x**2 + 3*x - 1"},
      {"sqrt(x)", "sqrt(x)"},
      {"ln(x)", "log(x)"},
      {"arcsin(x)", "asin(x)"},
      {"arccos(y)", "acos(y)"},
      {"arctan(z)", "atan(z)"},
      {"sin²(x)+cos²(x)", "sin(x)**2 + cos(x)**2"},
      {"1_000x", "1000*x"},
      {"2**64", "18446744073709551616"},
      {"2**-64", "1/18446744073709551616"},
      {"x**y", "x**y"},
      {"2**x", "2**x"},
      {"x/y", "x/y"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_printed(c.typed), c.printed) << c.typed;

  const struct {
    const char* typed;
    const char* message;
  } refusals[] = {
      {"x**(10*10)", "exponents are limited to 64 in size"},
      {"x/(1-1)", "division by zero in the expression"},
      {"tan(pi/2)", "the expression is undefined"},
      {"log(0)", "the expression is undefined"},
      {"(1-1)**-1", "the expression is undefined"},
      {"3j", "unknown name 'j' (this capability uses x, y, z, t)"},
      {"sin**2(x)*cos**2(x)*tan**2(x)*sec**2(x)*csc**2(x)", "unknown name 'csc' (this capability uses x, y, z, t)"},
  };
  for (const auto& r : refusals) EXPECT_EQ(read_printed(r.typed), "! " + std::string(r.message)) << r.typed;
}

// Exponents of at most 64 still nest into numbers beyond the runtime's integer bound: such a
// text is refused with the runtime's size error, as its operators refuse the same power, and
// the numbers just inside the bound are built.
TEST(ReadText, NumbersBeyondTheIntegerBoundAreRefused) {
  const char* const beyond[] = {
      "(((9**64)**64)**64)**64",                               // 9**(64**4), about 53 million bits
      "((9**64)**64)**64*((9**64)**64)**64*((9**64)**64)**64"  // three factors of 830,000 bits each
      "*((9**64)**64)**64*((9**64)**64)**64*((9**64)**64)**64",
      "x + 1/((((7/3)**64)**64)**64)**64",
      "sin((((9**64)**64)**64)**64*x)",
  };
  for (const char* t : beyond) EXPECT_EQ(read_printed(t), "! an integer beyond 64 bits") << t;
  const std::string inside = read_printed("((2**64)**64)**64");  // 2**262144
  EXPECT_EQ(inside.size(), 78914u) << inside.substr(0, 40);
  py::PyResult value = sym_text_value("(((9**64)**64)**64)**64");
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), (py::PyErr{py::PyErrKind::Value, "an integer beyond 64 bits"}));
}

TEST(ReadText, ReadsBackWhatThePrinterWrites) {
  const char* const texts[] = {
      "2x^2 + 3x - 1",
      "x/(2y)",
      "-x/2 + 1/x",
      "sqrt(x + 1)",
      "(x + y)**(1/3)",
      "sin(x)**2*cos(2x)",
      "exp(-t)/(1 + t**2)",
      "log(x) - atan(y/x)",
      "pi*x + 3/7",
      "tanh(x)**-2",
      "sec(x) + csc(y) + cot(z)",
      "asin(x) + acos(x)",
      "sinh(x)*cosh(y)",
      "x**(-1/2)",
      "2**x*3**y",
  };
  for (const char* t : texts) {
    auto first = parse_sym_text(t);
    ASSERT_TRUE(first.has_value()) << t << ": " << first.error();
    const std::string printed = sym::expr_print(*first);
    auto again = parse_sym_text(printed);
    ASSERT_TRUE(again.has_value()) << printed << ": " << again.error();
    EXPECT_TRUE(sym::expr_eq(*first, *again)) << t << " printed as " << printed;
  }
}

TEST(ReadText, RootOfARationalSettlesAfterOneReading) {
  // A rational power keeps the root of the denominator as a factor with a negative exponent;
  // the printer writes it as a divisor, which reads back as a root in the numerator. That form
  // is the same number and reads back as itself.
  auto first = parse_sym_text("11.1**11.1");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(sym::expr_print(*first), "31517572945366073781711*111**(1/10)/(100000000000*10**(1/10))");
  auto again = parse_sym_text(sym::expr_print(*first));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(sym::expr_print(*again), "31517572945366073781711*10**(9/10)*111**(1/10)/1000000000000");
  auto third = parse_sym_text(sym::expr_print(*again));
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(sym::expr_eq(*again, *third));
}

TEST(ReadText, TermsOfOneSumSettleOverTwoReadings) {
  // A leading minus multiplies out over its sum while a subtracted one stays a factor, so the
  // two equal terms are kept apart; the next reading collects them, and the one after that
  // multiplies out their coefficient. (Found by fuzzing.)
  const char* const readings[] = {"-(x - y)/z + (y - x)/z", "2*(y - x)/z", "(-2*x + 2*y)/z", "(-2*x + 2*y)/z"};
  std::string text = "-(x - y)/z-(x - y)/z";
  for (const char* printed : readings) {
    auto e = parse_sym_text(text);
    ASSERT_TRUE(e.has_value()) << text << ": " << e.error();
    text = sym::expr_print(*e);
    EXPECT_EQ(text, printed);
  }
}

TEST(ReadText, RuntimeFaceIsAValueError) {
  py::PyResult bad = sym_text_value("sin x");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), (py::PyErr{py::PyErrKind::Value, "cannot read the expression 'sin x'"}));
  py::PyResult good = sym_text_value("0.5");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(sym::expr_print(good->box_as<sym::SymBox>().expr), "1/2");
}

TEST(ReadText, ConstantMagnitude) {
  EXPECT_EQ(constant_magnitude(SymExpr::number(mpq_class(-130, 2))), 65.0);
  EXPECT_EQ(constant_magnitude(SymExpr::pi()), 3.141592653589793);
  EXPECT_FALSE(constant_magnitude(SymExpr::symbol("x")).has_value());
  EXPECT_FALSE(constant_magnitude(SymExpr::nan()).has_value());
}

}  // namespace
}  // namespace ov::symparse
