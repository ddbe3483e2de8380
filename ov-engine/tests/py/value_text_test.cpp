// repr and str of every value kind, quoting of strs, self-containing containers and the
// diagnostic text of errors.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/py/value.h"
#include "ov/pympf/mpf.h"
#include "ov/pyre/regex.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Shorthands for building str and int values in the tables below.
PyValue str(std::string_view s) { return PyValue::new_str(s); }
PyValue i(int64_t n) { return PyValue::from_int(n); }

TEST(ValueRepr, ScalarsAndNumbers) {
  // A big int prints a bit-count placeholder instead of digits once it is large: both 2**15000-1
  // and -(2**14999) have 15000 bits. A Fraction prints in lowest terms with the sign on the
  // numerator, so -6/8 shows as Fraction(-3, 4).
  const struct {
    PyValue v;
    const char* text;
  } cases[] = {
      {PyValue::none(), "None"},
      {PyValue::from_bool(true), "True"},
      {PyValue::from_bool(false), "False"},
      {i(-42), "-42"},
      {i(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {value_from_big_int(mpz_class("-123456789012345678901234567890")), "-123456789012345678901234567890"},
      {value_from_big_int((mpz_class(1) << 15000) - 1), "<int of 15000 bits>"},
      {value_from_big_int(-(mpz_class(1) << 14999)), "<int of 15000 bits>"},
      {PyValue::from_float(0.1), "0.1"},
      {PyValue::from_float(-INF), "-inf"},
      {PyValue::new_fraction(mpq_class(1, 3)), "Fraction(1, 3)"},
      {PyValue::new_fraction(mpq_class(4, 2)), "Fraction(2, 1)"},
      {PyValue::new_fraction(mpq_class(-6, 8)), "Fraction(-3, 4)"},
      {PyValue::new_function([](std::span<const PyValue>) -> PyResult { return PyValue::none(); }), "<function>"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_repr(c.v), c.text);
}

TEST(ValueRepr, Complex) {
  // A real part of +0 prints only the imaginary part, so (0, -0.0) gives -0j. A real part of -0.0,
  // or any NaN real part, forces the parenthesised form: (-0.0, 1) gives (-0+1j).
  const struct {
    double re, im;
    const char* text;
  } cases[] = {
      {0, 1, "1j"},
      {0, -1.5, "-1.5j"},
      {0, NaN, "nanj"},
      {1, 2, "(1+2j)"},
      {1, -2, "(1-2j)"},
      {-0.0, 1, "(-0+1j)"},
      {1, -0.0, "(1-0j)"},
      {NaN, INF, "(nan+infj)"},
      {NaN, 0, "(nan+0j)"},
      {0, 0, "0j"},
      {0, -0.0, "-0j"},
      {1e16, 2.5, "(1e+16+2.5j)"},
      {-INF, -INF, "(-inf-infj)"},
  };
  // The streamed text names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(value_repr(PyValue::from_complex(c.re, c.im)), c.text) << c.text;
}

TEST(ValueRepr, Containers) {
  PyValue list = PyValue::new_list({i(1), str("a"), PyValue::from_float(2.5)});
  EXPECT_EQ(value_repr(list), "[1, 'a', 2.5]");
  EXPECT_EQ(value_repr(PyValue::new_list({})), "[]");
  // A one-item tuple keeps its trailing comma.
  EXPECT_EQ(value_repr(PyValue::new_tuple({i(5)})), "(5,)");
  EXPECT_EQ(value_repr(PyValue::new_tuple({})), "()");
  EXPECT_EQ(value_repr(PyValue::new_tuple({i(1), list})), "(1, [1, 'a', 2.5])");
  // An empty set prints as set(), since {} is the empty dict.
  EXPECT_EQ(value_repr(PyValue::new_set({})), "set()");
  // Set items print in insertion order, 3 then 1, not sorted.
  EXPECT_EQ(value_repr(PyValue::new_set({i(3), i(1)})), "{3, 1}");
  EXPECT_EQ(value_repr(PyValue::new_dict({})), "{}");
  EXPECT_EQ(value_repr(PyValue::new_dict({{i(1), str("a")}})), "{1: 'a'}");
  EXPECT_EQ(value_repr(PyValue::new_dict({{str("k"), PyValue::new_tuple({})}, {PyValue::none(), list}})),
            "{'k': (), None: [1, 'a', 2.5]}");
  // The items of a container are shown by repr, even where str differs.
  EXPECT_EQ(value_str(PyValue::new_list({str("x"), PyValue::new_fraction(mpq_class(1, 2))})), "['x', Fraction(1, 2)]");
}

TEST(ValueRepr, ContainerThatHoldsItselfIsCutShort) {
  PyValue list = PyValue::new_list({i(1)});
  // Pushing the list into itself makes a cycle, and repr prints the inner occurrence as [...].
  list.list().items.push_back(list);
  PyValue dict = PyValue::new_dict({});
  dict.dict().entries.push_back({str("me"), dict});
  dict.dict().entries.push_back({str("l"), list});
  PyValue set = PyValue::new_set({});
  // The set's items are reached through list(). The cycle passes through a tuple, and only the
  // set's own repeat is cut, as {...}, while the tuple around it prints normally.
  set.list().items.push_back(PyValue::new_tuple({set}));

  EXPECT_EQ(value_repr(list), "[1, [...]]");
  EXPECT_EQ(value_repr(dict), "{'me': {...}, 'l': [1, [...]]}");
  EXPECT_EQ(value_repr(set), "{({...},)}");
  // Printing leaves the containers free for writing again.
  { WriteBorrow w(list.list().cell); }

  // Break the cycles so the payloads are released.
  list.list().items.clear();
  dict.dict().entries.clear();
  set.list().items.clear();
}

TEST(ValueRepr, VeryDeepNestingIsBounded) {
  PyValue v = i(0);
  // 5000 nested one-item lists would print as 10001 bytes in full. repr stops at some depth with
  // [...] and stays under 5000 bytes.
  for (int k = 0; k < 5000; ++k) v = PyValue::new_list({v});
  std::string text = value_repr(v);
  EXPECT_TRUE(text.starts_with("[[[[")) << text.substr(0, 20);
  EXPECT_NE(text.find("[...]"), std::string::npos);
  EXPECT_LT(text.size(), 5000u);
}

TEST(ValueStr, DiffersFromReprForStrAndFraction) {
  // str of a str is the raw text with no quotes. str of a Fraction is n/d, or just n when the
  // denominator is 1.
  EXPECT_EQ(value_str(str("it's")), "it's");
  EXPECT_EQ(value_str(PyValue::new_fraction(mpq_class(1, 3))), "1/3");
  EXPECT_EQ(value_str(PyValue::new_fraction(mpq_class(4, 2))), "2");
  EXPECT_EQ(value_str(PyValue::new_fraction(mpq_class(-7, 1))), "-7");
  // A float of 1e16 or more switches to exponent form under str as well.
  EXPECT_EQ(value_str(PyValue::from_float(1e16)), "1e+16");
  // The bit-count placeholder is used by str as well as by repr.
  EXPECT_EQ(value_str(value_from_big_int(mpz_class(1) << 14999)), "<int of 15000 bits>");
  // A Fraction shows all its digits: the 4300-digit limit is for ints only.
  mpz_class big;
  mpz_ui_pow_ui(big.get_mpz_t(), 10, 5000);
  // 10**5000+1 is not divisible by 3, so the Fraction stays as 5001 numerator digits plus "/3":
  // 5003 bytes.
  EXPECT_EQ(value_str(PyValue::new_fraction(mpq_class(big + 1, 3))).size(), 5001u + 2);
}

TEST(ValueReprs, EachItemInOrder) {
  std::vector<PyValue> vs{i(1), str("b"), PyValue::none()};
  // value_reprs applies value_repr to each item, so the str item comes back quoted.
  EXPECT_EQ(value_reprs(vs), (std::vector<std::string>{"1", "'b'", "None"}));
}

TEST(StrRepr, QuotesAndEscapes) {
  // Single quotes are used unless the text has a ' and no ". Text with both uses single quotes and
  // escapes the '. Tab, newline, carriage return and backslash get short escapes, and other
  // control bytes and 0x7f get \xNN. Non-ASCII characters, including U+2028 and U+0085, pass
  // through unescaped.
  const struct {
    const char* text;
    const char* repr;
  } cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's \"x\"", "'it\\'s \"x\"'"},
      {"\t\n\r\\", "'\\t\\n\\r\\\\'"},
      {"\x1b", "'\\x1b'"},
      {"\x7f\x01", "'\\x7f\\x01'"},
      {"caf\u00e9 \u00b5 \u2028 \u0085", "'caf\u00e9 \u00b5 \u2028 \u0085'"},
  };
  for (const auto& c : cases) EXPECT_EQ(str_repr(c.text), c.repr) << c.repr;
  // The embedded NUL needs the explicit length-3 string_view; it is written as \x00.
  EXPECT_EQ(str_repr(std::string_view("a\0b", 3)), "'a\\x00b'");
  // value_repr of a str uses the same quoting, so é' gets double quotes.
  EXPECT_EQ(value_repr(str("é'")), "\"é'\"");
}

TEST(FmtErrKind, NameAndQuotedMessage) {
  // The kind name is written first, followed by the message in parentheses, quoted as a str repr
  // would be. ZeroDivision, Overflow and Index drop an empty message, while Other keeps it as
  // ('').
  const struct {
    PyErr err;
    const char* text;
  } cases[] = {
      {{PyErrKind::Value, "bad 'x'"}, "Value(\"bad 'x'\")"},
      {{PyErrKind::ZeroDivision, ""}, "ZeroDivision"},
      {{PyErrKind::Overflow, ""}, "Overflow"},
      {{PyErrKind::Type, "tab\there"}, "Type('tab\\there')"},
      {{PyErrKind::Key, "'k'"}, "Key(\"'k'\")"},
      {{PyErrKind::Index, ""}, "Index"},
      {{PyErrKind::Unsupported, "work limit"}, "Unsupported('work limit')"},
      {{PyErrKind::Other, ""}, "Other('')"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_err_kind(c.err), c.text);
}

TEST(ValueRepr, KindsOfOtherModules) {
  // An mpf read from 0.1 at 200 bits prints back as '0.1'. str of an mpf gives the same mpf('...')
  // form as repr.
  PyValue mpf = pympf::new_mpf_value(pympf::mpf_from_text("0.1", 200));
  EXPECT_EQ(value_repr(mpf), "mpf('0.1')");
  EXPECT_EQ(value_str(pympf::new_mpf_value(pympf::mpf_from_text("-inf", 100))), "mpf('-inf')");

  std::vector<PyValue> compile_args{str("a+'")};
  // re_module_call takes the function name and its argument list. The pattern's repr quotes its
  // source like a str, with double quotes here because of the '.
  auto pattern = pyre::re_module_call("compile", compile_args);
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(value_repr(*pattern), "re.compile(\"a+'\")");
  std::vector<PyValue> search_args{str("(é+)x"), str("ééééx!")};
  auto match = pyre::re_module_call("search", search_args);
  ASSERT_TRUE(match.has_value());
  // The span counts characters, not bytes: four é and the x give (0, 5), though they take 9 bytes.
  EXPECT_EQ(value_repr(*match), "<re.Match object; span=(0, 5), match='ééééx'>");

  PyValue x = sym::expr_into_value(sym::SymExpr::symbol("x"));
  EXPECT_EQ(value_repr(x), "x");
  sym::Poly p;
  // Coefficients run from the constant term upward, so {1, 0, 2} prints highest power first as
  // 2*t**2 + 1, with domain QQ.
  p.coeffs = {mpq_class(1), mpq_class(0), mpq_class(2)};
  p.generator = std::make_shared<const std::string>("t");
  EXPECT_EQ(value_repr(sym::poly_into_value(p)), "Poly(2*t**2 + 1, t, domain='QQ')");
}

}  // namespace
}  // namespace ov::py
