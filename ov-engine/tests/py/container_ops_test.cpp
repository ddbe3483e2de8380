// The container operators: set difference and union of lists and sets, dict merge, list +=,
// and the set() and dict-update builders under them.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/py/ops.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

// Declared ahead because items_text and describe call each other for nested containers.
std::string describe(const PyValue& v);

std::string items_text(const std::vector<PyValue>& items) {
  std::string out;
  // A separator goes only between items, so an empty vector gives "".
  for (const PyValue& item : items) out += (out.empty() ? "" : ", ") + describe(item);
  return out;
}

// Kind and payload, enough to tell 1 from 1.0 and True, and a list from a set.
std::string describe(const PyValue& v) {
  switch (v.tag()) {
    case Tag::Bool: return v.as_bool() ? "True" : "False";
    case Tag::Int: return std::to_string(v.as_int());
    // Floats print through std::to_chars in their shortest round-trip form plus an "f" suffix, so
    // 2.0 shows as "2f" and can't be mistaken for the int 2.
    case Tag::Float: {
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.as_float());
      return std::string(buf, end) + "f";
    }
    case Tag::Str: return "'" + std::string(v.str()) + "'";
    case Tag::List: return "[" + items_text(v.list().items) + "]";
    case Tag::Tuple: return "(" + items_text(v.tuple().items) + ")";
    // Set members are read through list(), as the shown code does, and get a "set{" prefix so a
    // set is not mistaken for a list.
    case Tag::Set: return "set{" + items_text(v.list().items) + "}";
    case Tag::Dict: {
      std::string out;
      for (const DictEntry& e : v.dict().entries)
        out += (out.empty() ? "" : ", ") + describe(e.key) + ": " + describe(e.value);
      return "{" + out + "}";
    }
    // Any other kind prints only its type name, with no payload.
    default: return std::string(tag_type_name(v.tag()));
  }
}

std::string describe(const PyResult& r) {
  // The error kind is printed as its integer value, which is why Type errors start with "error 3:
  // " and the size refusal with "error 6: ".
  if (!r) return "error " + std::to_string(static_cast<int>(r.error().kind)) + ": " + r.error().message;
  return describe(*r);
}
// Result<void> has no value to show: "ok", or the message without its kind.
std::string describe(const Result<void>& r) { return r ? "ok" : "error: " + r.error().message; }

const std::string TYPE = "error 3: ";  // PyErrKind::Type

TEST(ContainerOps, ListsAndSetsCombineIntoSetsByEquality) {
  struct Case {
    const char* what;
    PyResult result;
    std::string expected;
  };
  // Every operation runs while the vector is being built, before any expectation is checked.
  const std::vector<Case> cases = {
      {"[1, 2] - [2, 3]", py_sub(L({I(1), I(2)}), L({I(2), I(3)})), "set{1}"},
      {"{1, 2} | [2, 3]", py_or(Set({I(1), I(2)}), L({I(2), I(3)})), "set{1, 2, 3}"},
      {"two lists give a set", py_or(L({I(3), I(1), I(3)}), L({I(1)})), "set{3, 1}"},
      {"1, 1.0 and True are one member", py_or(L({I(1), F(2)}), L({PyValue::from_bool(true), I(2), F(1)})),
       "set{1, 2f}"},
      {"the first occurrence stays", py_or(L({F(1), I(1)}), Set({})), "set{1f}"},
      {"lists as members", py_sub(L({L({I(1)}), L({I(2)})}), Set({L({I(2)})})), "set{[1]}"},
      {"set - list keeps a's order", py_sub(Set({I(4), I(3), I(2)}), L({I(3)})), "set{4, 2}"},
      {"tuples are no operand", py_or(L({I(1)}), T({I(2)})), TYPE + "unsupported operand for |"},
      {"nor are strs", py_sub(S("ab"), Set({})), TYPE + "unsupported operand for -"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.result), c.expected) << c.what;
}

TEST(ContainerOps, DictMergeKeepsTheOrderOfTheFirstAndTheValuesOfTheSecond) {
  PyValue a = D({{S("a"), I(1)}});
  PyValue b = D({{S("a"), I(2)}, {S("b"), I(3)}});
  // Keys keep their first-seen order, with a's keys first; b's values win.
  EXPECT_EQ(describe(py_or(a, b)), "{'a': 2, 'b': 3}");
  EXPECT_EQ(describe(a), "{'a': 1}");  // operands unchanged
  // An equal key keeps the first key object: 1 stays 1, not 1.0.
  EXPECT_EQ(describe(py_or(D({{I(1), S("x")}, {I(2), S("y")}}), D({{F(1), S("z")}}))), "{1: 'z', 2: 'y'}");
  EXPECT_EQ(describe(py_sub(a, a)), TYPE + "unsupported operand for -");
  EXPECT_EQ(describe(py_or(a, L({}))), TYPE + "unsupported operand for |");
  // is_mine is false where the container handler does not claim the operation: dict - dict, and a
  // pair of ints under |.
  EXPECT_FALSE(container_binop(a, a, BinOp::Sub).is_mine());
  EXPECT_FALSE(container_binop(I(1), I(2), BinOp::Or).is_mine());
}

TEST(ContainerOps, ListPlusEqualsExtendsInPlaceForEveryReference) {
  PyValue l = L({I(1), I(2)});
  PyValue alias = value_clone(l);
  // A list += extends l itself and returns a value sharing l's payload, so alias sees the growth.
  PyResult r = py_iadd(l, T({I(3), I(4)}));
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->same_payload(l));
  EXPECT_EQ(describe(alias), "[1, 2, 3, 4]");
  // l += l collects l first, so it doubles once.
  ASSERT_TRUE(py_iadd(l, l).has_value());
  EXPECT_EQ(describe(alias), "[1, 2, 3, 4, 1, 2, 3, 4]");
  // Anything else is plain +: a new tuple, and a str is not appended item by item.
  PyValue t = T({I(1)});
  // A tuple += builds a new tuple, and t keeps its old contents; describe prints a one-item tuple
  // without a trailing comma.
  EXPECT_EQ(describe(py_iadd(t, T({I(3)}))), "(1, 3)");
  EXPECT_EQ(describe(t), "(1)");
  // A str is not accepted as the right side of a list +=, even though it is iterable.
  EXPECT_EQ(describe(py_iadd(l, S("ab"))), TYPE + "unsupported operand for +");
  // Non-containers fall through to plain addition.
  EXPECT_EQ(describe(py_iadd(I(1), I(2))), "3");
}

TEST(ContainerOps, SetOfAnIterableDropsLaterDuplicates) {
  struct Case {
    const char* what;
    PyValue iterable;
    std::string expected;
  };
  // Members keep the order of first occurrence. Unhashable members are deduplicated by equality. A
  // dict contributes its keys. An int operand is refused.
  const std::vector<Case> cases = {
      {"a str gives its characters", S("abca"), "set{'a', 'b', 'c'}"},
      {"1, 1.0 and True", L({I(1), F(1), PyValue::from_bool(true), I(2)}), "set{1, 2}"},
      {"unhashable members", T({L({I(1)}), L({I(1)}), L({})}), "set{[1], []}"},
      {"a dict gives its keys", D({{S("k"), I(1)}, {S("j"), I(1)}}), "set{'k', 'j'}"},
      {"an empty list", L({}), "set{}"},
      {"an int is not iterable", I(5), TYPE + "object is not iterable"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(py_set(c.iterable)), c.expected) << c.what;
}

TEST(ContainerOps, SetOperationsRefuseOperandsTooLargeToScan) {
  std::vector<PyValue> many(SET_MAX_ITEMS + 1, I(0));
  PyValue big_list = L(many);
  // Error kind 6 with the shared MSG_SET_TOO_LARGE text, the same text for py_set, py_or and
  // py_sub.
  const std::string refused = "error 6: " + std::string(MSG_SET_TOO_LARGE);
  EXPECT_EQ(describe(py_set(big_list)), refused);
  EXPECT_EQ(describe(py_or(big_list, L({}))), refused);
  EXPECT_EQ(describe(py_sub(L({}), big_list)), refused);
  // Exactly SET_MAX_ITEMS items is accepted, so the limit is inclusive, and the zeros collapse to
  // one member.
  many.pop_back();
  EXPECT_EQ(describe(py_set(L(many))), "set{0}");
}

TEST(ContainerOps, DictUpdateFromADictOrFromPairs) {
  PyValue d = D({{S("a"), I(1)}});
  EXPECT_EQ(describe(dict_update(d, d)), "ok");  // from itself: copied out first
  EXPECT_EQ(describe(d), "{'a': 1}");
  // A list of pairs writes in order: the later ('a', 3) overwrites the existing 'a' in place, and
  // 'b' is appended.
  EXPECT_EQ(describe(dict_update(d, L({T({S("b"), I(2)}), T({S("a"), I(3)})}))), "ok");
  EXPECT_EQ(describe(d), "{'a': 3, 'b': 2}");
  EXPECT_EQ(describe(dict_update(d, T({S("cd")}))), "ok");  // a two-character str is a pair
  EXPECT_EQ(describe(d), "{'a': 3, 'b': 2, 'c': 'd'}");

  PyValue e = D({});
  // The first pair is written; the second has three items and stops the update with a length
  // error.
  EXPECT_EQ(describe(dict_update(e, L({T({S("x"), I(1)}), T({S("a"), I(1), I(2)})}))),
            "error: dictionary update sequence element has length 3; 2 is required");
  EXPECT_EQ(describe(e), "{'x': 1}");  // written before the failure, kept
  // Each element of a sequence must itself be iterable as a pair. An int or a str as the whole
  // operand is refused as not a mapping.
  EXPECT_EQ(describe(dict_update(e, L({I(5)}))), "error: object is not iterable");
  EXPECT_EQ(describe(dict_update(e, I(5))), "error: 'object' is not a mapping");
  EXPECT_EQ(describe(dict_update(e, S("ab"))), "error: 'object' is not a mapping");
}

}  // namespace
}  // namespace ov::py
