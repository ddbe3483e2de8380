// Subscripts of strs, lists, tuples, dicts and matches, seq[start:], and item assignment with
// its borrow discipline. Expected texts are Python's reprs unless a case says otherwise.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"
#include "ov/py/text.h"
#include "ov/pyre/regex.h"

namespace ov::py {
namespace {

// Short builders for the value kinds these tests index.
PyValue i(int64_t n) { return PyValue::from_int(n); }
PyValue b(bool v) { return PyValue::from_bool(v); }
PyValue f(double x) { return PyValue::from_float(x); }
PyValue s(std::string_view t) { return PyValue::new_str(t); }
PyValue list(std::vector<PyValue> items) { return PyValue::new_list(std::move(items)); }
PyValue tuple(std::vector<PyValue> items) { return PyValue::new_tuple(std::move(items)); }
PyValue set(std::vector<PyValue> items) { return PyValue::new_set(std::move(items)); }
PyValue dict(std::vector<DictEntry> entries) { return PyValue::new_dict(std::move(entries)); }

// 2**70, beyond int64, for indexes that must be refused as too wide.
const mpz_class P70 = mpz_class(1) << 70;

// Success shows as the repr, or "ok" for a write, and failure as error_text, giving texts such as
// "Index" or "Key: 'missing'".
std::string show(const PyResult& r) { return r ? value_repr(*r) : test_values::error_text(r.error()); }
std::string show(const Result<void>& r) { return r ? "ok" : test_values::error_text(r.error()); }

// Each result is computed while the case list is built, so every call in a check runs before any
// is compared.
struct Case {
  const char* what;
  PyResult result;
  std::string expected;
};

void check(const std::vector<Case>& cases) {
  for (const Case& k : cases) EXPECT_EQ(show(k.result), k.expected) << k.what;
}

// Negative indexes count from the end, so -3 is the first of three and -4 is out of range, and
// INT64_MIN is an Index error rather than wrapping around. True and False index as 1 and 0.
TEST(SubscriptGetitem, Sequences) {
  const PyValue l = list({i(10), i(20), i(30)});
  const PyValue text = s("h\xc3\xa9!");  // three characters, four bytes
  check({
      {"last item", py_getitem(l, i(-1)), "30"},
      {"first item from the end", py_getitem(l, i(-3)), "10"},
      {"one past the end", py_getitem(l, i(3)), "Index"},
      {"too far from the end", py_getitem(l, i(-4)), "Index"},
      {"True is 1", py_getitem(l, b(true)), "20"},
      {"a float index", py_getitem(l, f(1.0)), "Type: an integer is required"},
      {"a str index", py_getitem(l, s("0")), "Type: an integer is required"},
      {"a big int index", py_getitem(l, value_from_big_int(P70)), "Unsupported: an integer beyond 64 bits"},
      {"a negative big int index", py_getitem(l, value_from_big_int(-P70)), "Unsupported: an integer beyond 64 bits"},
      {"the smallest int", py_getitem(l, i(std::numeric_limits<int64_t>::min())), "Index"},
      {"tuple", py_getitem(tuple({i(1), s("x")}), i(-1)), "'x'"},
      {"empty tuple", py_getitem(tuple({}), i(0)), "Index"},
      {"str counts code points", py_getitem(text, i(1)), "'\xc3\xa9'"},
      {"str from the end", py_getitem(text, i(-1)), "'!'"},
      {"str past the end", py_getitem(text, i(3)), "Index"},
      {"str by False", py_getitem(text, b(false)), "'h'"},
      {"int", py_getitem(i(5), i(0)), "Type: object is not subscriptable"},
      {"set", py_getitem(set({i(1)}), i(0)), "Type: object is not subscriptable"},
      {"None", py_getitem(PyValue(), i(0)), "Type: object is not subscriptable"},
  });
}

// Lookup goes by equality: 1.0 and True equal the int key 1, but a list never equals a tuple. A
// missing key's error shows the key's repr.
TEST(SubscriptGetitem, DictsFindEqualKeysAndNameMissingOnes) {
  const PyValue d = dict({DictEntry{i(1), s("one")}, DictEntry{s("k"), i(2)}, DictEntry{tuple({i(1), i(2)}), i(3)}});
  check({
      {"float key finds the int key", py_getitem(d, f(1.0)), "'one'"},
      {"True finds the int key", py_getitem(d, b(true)), "'one'"},
      {"a list does not equal the tuple key", py_getitem(d, list({i(1), i(2)})), "Key: [1, 2]"},
      {"tuple key", py_getitem(d, tuple({i(1), i(2)})), "3"},
      {"missing str key in quotes", py_getitem(d, s("missing")), "Key: 'missing'"},
      {"missing float key", py_getitem(d, f(2.5)), "Key: 2.5"},
      {"missing None key", py_getitem(d, PyValue()), "Key: None"},
  });
}

// The returned item is the list's own inner payload, so a change to it shows in both.
TEST(SubscriptGetitem, ItemsAreSharedNotCopied) {
  PyValue inner = list({i(1)});
  PyValue outer = list({inner});
  PyResult got = py_getitem(outer, i(0));
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->same_payload(inner));
}

// Searching "xac" matches the first "a" and leaves the optional named group out. Unlike list
// indexes, True, 1.0, -1 and 3 are all Index errors here.
TEST(SubscriptGetitem, MatchGroups) {
  PyResult p = pyre::re_compile("(a)(?P<tail>b)?");
  ASSERT_TRUE(p.has_value());
  PyResult m = pyre::re_match(pyre::as_pattern(*p), "search", s("xac"), 0);
  ASSERT_TRUE(m.has_value());
  ASSERT_TRUE(m->is(Tag::Match));
  check({
      {"whole match", py_getitem(*m, i(0)), "'a'"},
      {"group by number", py_getitem(*m, i(1)), "'a'"},
      {"group that took no part", py_getitem(*m, s("tail")), "None"},
      {"beyond the groups", py_getitem(*m, i(3)), "Index"},
      {"negative number", py_getitem(*m, i(-1)), "Index"},
      {"unknown name", py_getitem(*m, s("head")), "Index"},
      {"a bool is no group number", py_getitem(*m, b(true)), "Index"},
      {"a float is no group number", py_getitem(*m, f(1.0)), "Index"},
  });
}

// The start clamps to the ends, INT64_MIN and INT64_MAX included; a set and a dict give lists of
// their items or keys in order.
TEST(SubscriptSliceFrom, KindsAndClamping) {
  const PyValue l = list({i(1), i(2), i(3)});
  check({
      {"negative start", py_slice_from(l, -2), "[2, 3]"},
      {"start beyond the end", py_slice_from(l, 10), "[]"},
      {"start before the beginning", py_slice_from(l, -10), "[1, 2, 3]"},
      {"smallest start", py_slice_from(l, std::numeric_limits<int64_t>::min()), "[1, 2, 3]"},
      {"largest start", py_slice_from(l, std::numeric_limits<int64_t>::max()), "[]"},
      {"no start", py_slice_from(l), "[1, 2, 3]"},
      {"str", py_slice_from(s("hello"), 1), "'ello'"},
      {"str in characters", py_slice_from(s("h\xc3\xa9llo"), -4), "'\xc3\xa9llo'"},
      {"str past the end", py_slice_from(s("h\xc3\xa9"), 5), "''"},
      {"tuple stays a tuple", py_slice_from(tuple({i(1), i(2)}), 1), "(2,)"},
      {"set gives a list", py_slice_from(set({i(1), i(2)}), 1), "[2]"},
      {"dict gives its keys", py_slice_from(dict({DictEntry{s("a"), i(1)}, DictEntry{s("b"), i(2)}}), 0), "['a', 'b']"},
      {"int", py_slice_from(i(3), 0), "Type: object is not iterable"},
  });
  // A full slice is a new list: changing it leaves the original as it was.
  PyResult copy = py_slice_from(l);
  ASSERT_TRUE(copy.has_value());
  EXPECT_FALSE(copy->same_payload(l));
  ASSERT_TRUE(set_item(*copy, i(0), i(99)).has_value());
  EXPECT_EQ(value_repr(l), "[1, 2, 3]");
}

// alias shares the list, so each write and each refused write is checked through the other name;
// refusals leave the list as it was.
TEST(SubscriptSetItem, Lists) {
  PyValue l = list({i(10), i(20), i(30)});
  PyValue alias = l;
  struct Step {
    const char* what;
    PyValue key;
    PyValue value;
    std::string result;
    std::string after;
  };
  const std::vector<Step> steps = {
      {"replace in place", i(1), s("x"), "ok", "[10, 'x', 30]"},
      {"from the end", i(-1), i(0), "ok", "[10, 'x', 0]"},
      {"by True", b(true), i(2), "ok", "[10, 2, 0]"},
      {"past the end", i(5), i(0), "Index", "[10, 2, 0]"},
      {"too far from the end", i(-4), i(0), "Index", "[10, 2, 0]"},
      {"float index", f(0.0), i(0), "Type: an integer is required", "[10, 2, 0]"},
      {"big int index", value_from_big_int(P70), i(0), "Unsupported: an integer beyond 64 bits", "[10, 2, 0]"},
  };
  for (const Step& st : steps) {
    EXPECT_EQ(show(set_item(l, st.key, st.value)), st.result) << st.what;
    EXPECT_EQ(value_repr(alias), st.after) << st.what;  // seen through every share
  }
}

TEST(SubscriptSetItem, DictsKeepKeysAndInsertionOrder) {
  PyValue d = dict({DictEntry{i(1), s("a")}});
  EXPECT_EQ(show(set_item(d, f(1.0), s("x"))), "ok");
  EXPECT_EQ(value_repr(d), "{1: 'x'}");  // the entry keeps its own key, the int 1
  EXPECT_EQ(show(set_item(d, s("z"), i(0))), "ok");
  EXPECT_EQ(show(set_item(d, s("b"), i(1))), "ok");
  // True equals the key 1, so it overwrites that entry's value and the entry keeps first place;
  // new keys go to the end.
  EXPECT_EQ(show(set_item(d, b(true), i(2))), "ok");
  EXPECT_EQ(value_repr(d), "{1: 2, 'z': 0, 'b': 1}");
  EXPECT_EQ(show(set_item(d, list({i(1)}), i(3))), "ok");  // no hashing: a list is a key too
  EXPECT_EQ(value_repr(d), "{1: 2, 'z': 0, 'b': 1, [1]: 3}");
}

TEST(SubscriptSetItem, RefusedKindsAndReleasedValues) {
  PyValue value = list({});
  // strong counts the shares of value's payload, read once before the refused writes.
  const uint64_t shares = value.box()->strong;
  const PyValue t = tuple({i(1)});
  EXPECT_EQ(show(set_item(t, i(0), value)), "Type: object does not support item assignment");
  EXPECT_EQ(show(set_item(s("ab"), i(0), value)), "Type: object does not support item assignment");
  EXPECT_EQ(show(set_item(set({}), i(0), value)), "Type: object does not support item assignment");
  // A list accepts assignment, but index 0 of an empty list is out of range.
  EXPECT_EQ(show(set_item(list({}), i(0), value)), "Index");
  EXPECT_EQ(value.box()->strong, shares);  // no failure keeps a share of the value
  EXPECT_EQ(value_repr(t), "(1,)");
}

TEST(SubscriptSetItem, WritesTakeTheWriteBorrow) {
  PyValue l = list({i(1)});
  {
    ReadBorrow reading(l.list().cell);  // as if an operation were reading the list
    // A write under a read borrow is an InternalFailure exception, not an error result.
    EXPECT_THROW((void)set_item(l, i(0), i(2)), InternalFailure);
  }
  EXPECT_EQ(show(set_item(l, i(0), i(2))), "ok");  // the borrow was given back
  EXPECT_EQ(value_repr(l), "[2]");

  // Keys are compared before the write borrow is taken: comparing the key {} with the new key
  // d reads d itself, which under the write borrow would be a borrow conflict.
  PyValue d = dict({DictEntry{dict({}), s("a")}});
  // d serves both as the dict and as the new key, which is not equal to the {} key, so it becomes
  // a second entry.
  EXPECT_EQ(show(set_item(d, d, i(1))), "ok");
  ASSERT_EQ(d.dict().entries.size(), 2u);
  EXPECT_TRUE(d.dict().entries[1].key.same_payload(d));
  d.dict().entries.clear();  // breaks the cycle so that the dict is freed
}

}  // namespace
}  // namespace ov::py
