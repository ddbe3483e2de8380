// The str methods through call_method: Python's answers where this runtime agrees with Python,
// its own rules where it does not (title, whitespace, split(''), fill strs), and the refusals.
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

PyValue None() { return PyValue::none(); }
// 2**70, too wide for int64, for integer arguments that must be refused.
PyValue Big() { return value_from_big_int(mpz_class(1) << 70); }

// The repr of the result, or "!" and the error's kind and message.
std::string outcome(const PyResult& r) { return r ? value_repr(*r) : "!" + fmt_err_kind(r.error()); }

// The receiver text becomes a str; want is the repr of the result, or "!" with the error kind and
// message as outcome renders them.
struct Case {
  const char* receiver;
  const char* method;
  std::vector<PyValue> args;
  std::string want;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const PyValue receiver = S(c.receiver);
    // The failure message shows the receiver's repr, the method and the arguments as a tuple.
    EXPECT_EQ(outcome(call_method(receiver, c.method, c.args)), c.want)
        << str_repr(c.receiver) << "." << c.method << " with " << value_repr(PyValue::new_tuple(c.args));
  }
}

// Mappings may change length: ß becomes SS and the ligature becomes FI, a final capital sigma
// lowers to ς, and İ lowers to i with a combining dot. The extra arguments in the last case leave
// upper's result unchanged.
TEST(StrMethods, CaseMappingsAreFullUnicodeMappings) {
  run_cases({
      {"straße", "upper", {}, "'STRASSE'"},
      {"ǆemal", "upper", {}, "'ǄEMAL'"},
      {"ﬁ", "upper", {}, "'FI'"},
      {"ΟΔΟΣ ΟΔΟΣ.", "lower", {}, "'οδος οδος.'"},
      {"İ", "lower", {}, "'i̇'"},
      {"abc", "upper", {I(1), I(2)}, "'ABC'"},
  });
}

// title cuts only at spaces, so apostrophes, hyphens and tabs do not start a word, and a
// word's first character takes its upper-case (not its title-case) mapping.
TEST(StrMethods, TitleStartsAWordOnlyAfterASpace) {
  // The apostrophes put the repr in double quotes; "ßa ΣΑΣ" takes SS from ß's upper-case mapping
  // and ends the lowered rest with ς.
  run_cases({
      {"hello wORLD", "title", {}, "'Hello World'"},
      {"they're bill's", "title", {}, "\"They're Bill's\""},
      {"hello-world", "title", {}, "'Hello-world'"},
      {"  aBC", "title", {}, "'  Abc'"},
      {"a  b ", "title", {}, "'A  B '"},
      {"a\tb", "title", {}, "'A\\tb'"},
      {"ǆemal", "title", {}, "'Ǆemal'"},
      {"ßa ΣΑΣ", "title", {}, "'SSa Σας'"},
      {"", "title", {}, "''"},
  });
}

// Without an argument, no-break, em and ideographic spaces are stripped. With one, it is a set of
// characters, not a prefix, so "abcba".lstrip("ab") stops at c; an empty set strips nothing.
TEST(StrMethods, StripRemovesWhitespaceOrTheGivenCharacters) {
  run_cases({
      {"  a b \n", "strip", {}, "'a b'"},
      {"\u00a0x\u3000", "strip", {}, "'x'"},
      {"\u2003\u00a0x ", "lstrip", {}, "'x '"},
      {" x\u2003\u00a0", "rstrip", {}, "' x'"},
      // U+001C is whitespace to Python's str but has no White_Space property.
      {"\x1cx\x1c", "strip", {}, "'\\x1cx\\x1c'"},
      {"   ", "strip", {}, "''"},
      {"xxaxx", "strip", {S("x")}, "'a'"},
      {"abcba", "lstrip", {S("ab")}, "'cba'"},
      {"abcba", "rstrip", {S("ab")}, "'abc'"},
      {"xyx", "strip", {S("xy")}, "''"},
      {"héé", "rstrip", {S("é")}, "'h'"},
      {"ab", "strip", {S("")}, "'ab'"},
      {"ab", "strip", {None()}, "!Type('a str is required')"},
      {"ab", "lstrip", {I(5)}, "!Type('a str is required')"},
  });
}

// Without a separator, whitespace runs split and leave no empty items; with one, each occurrence
// splits left to right without overlap, so "aaa" by "aa" gives ['', 'a']. A second argument of 0
// still yields two items from "a,b".
TEST(StrMethods, SplitAtWhitespaceRunsOrAtEveryOccurrence) {
  run_cases({
      {"  a  b ", "split", {}, "['a', 'b']"},
      {"a\u3000b\u2028c", "split", {}, "['a', 'b', 'c']"},
      {"", "split", {}, "[]"},
      {" \t ", "split", {}, "[]"},
      {"a  b", "split", {S(" ")}, "['a', '', 'b']"},
      {"a,,b", "split", {S(",")}, "['a', '', 'b']"},
      {"", "split", {S(",")}, "['']"},
      {"aXYbXY", "split", {S("XY")}, "['a', 'b', '']"},
      {"aaa", "split", {S("aa")}, "['', 'a']"},
      {"a,b", "split", {S(","), I(0)}, "['a', 'b']"},
      {"abc", "split", {S("")}, "['', 'a', 'b', 'c', '']"},
      {"hé", "split", {S("")}, "['', 'h', 'é', '']"},
      {"", "split", {S("")}, "['', '']"},
      {"a b", "split", {None()}, "!Type('a str is required')"},
  });
}

// Positions count characters, so in "héllo" the l is at 2. Starts clamp, so -10 and INT64_MIN
// search from 0 and INT64_MAX finds nothing. The empty str occurs at every position up to the
// length: "héllo" from 2 counts 5 - 2 + 1 = 4.
TEST(StrMethods, FindIndexAndCountCountCharacters) {
  run_cases({
      {"abc", "find", {S("")}, "0"},
      {"abc", "find", {S(""), I(3)}, "3"},
      {"abc", "find", {S(""), I(4)}, "-1"},
      {"abcabc", "find", {S("c"), I(-2)}, "5"},
      {"héllo", "find", {S("l")}, "2"},
      {"héllo", "find", {S("l"), I(3)}, "3"},
      {"日本語", "find", {S("語")}, "2"},
      {"abc", "find", {S("a"), I(-10)}, "0"},
      {"abc", "find", {S("a"), I(INT64_MIN)}, "0"},
      {"abc", "find", {S("a"), B(true)}, "-1"},
      {"abc", "find", {S("b"), B(true)}, "1"},
      {"abc", "find", {S("a"), None()}, "0"},
      {"abc", "find", {S("a"), I(INT64_MAX)}, "-1"},
      {"abc", "find", {S("a"), I(0), I(1)}, "0"},  // no end position
      {"abcabc", "index", {S("c"), I(3)}, "5"},
      {"abc", "count", {S("")}, "4"},
      {"aaaa", "count", {S("aa")}, "2"},
      {"abc", "count", {S("b"), I(5)}, "0"},
      {"héllo", "count", {S(""), I(2)}, "4"},
      {"abcabc", "count", {S("abc"), I(-3)}, "1"},
      {"abc", "count", {S(""), I(3)}, "1"},
      {"abc", "count", {S(""), I(4)}, "0"},
  });
}

// index turns a miss into a Value error where find gives -1.
TEST(StrMethods, FindIndexAndCountRefusals) {
  run_cases({
      {"abc", "index", {S("z")}, "!Value('substring not found')"},
      {"abc", "index", {S("a"), I(1)}, "!Value('substring not found')"},
      {"abc", "find", {}, "!Type('missing argument')"},
      {"abc", "count", {}, "!Type('missing argument')"},
      {"abc", "find", {I(5)}, "!Type('a str is required')"},
      {"abc", "find", {S("a"), F(1.0)}, "!Type('an integer is required')"},
      {"abc", "count", {S("a"), Big()}, "!Unsupported('an integer beyond 64 bits')"},
  });
}

// zfill keeps a leading sign before the zeros but treats a later '-' as text. In center an odd pad
// puts its extra character left only when the width is odd too: "ab" to 5 pads 3 with 2 left,
// "abc" to 6 pads 3 with 1 left.
TEST(StrMethods, ZfillAndJustifyPadInCharacters) {
  run_cases({
      {"-42", "zfill", {I(5)}, "'-0042'"},
      {"+7", "zfill", {I(4)}, "'+007'"},
      {"a-1", "zfill", {I(4)}, "'0a-1'"},
      {"é", "zfill", {I(3)}, "'00é'"},
      {"", "zfill", {I(3)}, "'000'"},
      {"7", "zfill", {B(true)}, "'7'"},
      {"abc", "zfill", {I(-5)}, "'abc'"},
      {"ab", "center", {I(4)}, "' ab '"},
      {"ab", "center", {I(5)}, "'  ab '"},
      {"abc", "center", {I(6)}, "' abc  '"},
      {"a", "center", {I(4), S("-")}, "'-a--'"},
      {"ab", "center", {I(7), S("-")}, "'---ab--'"},
      {"abc", "center", {I(2)}, "'abc'"},
      {"abc", "center", {I(-1)}, "'abc'"},
      {"é", "center", {I(3), S("★")}, "'★é★'"},
      {"ab", "ljust", {I(4), S("*")}, "'ab**'"},
      {"ab", "rjust", {I(4), S("*")}, "'**ab'"},
      {"", "ljust", {B(true)}, "' '"},
      // A longer fill str gives its first character; an empty one leaves the space.
      {"x", "ljust", {I(3), S("ab")}, "'xaa'"},
      {"x", "rjust", {I(3), S("")}, "'  x'"},
      {"x", "rjust", {I(3), S("éa")}, "'ééx'"},
  });
}

// The bound counts encoded bytes: with the three-byte fill ★, a 2**27-character width needs about
// 402 million bytes, beyond 268435456.
TEST(StrMethods, ZfillAndJustifyRefusals) {
  run_cases({
      {"7", "zfill", {}, "!Type('zfill')"},
      {"7", "zfill", {F(2.0)}, "!Type('an integer is required')"},
      {"abc", "center", {}, "!Type('width')"},
      {"abc", "ljust", {F(2.5)}, "!Type('an integer is required')"},
      {"abc", "rjust", {Big()}, "!Unsupported('an integer beyond 64 bits')"},
      {"abc", "ljust", {I(5), I(0)}, "!Type('a str is required')"},
      // Widths far beyond what memory holds are refused before anything is allocated.
      {"abc", "ljust", {I(INT64_MAX)}, "!Unsupported('a str beyond 268435456 bytes')"},
      {"abc", "center", {I(int64_t{1} << 27), S("★")}, "!Unsupported('a str beyond 268435456 bytes')"},
      {"abc", "zfill", {I(int64_t{1} << 40)}, "!Unsupported('a str beyond 268435456 bytes')"},
  });
}

// A str joins its characters and a dict its keys in insertion order; any non-str item is a Type
// error.
TEST(StrMethods, JoinConcatenatesStrItems) {
  run_cases({
      {"-", "join", {S("abc")}, "'a-b-c'"},
      {",", "join", {L({})}, "''"},
      {", ", "join", {T({S("a"), S("b")})}, "'a, b'"},
      {"", "join", {D({{S("k"), I(1)}, {S("j"), I(2)}})}, "'kj'"},
      {"é", "join", {L({S("x"), S("y")})}, "'xéy'"},
      {",", "join", {L({S("a"), I(1)})}, "!Type('a str is required')"},
      {",", "join", {I(5)}, "!Type('object is not iterable')"},
      {",", "join", {}, "!Type('join')"},
  });
}

// Names match exactly, so "Upper" is refused like a missing method, and the error names str and
// the name as given.
TEST(StrMethods, UnknownNamesNameTheStrMethod) {
  run_cases({
      {"abc", "replace", {S("a"), S("b")}, "!Unsupported('str.replace')"},
      {"abc", "append", {S("d")}, "!Unsupported('str.append')"},
      {"abc", "Upper", {}, "!Unsupported('str.Upper')"},
      {"abc", "startswith", {S("a")}, "!Unsupported('str.startswith')"},
  });
}

// same_payload must be false even where nothing changes, so each call builds a new str.
TEST(StrMethods, ResultsAreNewStrsEvenWhenUnchanged) {
  const PyValue s = S("ab");
  const struct {
    const char* name;
    std::vector<PyValue> args;
  } calls[] = {{"strip", {}}, {"lower", {}}, {"zfill", {I(1)}}, {"center", {I(2)}}, {"split", {S(",")}}};
  for (const auto& [name, args] : calls) {
    PyResult r = call_method(s, name, args);
    // split returns a list, so its first item stands for the result.
    if (r && r->is(Tag::List)) r = r->list().items.at(0);
    ASSERT_TRUE(r.has_value()) << name;
    EXPECT_EQ(r->str(), "ab") << name;
    EXPECT_FALSE(r->same_payload(s)) << name;
  }
}

TEST(StrMethods, SplitAndJoinRefuseResultsBeyondTheBounds) {
  // Splitting at every character gives a list item per character: the bound is checked first.
  const PyValue wide = PyValue::new_str_owned(std::string(LIST_RESULT_MAX_ITEMS, 'a'));
  const PyValue empty_sep = S("");
  EXPECT_EQ(outcome(call_method(wide, "split", std::span<const PyValue>(&empty_sep, 1))),
            "!Unsupported('a list beyond 16777216 items')");
  // A join whose separators alone pass the bound.
  const PyValue many = L(std::vector<PyValue>(1 << 12, S("")));
  const PyValue sep = PyValue::new_str_owned(std::string(1 << 17, '-'));
  EXPECT_EQ(outcome(call_method(sep, "join", std::span<const PyValue>(&many, 1))),
            "!Unsupported('a str beyond 268435456 bytes')");
}

}  // namespace
}  // namespace ov::py
