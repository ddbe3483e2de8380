// Successive matches, match objects and their group methods, split, and sub with templates and
// replacement functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ov/py/text.h"
#include "ov/pyre/regex.h"

namespace ov::pyre {
namespace {

using py::PyErrKind;
using py::Tag;

PyValue str(std::string_view s) { return PyValue::new_str(s); }

const RePattern& pat(std::string_view text) {
  // The cache keeps the pattern alive for the rest of the test.
  static thread_local std::vector<PyValue> held;
  // A failed compile records a failure and stores "(?!)", which never matches, so a valid pattern
  // reference is still returned.
  PyResult r = re_compile(text);
  EXPECT_TRUE(r.has_value()) << text;
  held.push_back(r ? *r : *re_compile("(?!)"));
  // The returned reference views the last value kept in held.
  return as_pattern(held.back());
}

// Errors are shown as their kind's integer plus the message, so "error 5: " means kind 5 with an
// empty message.
std::string shown(const PyResult& r) {
  if (r) return py::value_repr(*r);
  return "error " + std::to_string(static_cast<int>(r.error().kind)) + ": " + r.error().message;
}

std::string spans(const std::vector<Captures>& ms) {
  std::string out;
  // Only group 0 is listed, as byte offsets.
  for (const Captures& m : ms) out += "(" + std::to_string(m[0].start) + "," + std::to_string(m[0].end) + ")";
  return out;
}

TEST(RegexCollect, AnEmptyMatchMovesOnOneCharacterAndNeverRepeatsAnEnd) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* spans;  // byte spans
  } cases[] = {
      {"x*", "abc", "(0,0)(1,1)(2,2)(3,3)"},
      // Python 3.7 and later also report (3,3) here.
      {"a*", "baa", "(0,0)(1,3)"},
      {"x*", "axb", "(0,0)(1,2)(3,3)"},
      {"x*", "", "(0,0)"},
      {"x*", "éé", "(0,0)(2,2)(4,4)"},
      {"[A-Za-z_]+", "2*x_1 + y", "(2,4)(8,9)"},
      {"z", "abc", ""},
  };
  for (const Case& c : cases) {
    Result<std::vector<Captures>> r = re_collect_matches(pat(c.pattern), c.text);
    ASSERT_TRUE(r.has_value()) << c.pattern;
    EXPECT_EQ(spans(*r), c.spans) << c.pattern << " over " << c.text;
  }
}

TEST(MatchGroups, MethodsOfAMatchWithAnAbsentGroup) {
  // Group 2 is optional and misses "a", so it is the absent group.
  PyValue m = *re_match(pat("(a)(b)?"), "search", str("a"), 0);
  ASSERT_TRUE(m.is(Tag::Match));
  struct Case {
    const char* method;
    std::vector<PyValue> args;
    const char* expected;
  } cases[] = {
      {"group", {}, "'a'"},
      {"group", {PyValue::from_int(2)}, "None"},
      {"group", {PyValue::from_int(0), PyValue::from_int(1)}, "('a', 'a')"},
      {"groups", {}, "('a', None)"},
      {"groups", {str("")}, "('a', '')"},
      {"span", {PyValue::from_int(2)}, "(-1, -1)"},
      {"span", {}, "(0, 1)"},
      {"start", {}, "0"},
      {"end", {}, "1"},
      {"end", {PyValue::from_int(1), str("ignored")}, "1"},
      {"group", {PyValue::from_int(3)}, "error 5: "},
      {"group", {PyValue::from_int(-1)}, "error 5: "},
      {"group", {str("x")}, "error 5: "},
      {"group", {PyValue::from_bool(true)}, "error 5: "},
      {"group", {PyValue::from_float(1.0)}, "error 5: "},
      {"group", {PyValue::from_int(1), PyValue::from_int(9)}, "error 5: "},
      {"start", {PyValue::from_int(3)}, "error 5: "},
      {"expand", {str("\\1")}, "error 6: Match.expand"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(match_method(m, c.method, c.args)), c.expected) << c.method;
  // A pattern without groups answers groups with an empty tuple.
  EXPECT_EQ(shown(match_groups(as_match(*re_match(pat("ab"), "search", str("xab"), 0)), "groups", {})), "()");
}

TEST(MatchGroups, NamedGroupsAndCharacterPositions) {
  PyValue m = *re_match(pat("(?P<first>\\w+) (?P<last>\\w+)"), "search", str("Jane Doe"), 0);
  EXPECT_EQ(shown(match_method(m, "group", std::vector<PyValue>{str("last")})), "'Doe'");
  EXPECT_EQ(shown(match_method(m, "span", std::vector<PyValue>{str("first")})), "(0, 4)");
  EXPECT_EQ(shown(match_method(m, "groups", {})), "('Jane', 'Doe')");
  // An unknown group name is the same kind-5 error as a bad index.
  EXPECT_EQ(shown(match_group(as_match(m), str("middle"))), "error 5: ");

  // Group 1 is bytes 3 to 4 but characters 2 to 3.
  PyValue e = *re_match(pat("é(b)"), "search", str("aéb"), 0);
  EXPECT_EQ(shown(match_method(e, "span", std::vector<PyValue>{PyValue::from_int(1)})), "(2, 3)");
  // Match start and end are character positions: é is one character, so "éb" runs from character 1
  // to character 3.
  EXPECT_EQ(shown(match_method(e, "start", {})), "1");
  EXPECT_EQ(shown(match_method(e, "end", {})), "3");
}

TEST(MatchGroups, TheSubjectIsSharedNotCopied) {
  PyValue subject = str("shared subject");
  PyValue m = *re_match(pat("subject"), "search", subject, 0);
  // The match object holds the subject value itself, not a copy of its text.
  EXPECT_TRUE(as_match(m).subject.same_payload(subject));
}

TEST(RegexSplit, PiecesAndGroupsBetweenMatches) {
  struct Case {
    const char* pattern;
    const char* text;
    int64_t maxsplit;
    const char* expected;
  } cases[] = {
      {"[;,]\\s*", "a; b,c", 0, "['a', 'b', 'c']"},
      {"(;)", "a;b", 0, "['a', ';', 'b']"},
      {"(x)?;", "a;b", 0, "['a', None, 'b']"},
      {"[;]", "a;b;c", 1, "['a', 'b;c']"},
      {"[;]", "a;b;c", -1, "['a', 'b', 'c']"},
      {",", "", 0, "['']"},
      {",", ",a,", 0, "['', 'a', '']"},
      {"x*", "abc", 0, "['', 'a', 'b', 'c', '']"},
      {"\\s+", "  a b ", 0, "['', 'a', 'b', '']"},
      {"(é)|(ü)", "aébüc", 0, "['a', 'é', None, 'b', None, 'ü', 'c']"},
      {"z", "abc", 0, "['abc']"},
      {"(?<=a)", "aXaY", 0, "['a', 'Xa', 'Y']"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(re_split(pat(c.pattern), c.text, c.maxsplit)), c.expected) << c.pattern << " over " << c.text;
}

TEST(RegexSub, TemplatesExpandAgainstEachMatch) {
  struct Case {
    const char* pattern;
    const char* repl;
    const char* text;
    const char* expected;
  } cases[] = {
      {"a", "\\g<0>\\g<0>", "banana", "'baanaanaa'"},
      {"(\\w+) (\\w+)", "\\2 \\1", "x y", "'y x'"},
      {"(?P<w>\\w)", "\\g<w>-", "ab", "'a-b-'"},
      {"(a)|b", "[\\1]", "ab", "'[a][]'"},
      {"b", "\\n\\t\\\\", "abc", "'a\\n\\t\\\\c'"},
      {"b", "\\a\\f\\r\\v", "b", "'\\x07\\x0c\\r\\x0b'"},
      {"b", "\\.", "abc", "'a\\\\.c'"},
      {"b", "\\é", "b", "'\\\\é'"},
      {"(b)", "\\g<+1>\\g<01>", "abc", "'abbc'"},
      {"é", "<\\g<0>>", "aéa", "'a<é>a'"},
      {"x*", "-", "abc", "'-a-b-c-'"},
      {"z", "\\q", "abc", "'abc'"},  // no match: the template is never read
      // Python refuses a final lone backslash; here it stays.
      {"a", "x\\", "a", "'x\\\\'"},
      // Python reads \0 and a third digit as octal; here \0 is the whole match and \123 is
      // group 12 followed by 3.
      {"b", "<\\0>", "abc", "'a<b>c'"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "\\12\\123", "abcdefghijkl", "'ll3'"},
      // Python 3.7 and later also replace the empty match at the end.
      {"a*", "-", "baa", "'-b-'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(re_sub(pat(c.pattern), str(c.repl), str(c.text))), c.expected) << c.pattern << " / " << c.repl;
}

TEST(RegexSub, TemplateErrors) {
  struct Case {
    const char* pattern;
    const char* repl;
    const char* message;
  } cases[] = {
      {"(a)(b)", "\\3", "re.error: invalid group reference 3"},
      {"(a)(b)", "\\g<3>", "re.error: invalid group reference 3"},
      {"(a)", "\\g<99999999999999999999999>", "re.error: invalid group reference 99999999999999999999999"},
      {"(a)", "\\g<nope>", "re.error: unknown group name 'nope'"},
      {"(a)", "\\g<>", "re.error: unknown group name ''"},
      {"(a)", "\\gX>", "re.error: unknown group name ''"},
      {"(a)", "\\g<1", "re.error: missing >"},
      {"(a)", "\\g", "re.error: missing >"},
      {"(a)", "\\g>", "re.error: missing <"},
      {"(a)", "\\q", "re.error: bad escape \\q"},
      {"(a)", "\\b", "re.error: bad escape \\b"},
  };
  // All template errors are kind Other with re.error text, and a huge group number is echoed in
  // full.
  for (const Case& c : cases) {
    PyResult r = re_sub(pat(c.pattern), str(c.repl), str("ab"));
    ASSERT_FALSE(r.has_value()) << c.repl;
    EXPECT_EQ(r.error().kind, PyErrKind::Other) << c.repl;
    EXPECT_EQ(r.error().message, c.message) << c.repl;
  }
}

TEST(RegexSub, ReplacementFunctionsAndOtherReplacements) {
  PyValue seven = PyValue::new_function([](std::span<const PyValue>) -> PyResult { return PyValue::from_int(7); });
  // The returned int 7 is written into the text as 7.
  EXPECT_EQ(shown(re_sub(pat("b"), seven, str("abcb"))), "'a7c7'");

  // The function gets one match value per match, with the match's characters positions.
  PyValue start_of = PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    if (args.size() != 1 || !args[0].is(Tag::Match)) return py::type_error("one match expected");
    return match_groups(as_match(args[0]), "start", {});
  });
  // The x's sit at characters 1 and 3 of "éxéx", so the function writes 1 and 3.
  EXPECT_EQ(shown(re_sub(pat("x"), start_of, str("éxéx"))), "'é1é3'");

  PyValue failing = PyValue::new_function([](std::span<const PyValue>) -> PyResult { return py::value_error("no"); });
  // An error from the function becomes the result unchanged.
  EXPECT_EQ(shown(re_sub(pat("b"), failing, str("abc"))), "error 0: no");
  // With no match the function is never called, so its error never shows.
  EXPECT_EQ(shown(re_sub(pat("z"), failing, str("abc"))), "'abc'");

  // A replacement that is neither str nor function is only refused, as kind 3, once a match needs
  // it.
  EXPECT_EQ(shown(re_sub(pat("z"), PyValue::from_int(5), str("abc"))), "'abc'");
  EXPECT_EQ(shown(re_sub(pat("b"), PyValue::from_int(5), str("abc"))), "error 3: repl must be a str or a function");
}

}  // namespace
}  // namespace ov::pyre
