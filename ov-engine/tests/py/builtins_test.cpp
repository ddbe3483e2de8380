// The built-ins float, int, abs, len, sum, zip, enumerate, reversed and map, real and imag, and
// the operators `is` and `in`. Expected texts are Python's reprs (python3 as the oracle) except
// where the runtime departs from Python on purpose; those cases say so.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ov/py/builtins.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

// NaN and INF come from numeric_limits so the float, int and abs tables can feed non-finite values
// without spelling them as literals.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Each builder wraps one PyValue factory so the case tables read close to Python source.
PyValue i(int64_t n) { return PyValue::from_int(n); }
PyValue b(bool v) { return PyValue::from_bool(v); }
PyValue f(double x) { return PyValue::from_float(x); }
PyValue c(double re, double im) { return PyValue::from_complex(re, im); }
PyValue s(std::string_view t) { return PyValue::new_str(t); }
PyValue big(const mpz_class& z) { return value_from_big_int(z); }
PyValue frac(long n, long d) { return PyValue::new_fraction(mpq_class(n, d)); }
PyValue list(std::vector<PyValue> items) { return PyValue::new_list(std::move(items)); }
PyValue tuple(std::vector<PyValue> items) { return PyValue::new_tuple(std::move(items)); }
PyValue set(std::vector<PyValue> items) { return PyValue::new_set(std::move(items)); }
PyValue dict(std::vector<DictEntry> entries) { return PyValue::new_dict(std::move(entries)); }
// The MpfNum gets 64 bits and is set with round-to-nearest; every double passed below (such as
// -2.5, -7.75 and 0.5) is exact in 64 bits, so the mpf holds exactly that double.
PyValue mpf(double x) {
  pympf::MpfNum n(64);
  mpfr_set_d(n.get(), x, MPFR_RNDN);
  return pympf::new_mpf_value(std::move(n));
}
PyValue sym_value(sym::SymExpr e) { return sym::expr_into_value(std::move(e)); }

// P63 is 2^63, one past the largest int64_t, so it cannot be held by the 64-bit int kind.
const mpz_class P63 = mpz_class(1) << 63;

// The error kind's integer value indexes NAMES, so this relies on PyErrKind having exactly these
// eight kinds in this order.
std::string kind_name(PyErrKind k) {
  static const char* const NAMES[] = {"Value", "ZeroDivision", "Overflow",    "Type",
                                      "Key",   "Index",        "Unsupported", "Other"};
  return NAMES[static_cast<int>(k)];
}

// A value as its repr, a failure as its kind and message.
std::string show(const PyResult& r) {
  // On success only the repr is compared; on failure the kind name comes first, and ": message" is
  // added only when a message is set, so a bare "Overflow" means the error had no message.
  if (r) return value_repr(*r);
  return kind_name(r.error().kind) + (r.error().has_message() ? ": " + r.error().message : "");
}

// A Case holds a result that is computed when the table is built, so every call in a table runs
// before any comparison is made.
struct Case {
  const char* what;
  PyResult result;
  std::string expected;
};

void check(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT keeps the loop going after a mismatch, so one run reports every
  // failing case, each labelled with its what text.
  for (const Case& k : cases) EXPECT_EQ(show(k.result), k.expected) << k.what;
}

TEST(BuiltinFloat, TextsAndConversions) {
  // Failure messages embed the input's repr, so the quote follows Python's choice: single quotes
  // unless the text holds one. 2^1024 is just past the largest finite double and overflows, while
  // 2^63 converts and prints in exponent form.
  check({
      {"text with blanks", py_float(s(" 1.5\n")), "1.5"},
      {"signed infinity", py_float(s("-Infinity")), "-inf"},
      {"underscores between digits", py_float(s("1_000.5")), "1000.5"},
      {"not a literal, shown as its repr", py_float(s("abc")), "Value: could not convert string to float: 'abc'"},
      {"repr picks double quotes", py_float(s("it's")), "Value: could not convert string to float: \"it's\""},
      {"empty text", py_float(s("")), "Value: could not convert string to float: ''"},
      {"bool", py_float(b(true)), "1.0"},
      {"Fraction rounds correctly", py_float(frac(1, 3)), "0.3333333333333333"},
      {"big int beyond binary64", py_float(big(mpz_class(1) << 1024)), "Overflow"},
      {"big int 2^63", py_float(big(P63)), "9.223372036854776e+18"},
      {"None", py_float(PyValue()), "Type: a number is required"},
      {"complex", py_float(c(1, 0)), "Type: a number is required"},
  });
}

TEST(BuiltinInt, Texts) {
  // digits_4300 sits exactly at the 4300-digit limit and digits_4301 is one past it; the last case
  // swaps the first digit for "7_", which still leaves 4300 digits, to show that underscores are
  // not counted.
  std::string digits_4300(4300, '7');
  std::string digits_4301(4301, '7');
  // Blanks, including U+3000, are trimmed before parsing, but each error message repeats the input
  // exactly as given.
  check({
      {"sign, underscores, blanks", py_int(s(" -1_000 ")), "-1000"},
      {"Unicode white space is trimmed", py_int(s("\u3000 42\u3000")), "42"},
      {"leading zeros", py_int(s("+007")), "7"},
      {"minus zero", py_int(s("-0")), "0"},
      {"beyond 64 bits", py_int(s("-18446744073709551616")), "-18446744073709551616"},
      {"double underscore", py_int(s("1__0")), "Value: invalid literal for int() with base 10: '1__0'"},
      {"leading underscore", py_int(s("_1")), "Value: invalid literal for int() with base 10: '_1'"},
      {"trailing underscore", py_int(s("1_")), "Value: invalid literal for int() with base 10: '1_'"},
      {"sign alone", py_int(s("+")), "Value: invalid literal for int() with base 10: '+'"},
      {"hex is not base 10", py_int(s("0x10")), "Value: invalid literal for int() with base 10: '0x10'"},
      {"empty", py_int(s("")), "Value: invalid literal for int() with base 10: ''"},
      {"inner blank", py_int(s("1 0")), "Value: invalid literal for int() with base 10: '1 0'"},
      {"the message shows the untrimmed text", py_int(s(" 1.5 ")),
       "Value: invalid literal for int() with base 10: ' 1.5 '"},
      // Python also reads other scripts' decimal digits; this runtime reads ASCII digits only.
      {"Arabic-Indic digits", py_int(s("\u0663")), "Value: invalid literal for int() with base 10: '\u0663'"},
      {"4300 digits", py_int(s(digits_4300)), digits_4300},
      {"4301 digits", py_int(s("-" + digits_4301)),
       "Value: Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; use "
       "sys.set_int_max_str_digits() to increase the limit"},
      {"underscores do not count as digits", py_int(s("7_" + digits_4300.substr(1))), digits_4300},
  });
}

TEST(BuiltinInt, Numbers) {
  pympf::PrecisionRestore restore;
  // Conversion truncates toward zero: -2.9 gives -2, -0.5 gives 0 and Fraction(-7, 2) gives -3.
  // 1e19 and -2^100 are exact doubles, so all their digits appear, and Sym pi is evaluated to
  // about 3.14 before it is truncated to 3.
  check({
      {"bool", py_int(b(true)), "1"},
      {"2.9", py_int(f(2.9)), "2"},
      {"-2.9", py_int(f(-2.9)), "-2"},
      {"-0.5", py_int(f(-0.5)), "0"},
      {"1e19 is exact", py_int(f(1e19)), "10000000000000000000"},
      {"-2^100 is exact", py_int(f(-0x1p100)), "-1267650600228229401496703205376"},
      {"NaN", py_int(f(NaN)), "Value: cannot convert float NaN to integer"},
      {"inf", py_int(f(INF)), "Overflow"},
      {"-inf", py_int(f(-INF)), "Overflow"},
      {"Fraction(-7, 2)", py_int(frac(-7, 2)), "-3"},
      {"Fraction(7, 2)", py_int(frac(7, 2)), "3"},
      {"big int itself", py_int(big(P63)), "9223372036854775808"},
      {"Sym number truncates exactly", py_int(sym_value(sym::SymExpr::number(mpq_class(-7, 2)))), "-3"},
      {"Sym pi evaluates", py_int(sym_value(sym::SymExpr::pi())), "3"},
      {"Sym with a free symbol", py_int(sym_value(sym::SymExpr::symbol("x"))),
       "Type: Cannot convert expression to float"},
      {"mpf", py_int(mpf(-7.75)), "-7"},
      {"complex", py_int(c(1, 0)), "Type: unsupported operand for int"},
      {"list", py_int(list({})), "Type: unsupported operand for int"},
  });
}

TEST(BuiltinInt, FromTruncatedFloat) {
  // 9.1e18 lies below 2^63 (about 9.223e18), so it becomes a 64-bit int directly.
  PyResult below = int_from_float(9.1e18);
  ASSERT_TRUE(below.has_value());
  EXPECT_TRUE(below->is(Tag::Int));
  EXPECT_EQ(below->as_int(), 9100000000000000000);
  // Above 9.2e18 the exact big integer is made and normalised: still an int while it fits.
  PyResult above = int_from_float(9.21e18);
  ASSERT_TRUE(above.has_value());
  EXPECT_TRUE(above->is(Tag::Int));
  // 9.21e18 is still below 2^63, so normalising the big integer gives back the Int kind.
  EXPECT_EQ(above->as_int(), 9210000000000000000);
  // Unlike py_int, this helper turns NaN into 0 and reports infinity as Unsupported rather than as
  // Value or Overflow.
  check({
      {"2^63 is a big int", int_from_float(0x1p63), "9223372036854775808"},
      {"-2^63 fits", int_from_float(-0x1p63), "-9223372036854775808"},
      {"NaN gives 0", int_from_float(NaN), "0"},
      {"infinity", int_from_float(-INF), "Unsupported: an integer beyond 64 bits"},
  });
  // 2^63 exceeds INT64_MAX and stays a BigInt, while -2^63 equals INT64_MIN and fits the Int kind.
  EXPECT_TRUE(int_from_float(0x1p63)->is(Tag::BigInt));
  EXPECT_TRUE(int_from_float(-0x1p63)->is(Tag::Int));
}

TEST(BuiltinAbs, ByKind) {
  // INT64_MIN has no int64 negation, so its absolute value 2^63 comes back as a big int. For
  // complex values an infinite part wins over NaN, and 1.5e308 in both parts gives a modulus of
  // about 2.12e308, which overflows. Subnormal parts give 1e-320 times the square root of 2, about
  // 1.414e-320, rather than underflowing to zero.
  check({
      {"bool", py_abs(b(true)), "1"},
      {"negative int", py_abs(i(-5)), "5"},
      {"smallest int", py_abs(i(std::numeric_limits<int64_t>::min())), "9223372036854775808"},
      {"negative big int", py_abs(big(-(P63 + 1))), "9223372036854775809"},
      {"-0.0", py_abs(f(-0.0)), "0.0"},
      {"-inf", py_abs(f(-INF)), "inf"},
      {"3+4j", py_abs(c(3, -4)), "5.0"},
      {"inf wins over NaN", py_abs(c(NaN, -INF)), "inf"},
      {"NaN part", py_abs(c(NaN, 1)), "nan"},
      {"modulus overflows", py_abs(c(1.5e308, 1.5e308)), "Overflow"},
      {"subnormal parts", py_abs(c(1e-320, 1e-320)), "1.414e-320"},
      {"Fraction", py_abs(frac(-1, 2)), "Fraction(1, 2)"},
      {"str", py_abs(s("x")), "Type: unsupported operand for abs"},
      {"None", py_abs(PyValue()), "Type: unsupported operand for abs"},
  });
  // This checks the kind itself, because the repr alone would not tell a BigInt from an Int.
  EXPECT_TRUE(py_abs(i(std::numeric_limits<int64_t>::min()))->is(Tag::BigInt));
}

TEST(BuiltinAbs, MpfFollowsTheWorkingPrecision) {
  pympf::PrecisionRestore restore;
  // Before mp_prec is raised, the absolute value of an mpf comes back as a plain float.
  PyResult at53 = py_abs(mpf(-2.5));
  ASSERT_TRUE(at53.has_value());
  EXPECT_EQ(value_repr(*at53), "2.5");  // a float while mp_prec is 53 bits or less
  // With mp_prec at 100 bits, py_abs keeps the mpf kind, as the mpf('2.5') repr shows.
  py_context().mp_prec = 100;
  PyResult at100 = py_abs(mpf(-2.5));
  ASSERT_TRUE(at100.has_value());
  EXPECT_EQ(value_repr(*at100), "mpf('2.5')");
}

TEST(BuiltinLen, CountsCharactersAndItems) {
  // "h\xc3\xa9llo" is six UTF-8 bytes but five code points, and a dict counts its entries.
  check({
      {"code points, not bytes", py_len(s("h\xc3\xa9llo")), "5"},
      {"empty str", py_len(s("")), "0"},
      {"list", py_len(list({i(1), i(2)})), "2"},
      {"tuple", py_len(tuple({i(1)})), "1"},
      {"dict", py_len(dict({DictEntry{i(1), i(2)}})), "1"},
      {"set", py_len(set({})), "0"},
      {"int", py_len(i(3)), "Type: object has no len()"},
  });
}

TEST(BuiltinSum, Phases) {
  // Adding ten 0.1s one by one in binary64 gives 0.9999999999999999; the expected 1.0 shows the
  // sum is compensated.
  const PyValue zeros = list({f(0.1), f(0.1), f(0.1), f(0.1), f(0.1), f(0.1), f(0.1), f(0.1), f(0.1), f(0.1)});
  // Ints are summed exactly, and INT64_MAX + 1 is promoted to the big int 2^63. A float moves the
  // sum into binary64, while Fractions stay exact. In 1e100 + 1.0 - 1e100, compensation recovers
  // the 1.0 that plain addition loses.
  check({
      {"empty", py_sum(list({})), "0"},
      {"ints stay exact", py_sum(list({i(1), b(true), i(2)})), "4"},
      {"int overflow becomes a big int", py_sum(list({i(std::numeric_limits<int64_t>::max()), i(1)})),
       "9223372036854775808"},
      {"int then float", py_sum(list({i(1), f(2.5)})), "3.5"},
      // Compensated: Python 3.12's sum gives these too (3.11 gives 0.9999999999999999 and 0.0).
      {"[0.1] * 10", py_sum(zeros), "1.0"},
      {"cancellation", py_sum(list({f(1e100), f(1.0), f(-1e100)})), "1.0"},
      {"infinite total", py_sum(list({f(1e308), f(1e308)})), "inf"},
      {"mpf items sum in binary64", py_sum(list({mpf(0.5), i(1)})), "1.5"},
      // A bool start skips the exact phase; Python would answer the int 4.
      {"bool start", py_sum(list({i(1), i(2)}), b(true)), "4.0"},
      {"lists", py_sum(list({list({i(1)}), list({i(2)})}), list({})), "[1, 2]"},
      {"Fractions add exactly", py_sum(list({frac(1, 2), frac(1, 2)})), "Fraction(1, 1)"},
      {"int start then Fraction", py_sum(list({i(1), frac(1, 2)})), "Fraction(3, 2)"},
      {"a str item", py_sum(list({s("a")})), "Type: unsupported operand for +"},
      {"big int beyond binary64 in the float phase", py_sum(list({f(1.0), big(mpz_class(1) << 1024)})), "Overflow"},
      {"not iterable", py_sum(i(3)), "Type: object is not iterable"},
      {"start only", py_sum(tuple({}), f(2.5)), "2.5"},
  });
}

TEST(BuiltinSum, OnlyAdditionsCountWork) {
  PyContext& ctx = py_context();
  // work_count is shared with every earlier test, so only the difference across one call is
  // checked.
  uint64_t before = ctx.work_count;
  ASSERT_TRUE(py_sum(list({i(1), i(2), i(3)})).has_value());
  // Three int items cost three counted additions, one per item added to the start value.
  EXPECT_EQ(ctx.work_count - before, 3u);
  before = ctx.work_count;
  ASSERT_TRUE(py_sum(list({f(1), f(2), f(3)})).has_value());
  // The float phase adds no work steps.
  EXPECT_EQ(ctx.work_count - before, 0u);

  // A work limit stops the exact phase like any other addition.
  const uint64_t saved = ctx.work_limit;
  // This leaves room for at most one more step, fewer than the three additions needed.
  ctx.work_limit = ctx.work_count + 1;
  PyResult r = py_sum(list({i(1), i(2), i(3)}));
  // The limit and the hit flag are put back before the expectation, so later tests see the shared
  // context as it was.
  ctx.work_limit = saved;
  ctx.work_limit_hit = false;
  EXPECT_EQ(show(r), "Unsupported: work limit");
}

TEST(BuiltinSequences, ZipEnumerateReversed) {
  // The three-item list meets the two-character str, so zip stops after two pairs.
  const PyValue args[] = {list({i(1), i(2), i(3)}), s("ab")};
  // The tuple has one item, which bounds the zip to one triple, and the dict contributes its key
  // 'k'.
  const PyValue three[] = {tuple({i(1)}), set({i(2), i(3)}), dict({DictEntry{s("k"), i(0)}})};
  // The empty list would end zip at zero items, yet the int still raises an error, so every
  // argument is checked for iterability first.
  const PyValue bad[] = {list({}), i(1)};
  check({
      {"zip stops at the shortest", py_zip(args), "[(1, 'a'), (2, 'b')]"},
      {"zip of nothing", py_zip({}), "[]"},
      {"zip of three kinds", py_zip(three), "[(1, 2, 'k')]"},
      {"zip of a non-iterable", py_zip(bad), "Type: object is not iterable"},
      {"enumerate a str", py_enumerate(s("ab")), "[(0, 'a'), (1, 'b')]"},
      {"enumerate a dict gives keys", py_enumerate(dict({DictEntry{i(5), i(6)}})), "[(0, 5)]"},
      {"enumerate an int", py_enumerate(i(1)), "Type: object is not iterable"},
      {"reversed str", py_reversed(s("h\xc3\xa9j")), "['j', '\xc3\xa9', 'h']"},
      {"reversed tuple gives a list", py_reversed(tuple({i(1), i(2)})), "[2, 1]"},
      {"reversed None", py_reversed(PyValue()), "Type: object is not iterable"},
  });
}

TEST(BuiltinMap, CallsOncePerItemAndStopsAtTheFirstFailure) {
  int calls = 0;
  // halve counts its calls through a captured reference and rejects strs with a Value error, which
  // makes the point where map stops visible.
  PyValue halve = PyValue::new_function([&calls](std::span<const PyValue> args) -> PyResult {
    ++calls;
    if (args.size() != 1) return type_error("one argument expected");
    if (args[0].is(Tag::Str)) return value_error("no strs");
    return py_truediv(args[0], PyValue::from_int(2));
  });
  check({{"mapped", py_map(halve, list({i(1), i(4)})), "[0.5, 2.0]"}});
  // Two items give exactly two calls.
  EXPECT_EQ(calls, 2);
  calls = 0;
  check({{"failure", py_map(halve, list({i(1), s("x"), i(3)})), "Value: no strs"}});
  // Still two calls: 1 succeeds, "x" fails, and 3 is never passed to the function.
  EXPECT_EQ(calls, 2);
  // Whether fn is callable is checked only when there is an item, so mapping the int 1 over an
  // empty list returns [] without error.
  check({
      {"not a function, no items", py_map(i(1), list({})), "[]"},
      {"not a function", py_map(i(1), list({i(1)})), "Type: object is not callable"},
      {"not iterable", py_map(halve, i(1)), "Type: object is not iterable"},
  });

  // Stepping by hand: the error slot holds the failure once the steps end.
  MapState state;
  // py_map_next gives one mapped value per call and nullopt when the items run out or a call
  // fails.
  state.items = {i(2), s("y")};
  state.fn = halve;
  std::optional<PyValue> first = py_map_next(state);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(value_repr(*first), "1.0");
  // The failure on "y" returns nullopt just as exhaustion does, so a caller must look at
  // state.error to tell the two apart.
  EXPECT_FALSE(py_map_next(state).has_value());
  ASSERT_TRUE(state.error.has_value());
  EXPECT_EQ(state.error->message, "no strs");
}

TEST(BuiltinRealImag, ByKind) {
  // The result keeps its input's kind: imag of an int is the int 0 and imag of a float is the
  // float 0.0.
  check({
      {"real of bool", value_real(b(true)), "1"},
      {"real of big int", value_real(big(P63)), "9223372036854775808"},
      {"real of float", value_real(f(-2.5)), "-2.5"},
      {"real of complex", value_real(c(1.5, -2)), "1.5"},
      {"real of Fraction", value_real(frac(1, 2)), "Type: object has no attribute 'real'"},
      {"imag of int", value_imag(i(7)), "0"},
      {"imag of float", value_imag(f(7)), "0.0"},
      {"imag of complex", value_imag(c(1.5, -2)), "-2.0"},
      {"imag of str", value_imag(s("1")), "Type: object has no attribute 'imag'"},
  });
}

TEST(BuiltinIs, Identity) {
  PyValue l = list({});
  PyValue text = s("ab");
  struct IsCase {
    const char* what;
    PyValue a, b;
    bool expected;
  };
  // Ints from -5 to 256 are identical to equal ints, and ints outside that range are not. Floats
  // are never identical; lists and strs are identical only to the same handle.
  const std::vector<IsCase> cases = {
      {"None", PyValue(), PyValue(), true},      {"equal bools", b(false), b(false), true},
      {"256 is 256", i(256), i(256), true},      {"-5 is -5", i(-5), i(-5), true},
      {"1000 is 1000", i(1000), i(1000), false}, {"-6 is -6", i(-6), i(-6), false},
      {"1 is True", i(1), b(true), false},       {"a float is never identical", f(1.5), f(1.5), false},
      {"a list is itself", l, l, true},          {"equal lists", list({}), list({}), false},
      {"a str is itself", text, text, true},     {"equal strs", s("ab"), s("ab"), false},
      {"big ints", big(P63), big(P63), false},
  };
  for (const IsCase& k : cases) EXPECT_EQ(py_is(k.a, k.b), k.expected) << k.what;
  PyValue shared_big = big(P63);
  // Even the same big-int handle is not `is` itself.
  EXPECT_FALSE(py_is(shared_big, shared_big));
}

TEST(BuiltinContains, ByContainer) {
  // A str container needs a str operand. Dict membership tests keys only and matches them by
  // numeric equality, so 1 finds the key 1.0. List membership uses equality, so [True] finds [1],
  // but NaN never matches.
  check({
      {"substring", py_contains(s("hello"), s("ell")), "True"},
      {"empty text always occurs", py_contains(s(""), s("")), "True"},
      {"missing substring", py_contains(s("hello"), s("L")), "False"},
      {"int in str", py_contains(s("1"), i(1)), "Type: a str is required"},
      {"dict key across kinds", py_contains(dict({DictEntry{f(1.0), s("v")}}), i(1)), "True"},
      {"dict values are not keys", py_contains(dict({DictEntry{i(1), s("v")}}), s("v")), "False"},
      {"list by equality", py_contains(list({f(2.0), list({i(1)})}), list({b(true)})), "True"},
      {"NaN equals nothing", py_contains(list({f(NaN)}), f(NaN)), "False"},
      {"tuple", py_contains(tuple({i(1)}), i(2)), "False"},
      {"int", py_contains(i(5), i(1)), "Type: object is not iterable"},
  });
}

}  // namespace
}  // namespace ov::py
