// The border with the engine: values from coerced inputs, JSON from result values, taking a
// keyword out of a dict, and the Fraction() built-in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ov/engine/border.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

using engine::InputArg;

// Writes a runtime value's JSON form as compact text, the form that every expected string below
// uses.
std::string json_text(const PyValue& v) { return json::write(value_to_json(v)); }

PyValue big(const char* decimal) { return value_from_big_int(mpz_class(decimal)); }
// Builds 2^e exactly as a GMP integer, so powers past 64 bits can be tested without writing out
// their digits.
PyValue pow2(unsigned e) {
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), 2, e);
  return value_from_big_int(z);
}
PyValue str(const char* s) { return PyValue::new_str(s); }
PyValue frac(long n, long d) { return PyValue::new_fraction(mpq_class(n, d)); }
// Wraps a symbolic expression as a runtime value, the form that value_to_json receives.
PyValue sym_value(sym::SymExpr e) { return sym::expr_into_value(std::move(e)); }

TEST(BorderInput, EachInputKindBecomesItsRuntimeValue) {
  struct Case {
    InputArg arg;
    const char* repr;
  };
  const Case cases[] = {
      {{InputArg::Number{1.75}}, "1.75"},
      {{InputArg::Integer{-3}}, "-3"},
      {{InputArg::Text{"70 kg"}}, "'70 kg'"},
      {{InputArg::Boolean{true}}, "True"},
      {{InputArg::Vector{{1.0, 2.5}}}, "[1.0, 2.5]"},
      {{InputArg::Vector{}}, "[]"},
      {{InputArg::Matrix{{{1.0, 2.0}, {3.0}}}}, "[[1.0, 2.0], [3.0]]"},
      {{InputArg::Edges{{{"a", "b", 2.5}, {"b", "c", std::nullopt}}}}, "[('a', 'b', 2.5), ('b', 'c')]"},
  };
  // Expected texts follow Python repr: strings in single quotes, True, floats with ".0"; an edge
  // without a weight becomes a two-item tuple.
  for (const Case& c : cases) EXPECT_EQ(value_repr(value_from_input(c.arg)), c.repr);
}

TEST(BorderInput, ValuesOwnTheirCopies) {
  InputArg arg{InputArg::Matrix{{{1.0}}}};
  PyValue v = value_from_input(arg);
  // Changing the input after conversion leaves the value untouched, so the value holds its own
  // copy of the matrix.
  std::get<InputArg::Matrix>(arg.value).rows[0][0] = 9.0;
  EXPECT_EQ(value_repr(v), "[[1.0]]");
  // Each row is a list of its own.
  PyValue two = value_from_input(InputArg{InputArg::Matrix{{{1.0}, {2.0}}}});
  // Rows are compared by payload identity, not content: equal or not, two rows never share one
  // list.
  EXPECT_FALSE(two.list().items[0].same_payload(two.list().items[1]));
}

TEST(BorderJson, ScalarsAndNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    PyValue v;
    const char* json;
  };
  // Negative zero is written as 0.0, and any NaN or infinity as null, also inside a complex
  // value's parts. A Fraction becomes its nearest double, as 1/3 shows, and a function has no JSON
  // form, so it is null.
  const Case cases[] = {
      {PyValue::none(), "null"},
      {PyValue::from_bool(false), "false"},
      {PyValue::from_int(-5), "-5"},
      {PyValue::from_int(INT64_MIN), "-9223372036854775808"},
      {PyValue::from_float(70.0), "70.0"},
      {PyValue::from_float(-0.0), "0.0"},
      {PyValue::from_float(1e-7), "1e-7"},
      {PyValue::from_float(std::nan("")), "null"},
      {PyValue::from_float(-inf), "null"},
      {PyValue::from_complex(1.0, inf), R"({"re":1.0,"im":null})"},
      {PyValue::from_complex(-0.0, -2.5), R"({"re":0.0,"im":-2.5})"},
      {frac(1, 3), "0.3333333333333333"},
      {frac(-7, 2), "-3.5"},
      {str("a\"b\n\xC3\xA9"), "\"a\\\"b\\n\xC3\xA9\""},
      {PyValue::new_function([](std::span<const PyValue>) -> PyResult { return PyValue::none(); }), "null"},
      {pympf::value_from_mpf(pympf::mpf_from_text("1.5", 53)), "1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text(c.v), c.json) << value_repr(c.v);
}

TEST(BorderJson, BigIntsAreIntegersWithin64BitsThenBinary64ThenNull) {
  // 2^63 is past int64 yet within 64 unsigned bits, so it stays an exact integer, as 2^64 - 1 does
  // on the next line.
  EXPECT_EQ(json_text(pow2(63)), "9223372036854775808");
  EXPECT_EQ(json_text(big("18446744073709551615")), "18446744073709551615");
  // 2^64 is the first power of two outside both ranges, and it falls back to a binary64 number.
  EXPECT_EQ(json_text(pow2(64)), "1.8446744073709552e19");
  json::Value v = value_to_json(pow2(70));
  EXPECT_EQ(v.as_f64(), std::ldexp(1.0, 70));
  // On the negative side the integer range ends at INT64_MIN, so the value one below it is already
  // written as a float.
  EXPECT_EQ(json_text(big("-9223372036854775809")), "-9.223372036854776e18");
  mpz_class ten_400;
  mpz_ui_pow_ui(ten_400.get_mpz_t(), 10, 400);
  EXPECT_EQ(json_text(value_from_big_int(ten_400)), "null");  // beyond binary64
  mpz_class digits_5000;
  mpz_ui_pow_ui(digits_5000.get_mpz_t(), 10, 4999);
  EXPECT_EQ(json_text(value_from_big_int(digits_5000)), "null");  // beyond the digit limit
  // A Fraction beyond the binary64 range has no number either.
  EXPECT_EQ(json_text(PyValue::new_fraction(mpq_class(ten_400))), "null");
}

TEST(BorderJson, SymbolicValuesAreNumbersWhenTheyEvaluate) {
  using sym::SymExpr;
  const SymExpr x = SymExpr::symbol("x");
  const SymExpr sqrt2 = SymExpr::pow_direct(SymExpr::number(2), SymExpr::number(mpq_class(1, 2)));
  // A lone symbol does not evaluate and is written as its text in a JSON string, while sqrt(2), pi
  // and exact rationals evaluate to numbers.
  EXPECT_EQ(json_text(sym_value(x)), "\"x\"");
  EXPECT_EQ(value_to_json(sym_value(sqrt2)).as_f64(), std::sqrt(2.0));
  EXPECT_EQ(json_text(sym_value(SymExpr::pi())), "3.141592653589793");
  EXPECT_EQ(json_text(sym_value(SymExpr::number(mpq_class(3, 4)))), "0.75");
  // With a free symbol the sum stays symbolic and is written in its printed form.
  EXPECT_EQ(json_text(sym_value(SymExpr::add_direct({SymExpr::number(-1), x}))), "\"x - 1\"");
  EXPECT_EQ(json_text(sym_value(SymExpr::nan())), "\"nan\"");  // does not evaluate: its text
  // Coefficients run from the constant term up: {1, 0, 1} over x is 1 + 0·x + 1·x², printed as
  // "x**2 + 1".
  sym::Poly p{{mpq_class(1), mpq_class(0), mpq_class(1)}, std::make_shared<const std::string>("x"), {}};
  EXPECT_EQ(json_text(sym::poly_into_value(std::move(p))), "\"x**2 + 1\"");
}

TEST(BorderJson, ContainersConvertTheirItemsInOrder) {
  // Tuples, lists and sets all become JSON arrays, their items converted one by one.
  EXPECT_EQ(json_text(PyValue::new_tuple({PyValue::from_int(1), str("s"), PyValue::none()})), R"([1,"s",null])");
  EXPECT_EQ(json_text(PyValue::new_list({PyValue::new_set({PyValue::from_float(0.5)}), PyValue::new_list({})})),
            "[[0.5],[]]");
  // Dict keys are str() texts, in insertion order.
  EXPECT_EQ(
      json_text(PyValue::new_dict(
          {{PyValue::from_int(2), str("a")}, {str("x"), PyValue::from_bool(true)}, {frac(1, 2), PyValue::none()}})),
      R"({"2":"a","x":true,"1/2":null})");
  // A later key with the same text replaces the value where the first one stood.
  EXPECT_EQ(json_text(PyValue::new_dict(
                {{PyValue::from_int(1), str("first")}, {str("z"), PyValue::from_int(0)}, {str("1"), str("second")}})),
            R"({"1":"second","z":0})");
}

// Int keys 0..39 come first, then str keys "0", "10", "20" and "30". These four share texts with
// int keys, so the object keeps 40 members, slot 10 holds "s" where "10" first stood, and slot 11
// keeps its int value.
TEST(BorderJson, LongDictsMergeEqualKeyTextsToo) {
  std::vector<DictEntry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back({PyValue::from_int(i), PyValue::from_int(i)});
  for (int i = 0; i < 40; i += 10) entries.push_back({str(std::to_string(i).c_str()), str("s")});
  json::Value obj = value_to_json(PyValue::new_dict(std::move(entries)));
  ASSERT_EQ(obj.as_object().size(), 40u);
  EXPECT_EQ(obj.as_object()[10].first, "10");
  EXPECT_EQ(obj.as_object()[10].second.as_string(), "s");
  EXPECT_EQ(obj.as_object()[11].second.number_text(), "11");
}

TEST(BorderJson, AListThatHoldsItselfEnds) {
  PyValue list = PyValue::new_list({});
  {
    // The borrow covers only the push and ends at the brace, before the list is read for JSON.
    WriteBorrow w(list.list().cell);
    list.list().items.push_back(list);
  }
  std::string nested = std::string(MAX_JSON_NESTING, '[') + "null" + std::string(MAX_JSON_NESTING, ']');
  // Writing stops after MAX_JSON_NESTING levels and puts null where the next level would start.
  EXPECT_EQ(json_text(list), nested);
  list.list().items.clear();  // break the cycle so the list is freed
}

TEST(BorderJson, AListThatHoldsItselfTwiceEndsWithinTheContainerBudget) {
  PyValue list = PyValue::new_list({});
  {
    WriteBorrow w(list.list().cell);
    list.list().items.push_back(list);
    list.list().items.push_back(list);
  }
  json::Value v = value_to_json(list);  // 2^64 paths: only the budget makes this end
  EXPECT_TRUE(v.is_array());
  // Breaks the cycle, as in the test above, so the list can be freed.
  list.list().items.clear();
}

TEST(BorderDict, RemovesTheFirstStrKeyWithThatText) {
  std::vector<DictEntry> entries = {
      {PyValue::from_int(1), str("int key")},
      {str("a"), str("first a")},
      {str("b"), str("b")},
  };
  // Returns the value of the first entry whose key is a str equal to the text, erases that entry
  // and keeps the rest in their order.
  std::optional<PyValue> got = dict_remove_str(entries, "a");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->str(), "first a");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key.as_int(), 1);
  EXPECT_EQ(entries[1].key.str(), "b");

  // The match is exact: an int key never matches its digits, and case matters. A miss returns
  // nothing and leaves the entries as they were.
  EXPECT_FALSE(dict_remove_str(entries, "1").has_value());  // the int 1 is not the text 1
  EXPECT_FALSE(dict_remove_str(entries, "B").has_value());
  EXPECT_EQ(entries.size(), 2u);
}

TEST(BorderFraction, BuildsExactRationals) {
  struct Case {
    std::vector<PyValue> args;
    const char* str;
  };
  // Two arguments are divided and reduced (6/4 gives 3/2), with the sign moved to the numerator. A
  // float converts exactly, so 0.1 becomes its binary value over 2^55 rather than 1/10. true
  // counts as 1, and a string may carry spaces and an exponent: -1.25e-3 is -1/800. No arguments
  // give 0.
  const Case cases[] = {
      {{PyValue::from_int(6), PyValue::from_int(4)}, "3/2"},
      {{PyValue::from_int(1), PyValue::from_int(-3)}, "-1/3"},
      {{frac(1, 2), frac(3, 4)}, "2/3"},
      {{PyValue::from_bool(true), pow2(70)}, "1/1180591620717411303424"},
      {{PyValue::from_float(0.1)}, "3602879701896397/36028797018963968"},
      {{PyValue::from_float(-2.0)}, "-2"},
      {{str("3/4")}, "3/4"},
      {{str(" -1.25e-3 ")}, "-1/800"},
      {{PyValue::from_int(7)}, "7"},
      {{frac(5, 10)}, "1/2"},
      {{PyValue::from_float(0.5), PyValue::none(), PyValue::none()}, "1/2"},  // not two: the first alone
      {{}, "0"},
  };
  for (const Case& c : cases) {
    PyResult r = fraction_new(c.args);
    ASSERT_TRUE(r.has_value()) << c.str;
    ASSERT_TRUE(r->is(Tag::Fraction));
    // Checks the str() text, which writes a whole value without a denominator ("7", "-2").
    EXPECT_EQ(value_str(*r), c.str);
  }
}

TEST(BorderFraction, RefusalsKeepTheirKindsAndTexts) {
  struct Case {
    std::vector<PyValue> args;
    PyErr err;
  };
  // A zero denominator, given directly or inside a string, raises ZeroDivision with an empty
  // message. With two arguments, a float numerator or a str denominator is a Type error, though a
  // float or a string alone is accepted.
  const Case cases[] = {
      {{PyValue::from_int(1), PyValue::from_int(0)}, {PyErrKind::ZeroDivision, ""}},
      {{PyValue::from_float(1.5), PyValue::from_int(2)}, {PyErrKind::Type, "unsupported operand for Fraction"}},
      {{PyValue::from_int(1), str("2")}, {PyErrKind::Type, "unsupported operand for Fraction"}},
      {{PyValue::none()}, {PyErrKind::Type, "argument should be a string or a Rational instance"}},
      {{PyValue::from_complex(1, 1)}, {PyErrKind::Type, "argument should be a string or a Rational instance"}},
      {{PyValue::from_float(std::nan(""))}, {PyErrKind::Value, "cannot convert NaN to integer ratio"}},
      {{PyValue::from_float(HUGE_VAL)}, {PyErrKind::Overflow, ""}},
      {{str("abc")}, {PyErrKind::Value, "Invalid literal for Fraction: 'abc'"}},
      {{str("1/0")}, {PyErrKind::ZeroDivision, ""}},
  };
  for (const Case& c : cases) {
    PyResult r = fraction_new(c.args);
    ASSERT_FALSE(r.has_value()) << c.err.message;
    // Compares the kind and the message together, so the exact wording is checked too.
    EXPECT_EQ(r.error(), c.err);
  }
}

}  // namespace
}  // namespace ov::py
