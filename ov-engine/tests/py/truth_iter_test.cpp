// Truth of every kind of value, and iteration: collected items, code points, live lists.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <string>

#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/py/value.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

// The 64-bit precision holds any double exactly, so mpfr_set_d with round-to-nearest keeps -0.0,
// NaN and the infinities as given. The number is then moved into the value.
PyValue mpf_value(double x) {
  pympf::MpfNum n(64);
  mpfr_set_d(n.get(), x, MPFR_RNDN);
  return pympf::new_mpf_value(std::move(n));
}

// Maps each item to its str() text, in order, so that a failed vector comparison shows every item.
// It is used here only on items that are strs.
std::vector<std::string> texts(const std::vector<PyValue>& items) {
  std::vector<std::string> out;
  for (const PyValue& v : items) out.emplace_back(v.str());
  return out;
}

TEST(ValueTruth, EveryKind) {
  const double nan = std::nan("");
  // Each Poly has generator x. An empty coefficient list gives the zero polynomial, and {1} gives
  // the constant one.
  sym::Poly zero_poly{{}, std::make_shared<const std::string>("x"), {}};
  sym::Poly one_poly{{1}, std::make_shared<const std::string>("x"), {}};
  struct Case {
    const char* what;
    PyValue v;
    bool want;
  };
  // Zero numbers of every kind are false, including -0.0 and a complex with a negative-zero real
  // part. A NaN in a float, in either complex part or in an mpf is true. Empty str, list, tuple,
  // dict and set are false. Sym, Poly and mpf values are false only when they are zero, so the
  // tiny mpf 1e-300 is true.
  const Case cases[] = {
      {"None", PyValue::none(), false},
      {"False", PyValue::from_bool(false), false},
      {"0", PyValue::from_int(0), false},
      {"-1", PyValue::from_int(-1), true},
      {"2**64", value_from_big_int(mpz_class(1) << 64), true},
      {"0.0", PyValue::from_float(0.0), false},
      {"-0.0", PyValue::from_float(-0.0), false},
      {"nan", PyValue::from_float(nan), true},
      {"0j", PyValue::from_complex(0, 0), false},
      {"-0.0+0j", PyValue::from_complex(-0.0, 0), false},
      {"nan j", PyValue::from_complex(0, nan), true},
      {"nan+0j", PyValue::from_complex(nan, 0), true},
      {"Fraction(0)", PyValue::new_fraction(0), false},
      {"Fraction(1, 3)", PyValue::new_fraction(mpq_class(1, 3)), true},
      {"''", PyValue::new_str(""), false},
      {"' '", PyValue::new_str(" "), true},
      {"[]", PyValue::new_list({}), false},
      {"[None]", PyValue::new_list({PyValue::none()}), true},
      {"()", PyValue::new_tuple({}), false},
      {"{}", PyValue::new_dict({}), false},
      {"{0: 0}", PyValue::new_dict({DictEntry{PyValue::from_int(0), PyValue::from_int(0)}}), true},
      {"set()", PyValue::new_set({}), false},
      {"function", PyValue::new_function([](std::span<const PyValue>) -> PyResult { return PyValue(); }), true},
      {"Sym 0", sym::expr_into_value(sym::SymExpr::number(0)), false},
      {"Sym 1/2", sym::expr_into_value(sym::SymExpr::number(mpq_class(1, 2))), true},
      {"Sym x", sym::expr_into_value(sym::SymExpr::symbol("x")), true},
      {"Poly 0", sym::poly_into_value(zero_poly), false},
      {"Poly 1", sym::poly_into_value(one_poly), true},
      {"mpf 0", mpf_value(-0.0), false},
      {"mpf nan", mpf_value(nan), true},
      {"mpf -inf", mpf_value(-INFINITY), true},
      {"mpf 1e-300", mpf_value(1e-300), true},
  };
  // The streamed `what` names the row that failed.
  for (const Case& c : cases) EXPECT_EQ(value_is_true(c.v), c.want) << c.what;
}

TEST(ValueIter, CollectsItemsByKind) {
  // Five characters whose second is é (two bytes) and last a four-byte emoji.
  Result<std::vector<PyValue>> chars = value_iter(PyValue::new_str("h\xc3\xa9ll\xf0\x9f\x98\x80"));
  ASSERT_TRUE(chars.has_value());
  // value_iter on a str splits at code-point boundaries, so the two-byte é and the four-byte emoji
  // each stay one item.
  EXPECT_EQ(texts(*chars), (std::vector<std::string>{"h", "\xc3\xa9", "l", "l", "\xf0\x9f\x98\x80"}));

  PyValue dict = PyValue::new_dict(
      {DictEntry{PyValue::new_str("b"), PyValue::from_int(1)}, DictEntry{PyValue::new_str("a"), PyValue::from_int(2)}});
  Result<std::vector<PyValue>> keys = value_iter(dict);
  ASSERT_TRUE(keys.has_value());
  // A dict iterates its keys in insertion order, not sorted order: b comes before a.
  EXPECT_EQ(texts(*keys), (std::vector<std::string>{"b", "a"}));

  PyValue item = PyValue::new_str("shared");
  Result<std::vector<PyValue>> items = value_iter(PyValue::new_tuple({item}));
  ASSERT_TRUE(items.has_value());
  EXPECT_TRUE((*items)[0].same_payload(item));  // a share, not a copy

  // Ints, None and Sym numbers all fail with the same TypeError text.
  for (const PyValue& v : {PyValue::from_int(5), PyValue::none(), sym::expr_into_value(sym::SymExpr::number(1))})
    EXPECT_EQ(value_iter(v), type_error("object is not iterable"));
}

TEST(ValueIter, MalformedUtf8SplitsIntoPiecesThatRejoin) {
  const std::string text = "a\x80\xc3";  // a stray continuation byte, then a truncated sequence
  std::string joined;
  size_t pos = 0, count = 0;
  // str_next_char returns the character at pos and the offset just past it. Here each bad byte
  // comes out as a one-byte piece, so the three bytes give three pieces.
  while (std::optional<NextChar> c = str_next_char(text, pos)) {
    joined += c->ch.str();
    // Advancing to c->next rather than by one byte is what steps over a multi-byte character
    // whole.
    pos = c->next;
    ++count;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(count, 3u);
  // At pos equal to the length it returns nullopt, which is also what ends the loop above.
  EXPECT_EQ(str_next_char(text, text.size()), std::nullopt);
}

TEST(PyIter, ALiveListSeesItemsAppendedDuringTheLoop) {
  PyValue list = PyValue::new_list({PyValue::from_int(1), PyValue::from_int(2)});
  Result<PyIter> it = py_iter(list);
  ASSERT_TRUE(it.has_value());
  std::vector<int64_t> seen;
  // py_next re-reads the list at each step, so appended items are seen. 1 appends 3, 2 appends 4
  // and 3 appends 5, while 4 and 5 append nothing; the sequence seen is 1 to 5.
  while (std::optional<PyValue> x = py_next(*it)) {
    seen.push_back(x->as_int());
    if (x->as_int() < 4) {
      // The push is guarded by a WriteBorrow on the list's cell. Taking one while a read borrow is
      // live throws InternalFailure.
      WriteBorrow w(list.list().cell);  // the step's read borrow has ended
      list.list().items.push_back(PyValue::from_int(x->as_int() + 2));
    }
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3, 4, 5}));
  // Once exhausted, the iterator keeps returning nullopt.
  EXPECT_EQ(py_next(*it), std::nullopt);
}

TEST(PyIter, ACollectedIterationIgnoresLaterChanges) {
  PyValue list = PyValue::new_list({PyValue::from_int(1)});
  // The tuple is built from the list's items at this moment. The push below changes only the list,
  // so the tuple's iteration yields just 1.
  PyValue tuple = PyValue::new_tuple(list.list().items);
  Result<PyIter> it = py_iter(tuple);
  ASSERT_TRUE(it.has_value());
  list.list().items.push_back(PyValue::from_int(2));
  std::optional<PyValue> first = py_next(*it);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->as_int(), 1);
  EXPECT_EQ(py_next(*it), std::nullopt);
  // A float is not iterable, so py_iter itself fails instead of returning an iterator.
  EXPECT_FALSE(py_iter(PyValue::from_float(1.0)).has_value());
}

}  // namespace
}  // namespace ov::py
