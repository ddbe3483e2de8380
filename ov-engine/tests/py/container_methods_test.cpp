// The list, tuple, dict and set methods through call_method: results, the receiver after the
// call (changed in place, or untouched by a failure), refusals, and containers that hold
// themselves, which must not trip the borrow checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

// Renders a call's outcome as one string: the repr of the value on success, otherwise "!" followed
// by fmt_err_kind of the error. An expected string such as "!Index" or "!Type('...')" therefore
// checks the error kind and its text in a single comparison.
std::string outcome(const PyResult& r) { return r ? value_repr(*r) : "!" + fmt_err_kind(r.error()); }

// One call: the receiver (fresh for each case), the result, and the receiver afterwards.
struct Case {
  // Each Case literal builds its own receiver. call_method is handed it through a const reference
  // and still changes it in place, and the after column then reads that change.
  PyValue receiver;
  // Name passed to call_method as written. Unknown names are not rejected up front; see the set
  // refusal cases.
  const char* method;
  // Passed straight to call_method as its argument list. An empty vector means a call with no
  // arguments.
  std::vector<PyValue> args;
  // Expected outcome() text for the call's result.
  std::string want;
  // Expected repr of the receiver after the call. For every refusal it equals the receiver's repr
  // before the call, so a failed call must not leave partial writes behind.
  std::string after;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Taken before the call because the call may mutate the receiver, and the failure message
    // should show the receiver as it was.
    const std::string before = value_repr(c.receiver);
    const std::string got = outcome(call_method(c.receiver, c.method, c.args));
    // Failure label such as "[1, 2].append with (3,)". The arguments are wrapped in a tuple
    // through T only to print them.
    const std::string what = before + "." + c.method + " with " + value_repr(T(c.args));
    EXPECT_EQ(got, c.want) << what;
    EXPECT_EQ(value_repr(c.receiver), c.after) << what;
  }
}

// Only the first argument of append is used; a second one is ignored. insert clamps its index: -10
// goes to the front, 10 to the end, -1 goes before the last item, True counts as 1, and INT64_MIN
// on an empty list lands at position 0 without overflowing. extend of a dict takes its keys in
// insertion order.
TEST(ListMethods, GrowAndInsert) {
  run_cases({
      {L({I(1), I(2)}), "append", {I(3)}, "None", "[1, 2, 3]"},
      {L({I(1), I(2)}), "append", {I(3), I(4)}, "None", "[1, 2, 3]"},
      {L({I(1), I(2)}), "extend", {S("ab")}, "None", "[1, 2, 'a', 'b']"},
      {L({}), "extend", {D({{S("k"), I(1)}, {S("j"), I(2)}})}, "None", "['k', 'j']"},
      {L({I(1), I(2), I(3)}), "insert", {I(-10), S("x")}, "None", "['x', 1, 2, 3]"},
      {L({I(1), I(2), I(3)}), "insert", {I(10), S("x")}, "None", "[1, 2, 3, 'x']"},
      {L({I(1), I(2), I(3)}), "insert", {I(-1), S("x")}, "None", "[1, 2, 'x', 3]"},
      {L({I(1), I(2), I(3)}), "insert", {B(true), S("x")}, "None", "[1, 'x', 2, 3]"},
      {L({}), "insert", {I(INT64_MIN), S("x")}, "None", "['x']"},
      // list's set-like methods: membership by value_eq, so 2.0 is already there.
      {L({I(1), I(2)}), "add", {F(2.0)}, "None", "[1, 2]"},
      {L({I(1), I(2)}), "add", {I(3)}, "None", "[1, 2, 3]"},
      {L({I(1), I(2)}), "update", {L({I(3), I(3), I(1)})}, "None", "[1, 2, 3]"},
      {L({I(1)}), "update", {S("aba")}, "None", "[1, 'a', 'b']"},
  });
}

// pop with no argument takes the last item. remove drops only the first equal item (1.0 matches
// the leading 1). count finds 1, 1.0 and True, three in all. copy gives an equal list.
TEST(ListMethods, TakeOutAndLookUp) {
  run_cases({
      {L({I(1), I(2), I(1)}), "remove", {F(1.0)}, "None", "[2, 1]"},
      {L({I(1), I(2), I(3)}), "pop", {}, "3", "[1, 2]"},
      {L({I(1), I(2), I(3)}), "pop", {I(-1)}, "3", "[1, 2]"},
      {L({I(1), I(2), I(3)}), "pop", {I(0)}, "1", "[2, 3]"},
      {L({I(1), I(2), I(3)}), "index", {F(2.0)}, "1", "[1, 2, 3]"},
      {L({I(1), I(2), I(3)}), "index", {I(3), I(5)}, "2", "[1, 2, 3]"},  // start and stop are not read
      {L({I(1), F(1.0), B(true), I(2)}), "count", {I(1)}, "3", "[1, 1.0, True, 2]"},
      {L({I(1), I(2)}), "clear", {}, "None", "[]"},
      {L({I(1), L({I(2)})}), "copy", {}, "[1, [2]]", "[1, [2]]"},
  });
}

// An out-of-range pop is refused on both sides: index 3 and index -4 on three items. A bad index
// type is reported only when the list is non-empty. sort and keys are not list methods here and
// come back as Unsupported.
TEST(ListMethods, RefusalsLeaveTheListAsItWas) {
  run_cases({
      {L({I(1)}), "append", {}, "!Type('append() missing an argument')", "[1]"},
      {L({I(1)}), "extend", {I(5)}, "!Type('object is not iterable')", "[1]"},
      {L({I(1)}), "insert", {I(0)}, "!Type('insert() missing an argument')", "[1]"},
      {L({I(1)}), "insert", {S("a"), I(5)}, "!Type('an integer is required')", "[1]"},
      {L({I(1)}), "remove", {S("a")}, "!Value('list.remove(x): x not in list')", "[1]"},
      {L({I(1)}), "index", {S("a")}, "!Value(\"'a' is not in list\")", "[1]"},
      {L({I(1)}), "count", {}, "!Type('count() missing an argument')", "[1]"},
      {L({I(1), I(2), I(3)}), "pop", {I(3)}, "!Index", "[1, 2, 3]"},
      {L({I(1), I(2), I(3)}), "pop", {I(-4)}, "!Index", "[1, 2, 3]"},
      {L({}), "pop", {S("x")}, "!Index", "[]"},  // emptiness is checked before the argument
      {L({I(1)}), "pop", {S("x")}, "!Type('an integer is required')", "[1]"},
      {L({I(1)}), "update", {I(5)}, "!Type('object is not iterable')", "[1]"},
      {L({I(1)}), "sort", {}, "!Unsupported('method .sort')", "[1]"},
      {L({I(1)}), "keys", {}, "!Unsupported('method .keys')", "[1]"},
  });
}

// Only index and count are accepted on a tuple, both matching by equality (2.0 counts the two 2s).
// Any other name, copy included, is Unsupported.
TEST(TupleMethods, IndexAndCountOnly) {
  run_cases({
      {T({I(1), I(2), I(2)}), "index", {I(2)}, "1", "(1, 2, 2)"},
      {T({I(1), I(2), I(2)}), "count", {F(2.0)}, "2", "(1, 2, 2)"},
      {T({I(1)}), "index", {I(5)}, "!Value('5 is not in list')", "(1,)"},
      {T({I(1)}), "index", {}, "!Type('index() missing an argument')", "(1,)"},
      {T({I(1)}), "copy", {}, "!Unsupported('method .copy')", "(1,)"},
  });
}

TEST(DictMethods, ReadAndTrim) {
  // A lambda so each case gets its own dict; pop and clear change the receiver in place.
  auto ab = [] { return D({{S("a"), I(1)}, {S("b"), I(2)}}); };
  // get with True finds the key 1 by equality. pop with a default returns the default on a missing
  // key and leaves the dict alone. keys, values and items come back as lists in insertion order.
  // update overwrites 'a' where it stands and appends the new keys in the operand's order.
  run_cases({
      {ab(), "get", {S("a")}, "1", "{'a': 1, 'b': 2}"},
      {ab(), "get", {S("c")}, "None", "{'a': 1, 'b': 2}"},
      {ab(), "get", {S("c"), I(0)}, "0", "{'a': 1, 'b': 2}"},
      {D({{I(1), S("x")}}), "get", {B(true)}, "'x'", "{1: 'x'}"},
      {ab(), "pop", {S("a")}, "1", "{'b': 2}"},
      {ab(), "pop", {S("c"), I(0)}, "0", "{'a': 1, 'b': 2}"},
      {D({{S("b"), I(1)}, {S("a"), I(2)}}), "keys", {}, "['b', 'a']", "{'b': 1, 'a': 2}"},
      {D({{S("b"), I(1)}, {S("a"), I(2)}}), "values", {}, "[1, 2]", "{'b': 1, 'a': 2}"},
      {D({{S("b"), I(1)}, {S("a"), I(2)}}), "items", {}, "[('b', 1), ('a', 2)]", "{'b': 1, 'a': 2}"},
      {ab(), "copy", {}, "{'a': 1, 'b': 2}", "{'a': 1, 'b': 2}"},
      {ab(), "clear", {}, "None", "{}"},
      {ab(),
       "update",
       {D({{S("c"), I(3)}, {F(1.5), I(4)}, {S("a"), I(9)}})},
       "None",
       "{'a': 9, 'b': 2, 'c': 3, 1.5: 4}"},
  });
}

TEST(DictMethods, Refusals) {
  // A missing key in pop gives a Key error holding the key's repr. Through call_method, update
  // takes only a dict, so a list of pairs is refused as Unsupported and the dict stays as it was.
  run_cases({
      {D({{S("a"), I(1)}}), "pop", {S("b")}, "!Key(\"'b'\")", "{'a': 1}"},
      {D({{S("a"), I(1)}}), "get", {}, "!Type('get() missing an argument')", "{'a': 1}"},
      {D({{S("a"), I(1)}}),
       "update",
       {L({T({S("a"), I(2)})})},
       "!Unsupported('dict.update with a non-dict')",
       "{'a': 1}"},
      {D({{S("a"), I(1)}}), "update", {}, "!Type('update() missing an argument')", "{'a': 1}"},
      {D({}), "setdefault", {S("a"), I(1)}, "!Unsupported('method .setdefault')", "{}"},
  });
}

// Set pop takes the first-inserted member (3 from {3, 1, 2}). add True to {1} changes nothing,
// since True equals 1. remove 1.0 takes out 1. discard of a missing member is not an error.
TEST(SetMethods, ElementsAndCopies) {
  run_cases({
      {Set({I(3), I(1), I(2)}), "pop", {}, "3", "{1, 2}"},
      {Set({I(1)}), "add", {B(true)}, "None", "{1}"},
      {Set({I(1)}), "add", {I(2)}, "None", "{1, 2}"},
      {Set({I(1), I(2)}), "remove", {F(1.0)}, "None", "{2}"},
      {Set({I(1), I(2)}), "discard", {I(5)}, "None", "{1, 2}"},
      {Set({I(1), I(2)}), "copy", {}, "{1, 2}", "{1, 2}"},
      {Set({I(1), I(2)}), "clear", {}, "None", "set()"},
  });
}

TEST(SetMethods, OperationsKeepInsertionOrder) {
  // Results list the receiver's members first, then new members in the order the operands first
  // show them. intersection and difference with no operands return an equal copy. Only update,
  // intersection_update and difference_update change the receiver. Operands may be any iterable, a
  // str included.
  run_cases({
      {Set({I(1), I(2)}), "union", {L({I(2), I(3)}), S("ab")}, "{1, 2, 3, 'a', 'b'}", "{1, 2}"},
      {Set({I(1), I(2), I(3)}), "intersection", {L({I(2), I(3)}), L({I(3)})}, "{3}", "{1, 2, 3}"},
      {Set({I(1), I(2), I(3)}), "intersection", {}, "{1, 2, 3}", "{1, 2, 3}"},
      {Set({I(1), I(2), I(3)}), "difference", {}, "{1, 2, 3}", "{1, 2, 3}"},
      {Set({I(1), I(2), I(3)}), "difference", {L({I(2)}), Set({F(3.0)})}, "{1}", "{1, 2, 3}"},
      {Set({I(1), I(2)}), "symmetric_difference", {L({I(2), I(3), I(3)})}, "{1, 3}", "{1, 2}"},
      {Set({I(1), I(2)}), "update", {L({I(2), I(3)}), T({I(4)})}, "None", "{1, 2, 3, 4}"},
      {Set({I(1), I(2), I(3)}), "intersection_update", {L({I(3), I(2)})}, "None", "{2, 3}"},
      {Set({I(1), I(2), I(3)}), "difference_update", {L({I(3)}), L({I(1)})}, "None", "{2}"},
      {Set({}), "issubset", {L({})}, "True", "set()"},
      {Set({I(1), I(2)}), "issubset", {L({I(2), I(1), I(3)})}, "True", "{1, 2}"},
      {Set({I(1), I(2)}), "issubset", {L({I(2)})}, "False", "{1, 2}"},
      {Set({I(1), I(2), I(3)}), "issuperset", {L({I(1), I(1), I(2)})}, "True", "{1, 2, 3}"},
      {Set({I(1), I(2)}), "issuperset", {S("a")}, "False", "{1, 2}"},
      {Set({I(1), I(2)}), "isdisjoint", {L({I(3)})}, "True", "{1, 2}"},
      {Set({I(1), I(2)}), "isdisjoint", {L({F(2.0)})}, "False", "{1, 2}"},
  });
}

TEST(SetMethods, RefusalsComeAfterEveryOperandIsCollected) {
  // Every argument is iterated before the method name is resolved. So copy or pop given an int,
  // and even the unknown frobnicate, fail with "not iterable", while frobnicate with an iterable
  // argument reaches Unsupported. In update, the failing second operand leaves {1} without the 2
  // from the first.
  run_cases({
      {Set({}), "pop", {}, "!Key(\"'pop from an empty set'\")", "set()"},
      {Set({I(1)}), "remove", {S("a")}, "!Key(\"'a'\")", "{1}"},
      {Set({I(1)}), "add", {}, "!Type('add() missing an argument')", "{1}"},
      {Set({I(1)}), "symmetric_difference", {}, "!Type('symmetric_difference() missing an argument')", "{1}"},
      {Set({I(1)}), "issubset", {}, "!Type('issubset() missing an argument')", "{1}"},
      {Set({I(1)}), "copy", {I(5)}, "!Type('object is not iterable')", "{1}"},
      {Set({I(1)}), "pop", {I(5)}, "!Type('object is not iterable')", "{1}"},
      {Set({I(1)}), "update", {L({I(2)}), I(5)}, "!Type('object is not iterable')", "{1}"},
      {Set({I(1)}), "frobnicate", {I(5)}, "!Type('object is not iterable')", "{1}"},
      {Set({I(1)}), "frobnicate", {L({})}, "!Unsupported('method set.frobnicate')", "{1}"},
      {Set({I(1)}), "append", {}, "!Unsupported('method set.append')", "{1}"},
  });
}

TEST(ContainerMethods, ChangesAreSeenThroughEveryShare) {
  const PyValue list = L({I(1)});
  // The clone shares the list's payload, so appending through alias is visible through list, even
  // though both are declared const.
  const PyValue alias = value_clone(list);
  const PyValue two = I(2);
  ASSERT_TRUE(call_method(alias, "append", std::span<const PyValue>(&two, 1)).has_value());
  EXPECT_EQ(value_repr(list), "[1, 2]");

  // A copy is independent of its source, though the elements are shared.
  const PyValue inner = L({});
  const PyValue outer = L({inner});
  // The copy is shallow: a new outer list, but its element is the same payload as inner.
  PyResult copy = call_method(outer, "copy", {});
  ASSERT_TRUE(copy.has_value());
  // Clearing the copy must leave outer holding its element, which the next two checks confirm.
  ASSERT_TRUE(call_method(*copy, "clear", {}).has_value());
  EXPECT_EQ(value_repr(outer), "[[]]");
  EXPECT_TRUE(outer.list().items[0].same_payload(inner));
}

// A container that holds itself is read again by value_eq during the scans (each comparison
// with a list reads the element [...]); none of the methods may hold the write borrow then.
TEST(ContainerMethods, ContainersThatHoldThemselves) {
  // Trace: append gives [1, [...]]. extend collects its own items first and so gives [1, [...], 1,
  // [...]]. add appends [9], since no element equals it. count gives 1 and index gives 4. remove
  // drops the [9]. update appends [9] again and skips 1, which is already present.
  const PyValue list = L({I(1)});
  const PyValue nine = L({I(9)});
  auto call = [&](const char* name, const PyValue& arg) {
    return outcome(call_method(list, name, std::span<const PyValue>(&arg, 1)));
  };
  EXPECT_EQ(call("append", list), "None");
  EXPECT_EQ(call("extend", list), "None");
  EXPECT_EQ(call("add", nine), "None");
  EXPECT_EQ(call("count", nine), "1");
  EXPECT_EQ(call("index", nine), "4");
  EXPECT_EQ(call("remove", nine), "None");
  EXPECT_EQ(call("update", L({nine, I(1)})), "None");
  EXPECT_EQ(value_repr(list), "[1, [...], 1, [...], [9]]");
  ASSERT_TRUE(call_method(list, "clear", {}).has_value());  // breaks the cycle

  // holder maps 'self' to dict; updating dict from holder makes dict hold itself.
  const PyValue dict = D({{S("a"), I(1)}});
  const PyValue holder = D({{S("self"), dict}});
  ASSERT_TRUE(call_method(dict, "update", std::span<const PyValue>(&holder, 1)).has_value());
  // Updating from itself adds nothing new, and it must not fail even though the source and the
  // target are the same dict.
  ASSERT_TRUE(call_method(dict, "update", std::span<const PyValue>(&dict, 1)).has_value());
  EXPECT_EQ(value_repr(dict), "{'a': 1, 'self': {...}}");
  // A list key is looked up by equality rather than refused as unhashable: the scan compares it
  // against the self-holding value and reports a plain Key error.
  EXPECT_EQ(outcome(call_method(dict, "pop", std::span<const PyValue>(&nine, 1))), "!Key('[9]')");
  // Clearing drops the self-reference, as the list was cleared above.
  ASSERT_TRUE(call_method(dict, "clear", {}).has_value());
}

TEST(ContainerMethods, QuadraticScansRefuseOversizedOperands) {
  // SET_MAX_ITEMS + 1 zeros. They would collapse to one member, but the size limit applies to the
  // operand as given, before any deduplication.
  const PyValue wide = L(std::vector<PyValue>(SET_MAX_ITEMS + 1, I(0)));
  // The message names 16384, so this text must change if SET_MAX_ITEMS does.
  const std::string refusal = "!Unsupported('a set operation on more than 16384 items')";
  for (const char* name : {"union", "intersection", "issubset", "update"}) {
    // A fresh set for each method, because update would otherwise change the receiver for the next
    // name.
    const PyValue set = Set({I(1)});
    EXPECT_EQ(outcome(call_method(set, name, std::span<const PyValue>(&wide, 1))), refusal) << name;
    EXPECT_EQ(value_repr(set), "{1}") << name;
  }
  const PyValue list = L({});
  // The list update, which is set-like, is bound by the same limit and leaves the list empty on
  // refusal.
  EXPECT_EQ(outcome(call_method(list, "update", std::span<const PyValue>(&wide, 1))), refusal);
  EXPECT_EQ(value_repr(list), "[]");
}

}  // namespace
}  // namespace ov::py
