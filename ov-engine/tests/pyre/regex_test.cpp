// Compiling Python-syntax patterns, matching at character positions, the pattern cache, the
// pattern methods and module functions, error texts and the backtracking bounds.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/pyre/re_text.h"
#include "ov/pyre/regex.h"

namespace ov::pyre {
namespace {

using py::PyErrKind;
using py::Tag;

// Tests the Python-flavoured regex layer end to end. rewrite_pattern turns Python syntax into the
// engine's syntax, re_compile hands out one shared compiled value per pattern text within a
// thread, and re_match, re_split, re_sub, pattern_method and re_module_call run those values on
// str subjects. Most expectations compare the text produced by shown: a success prints the value's
// repr, and a failure prints the numeric error kind followed by the message. That way a single
// string checks both the kind and the text.
PyValue str(std::string_view s) { return PyValue::new_str(s); }

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void. On a failed compile it prints the pattern and the error, then returns None.
PyValue compiled(std::string_view pattern) {
  PyResult r = re_compile(pattern);
  EXPECT_TRUE(r.has_value()) << pattern << ": " << (r ? "" : r.error().message);
  return r ? *r : PyValue::none();
}

// The repr of a result, or the error's kind number and message.
std::string shown(const PyResult& r) {
  // A success is shown exactly as its repr, so a match or a list is compared as Python would print
  // it.
  if (r) return py::value_repr(*r);
  // The kind is printed as its enum number, which is why the expectations below read "error 3:
  // ..." or "error 6: ...".
  return "error " + std::to_string(static_cast<int>(r.error().kind)) + ": " + r.error().message;
}

// Turns an unexpected success into a text starting with "no error:". That text can never equal an
// expected message, so the comparison fails visibly instead of reading error() from a value.
std::string error_text(const PyResult& r) { return r ? "no error: " + py::value_repr(*r) : r.error().message; }

// The cases cover several rewrites. {,n} gains an explicit lower bound of 0. Braces that do not
// form a quantifier are escaped, including {}, {,} and three numbers. A ] right after [ or [^, and
// a [ inside a class, are escaped. Outside a class, $ becomes
// end-of-text-or-before-a-final-newline and \Z becomes \z. Inside a class neither is touched, and
// non-ASCII text passes through unchanged.
TEST(RegexRewrite, PythonSyntaxBecomesTheEnginesSyntax) {
  struct Case {
    const char* python;
    const char* engine;
  } cases[] = {
      {"a{2,3}", "a{2,3}"},
      {"a{,3}", "a{0,3}"},
      {"a{2,}", "a{2,}"},
      {"x{y}", "x\\{y\\}"},
      {"x{", "x\\{"},
      {"x{}", "x\\{\\}"},
      {"x{,}", "x\\{,\\}"},
      {"x{1,2,3}", "x\\{1,2,3\\}"},
      {"[]a]", "[\\]a]"},
      {"[^]a]", "[^\\]a]"},
      {"[a[b]", "[a\\[b]"},
      {"[a\\]b]c", "[a\\]b]c"},
      {"[$}{]$", "[$}{](?:\\z|(?=\\n\\z))"},
      {"ab$", "ab(?:\\z|(?=\\n\\z))"},
      {"A\\Z", "A\\z"},
      {"[\\Z]", "[\\Z]"},
      {"\\$\\{1\\}", "\\$\\{1\\}"},
      {"é{2}", "é{2}"},
  };
  for (const Case& c : cases) {
    Result<std::string> r = rewrite_pattern(c.python);
    // Stops the test at the first rewrite that fails, since *r on the next line needs a value.
    ASSERT_TRUE(r.has_value()) << c.python;
    EXPECT_EQ(*r, c.engine) << c.python;
  }
}

// Python's re module agrees with all of these, except where a comment says otherwise.
TEST(RegexMatch, MatchSearchAndFullmatchAtAPosition) {
  struct Case {
    const char* pattern;
    const char* method;
    const char* subject;
    // A character index, clamped as in Python: -3 acts as 0 and 9 on "ab" acts as 2. At the end,
    // only an empty match such as $ can still succeed.
    int64_t pos;
    const char* expected;  // repr of the match, or None
  } cases[] = {
      {"a$", "search", "a\n", 0, "<re.Match object; span=(0, 1), match='a'>"},
      {"a$", "search", "a", 0, "<re.Match object; span=(0, 1), match='a'>"},
      {"a$", "search", "a\nb", 0, "None"},
      {"a\\Z", "search", "a\n", 0, "None"},
      {"x{y}", "fullmatch", "x{y}", 0, "<re.Match object; span=(0, 4), match='x{y}'>"},
      {"x{", "fullmatch", "x{", 0, "<re.Match object; span=(0, 2), match='x{'>"},
      // Python reads "{,}" as a repetition; here a lone comma keeps the braces literal.
      {"x{,}", "fullmatch", "x{,}", 0, "<re.Match object; span=(0, 4), match='x{,}'>"},
      {"a{2}", "fullmatch", "aa", 0, "<re.Match object; span=(0, 2), match='aa'>"},
      {"a{,2}", "match", "", 0, "<re.Match object; span=(0, 0), match=''>"},
      {"a{,2}", "match", "a", 0, "<re.Match object; span=(0, 1), match='a'>"},
      {"a{,2}", "match", "aaa", 0, "<re.Match object; span=(0, 2), match='aa'>"},
      {"a{1,2}b", "search", "xaaab", 0, "<re.Match object; span=(2, 5), match='aab'>"},
      {"}", "search", "a}", 0, "<re.Match object; span=(1, 2), match='}'>"},
      {"[]]", "fullmatch", "]", 0, "<re.Match object; span=(0, 1), match=']'>"},
      {"[[]", "fullmatch", "[", 0, "<re.Match object; span=(0, 1), match='['>"},
      {"[^]a]", "fullmatch", "b", 0, "<re.Match object; span=(0, 1), match='b'>"},
      {"[^]a]", "fullmatch", "]", 0, "None"},
      {"[a\\]]+", "fullmatch", "a]a", 0, "<re.Match object; span=(0, 3), match='a]a'>"},
      {"b", "match", "ab", 0, "None"},
      {"b", "match", "ab", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", "search", "ab", 5, "None"},
      {"$", "search", "ab", 9, "<re.Match object; span=(2, 2), match=''>"},
      {"a", "search", "ab", -3, "<re.Match object; span=(0, 1), match='a'>"},
      {"b", "fullmatch", "abb", 1, "None"},
      {"b", "fullmatch", "ab", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"^b", "match", "ab", 1, "None"},
      {"\\Ab", "search", "ab", 1, "None"},
      {"(?<=a)b", "match", "ab", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"ab", "match", "xab", 1, "<re.Match object; span=(1, 3), match='ab'>"},
      {"b", "match", "éb", 1, "<re.Match object; span=(1, 2), match='b'>"},
      {"\\w+", "search", "  héllo wörld", 0, "<re.Match object; span=(2, 7), match='héllo'>"},
      {"\\d+", "search", "x٣4y", 0, "<re.Match object; span=(1, 3), match='٣4'>"},
      {"(?i)straße", "search", "STRAßE", 0, "<re.Match object; span=(0, 6), match='STRAßE'>"},
      {".", "search", "\n", 0, "None"},
      {"a.c", "search", "a中c", 0, "<re.Match object; span=(0, 3), match='a中c'>"},
      {"(\\w)\\1", "search", "abccd", 0, "<re.Match object; span=(2, 4), match='cc'>"},
      {"(?P<x>a)(?P=x)", "search", "baab", 0, "<re.Match object; span=(1, 3), match='aa'>"},
      {"foo(?=bar)", "search", "foobaz foobar", 0, "<re.Match object; span=(7, 10), match='foo'>"},
      {"(?<!x)y", "search", "xyay", 0, "<re.Match object; span=(3, 4), match='y'>"},
      {"(?<=\\$)\\d+", "search", "cost $42", 0, "<re.Match object; span=(6, 8), match='42'>"},
      {"\\bcat\\b", "search", "concat cat", 0, "<re.Match object; span=(7, 10), match='cat'>"},
      {"(?x) a # a comment ends the pattern", "fullmatch", "a", 0, "<re.Match object; span=(0, 1), match='a'>"},
  };
  // The method text picks the mode. match is anchored at pos, search scans onward from pos, and
  // fullmatch must also end at the subject's end.
  for (const Case& c : cases) {
    PyValue p = compiled(c.pattern);
    // ^ and \A anchor at the true start of the subject, not at pos, so "^b" at 1 fails. A
    // lookbehind does see the characters before pos, so "(?<=a)b" at 1 matches.
    PyResult r = re_match(as_pattern(p), c.method, str(c.subject), c.pos);
    EXPECT_EQ(shown(r), c.expected) << c.pattern << " " << c.method << " " << c.subject << " @" << c.pos;
  }
}

TEST(RegexMatch, WhitespaceClassesCoverUnicodeSpaces) {
  PyValue p = compiled("\\s+");
  // \s must cover U+00A0 and U+2003. The span (1, 3) counts those two as two characters, although
  // in UTF-8 they take five bytes.
  PyResult m = re_match(as_pattern(p), "search", str("a\u00a0\u2003b"), 0);
  ASSERT_TRUE(m && m->is(Tag::Match));
  EXPECT_EQ(shown(match_groups(as_match(*m), "span", {})), "(1, 3)");
}

// The cache is keyed by the exact text, so a trailing space gives a different entry. It is also
// kept per thread: a compile on another thread gets its own box.
TEST(RegexCache, OneSharedPatternPerTextAndThread) {
  PyValue a = compiled("c[a-z]+he");
  PyValue b = compiled("c[a-z]+he");
  EXPECT_TRUE(a.same_payload(b));
  EXPECT_FALSE(a.same_payload(compiled("c[a-z]+he ")));

  // Written by the thread and read only after join(), so the read sees the thread's write.
  const py::Box* other = nullptr;
  std::thread t([&] {
    PyValue mine = compiled("c[a-z]+he");
    other = mine.box();
  });
  t.join();
  EXPECT_NE(other, a.box());
}

TEST(RegexCache, StaysWithinItsBound) {
  PyValue kept = compiled("kept");
  // Compiles 40 more distinct texts than the cap, so at least 40 entries must be evicted, whatever
  // the eviction order.
  for (size_t i = 0; i < PATTERN_CACHE_MAX_ENTRIES + 40; ++i) {
    std::string text = "p" + std::to_string(i);
    ASSERT_TRUE(re_compile(text).has_value());
  }
  EXPECT_LE(pattern_cache_size(), PATTERN_CACHE_MAX_ENTRIES);
  // An evicted pattern still lives in the values that hold it, and compiles again.
  EXPECT_EQ(shown(re_match(as_pattern(kept), "search", str("is kept"), 0)),
            "<re.Match object; span=(3, 7), match='kept'>");
  // A text that may have been evicted has to compile again without error.
  EXPECT_TRUE(re_compile("kept").has_value());
}

TEST(RegexErrors, CompileErrorsAreReErrorsWithoutPosition) {
  struct Case {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"abc\\", "re.error: bad escape (end of pattern)"},
      {"[a\\", "re.error: bad escape (end of pattern)"},
      {"(", "re.error: missing closing parenthesis"},
      {"a)", "re.error: unmatched closing parenthesis"},
      {"*a", "re.error: quantifier does not follow a repeatable item"},
      {"a{3,2}", "re.error: numbers out of order in {} quantifier"},
      {"(?P<n>a)(?P<n>b)", "re.error: two named subpatterns have the same name (PCRE2_DUPNAMES not set)"},
      {"a\\Cb", "re.error: using \\C is disabled by the application"},
  };
  // Every case must fail at compile time with kind Other and exactly the listed message, which
  // carries no offset into the pattern.
  for (const Case& c : cases) {
    PyResult r = re_compile(c.pattern);
    ASSERT_FALSE(r.has_value()) << c.pattern;
    EXPECT_EQ(r.error().kind, PyErrKind::Other) << c.pattern;
    EXPECT_EQ(r.error().message, c.message) << c.pattern;
  }
  // A failed compile leaves nothing behind: the same text fails again the same way.
  EXPECT_EQ(error_text(re_compile("(")), "re.error: missing closing parenthesis");
}

TEST(RegexErrors, CatastrophicBacktrackingEndsAsARunTimeError) {
  // On forty a's followed by b, (a+)+$ can split the run in exponentially many ways before $
  // fails. Each method must therefore stop at the match limit and report it as an error.
  PyValue p = compiled("(a+)+$");
  PyValue subject = str(std::string(40, 'a') + "b");
  for (const char* method : {"search", "match", "fullmatch"}) {
    PyResult r = re_match(as_pattern(p), method, subject, 0);
    ASSERT_FALSE(r.has_value()) << method;
    EXPECT_EQ(r.error().kind, PyErrKind::Other);
    EXPECT_EQ(r.error().message, "re.error: match limit exceeded") << method;
  }
  // split and sub run under the same limit and pass the same error through unchanged.
  EXPECT_EQ(error_text(re_split(as_pattern(p), subject.str(), 0)), "re.error: match limit exceeded");
  EXPECT_EQ(error_text(re_sub(as_pattern(p), str("x"), subject)), "re.error: match limit exceeded");
  // The same pattern still answers where it does not backtrack without end.
  EXPECT_EQ(shown(re_match(as_pattern(p), "search", str("baaa"), 0)), "<re.Match object; span=(1, 4), match='aaa'>");
}

TEST(RegexErrors, DeepNestingEndsAsARunTimeErrorToo) {
  // Each repetition of a group keeps a backtracking point: the depth bound stops it.
  PyValue p = compiled("(?:a|b)*c");
  // The d after the long run of a's means c never follows. The repetition therefore piles up more
  // backtracking points than MATCH_DEPTH_LIMIT allows.
  PyResult r = re_match(as_pattern(p), "match", str(std::string(MATCH_DEPTH_LIMIT + 10, 'a') + "dc"), 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::Other);
  // Only the "re.error: " prefix is checked, so whichever bound stops the match passes.
  EXPECT_EQ(r.error().message.rfind("re.error: ", 0), 0u) << r.error().message;
}

TEST(RegexErrors, MalformedUtf8SubjectIsAnErrorNotACrash) {
  PyValue p = compiled("a");
  // 0xFF never occurs in valid UTF-8. The literal is split so that the hex escape does not take
  // the following a as another hex digit.
  PyResult r = re_match(as_pattern(p), "search",
                        str("x\xff"
                            "a"),
                        0);
  ASSERT_FALSE(r.has_value());
  // Only the prefix is pinned, since the rest of the text describes where the bad byte sits.
  EXPECT_EQ(r.error().message.rfind("re.error: UTF-8 error", 0), 0u) << r.error().message;
}

TEST(PatternMethods, ArgumentsAreCheckedBeforeMatching) {
  PyValue p = compiled("b");
  auto call = [&](std::string_view name, std::vector<PyValue> args) { return shown(pattern_method(p, name, args)); };
  // Missing arguments and wrong argument types both come back as this kind.
  const std::string type = "error 3: ";
  // With no arguments, the message is the method's name followed by "()".
  EXPECT_EQ(call("match", {}), type + "match()");
  EXPECT_EQ(call("search", {}), type + "search()");
  EXPECT_EQ(call("split", {}), type + "split()");
  EXPECT_EQ(call("sub", {str("x")}), type + "sub()");
  EXPECT_EQ(call("match", {PyValue::from_int(5)}), type + "a str is required");
  EXPECT_EQ(call("sub", {str("x"), PyValue::from_int(5)}), type + "a str is required");
  EXPECT_EQ(call("split", {str("abc"), PyValue::from_float(1.0)}), type + "an integer is required");
  EXPECT_EQ(call("match", {str("ab"), PyValue::from_float(1.0)}), type + "an integer is required");
  // A position past 64 bits is refused with kind 6 rather than clamped like an ordinary
  // out-of-range position.
  EXPECT_EQ(call("match", {str("ab"), py::value_from_big_int(mpz_class(1) << 70)}),
            "error 6: an integer beyond 64 bits");
  // pattern_method refuses fullmatch and findall by their re name, even with valid arguments,
  // although re_match handles fullmatch itself.
  EXPECT_EQ(call("fullmatch", {str("b")}), "error 6: re.fullmatch");
  EXPECT_EQ(call("findall", {str("b")}), "error 6: re.findall");

  // True counts as the integer 1, as in Python, so matching starts at the b.
  EXPECT_EQ(call("match", {str("ab"), PyValue::from_bool(true)}), "<re.Match object; span=(1, 2), match='b'>");
  // Starting at 2 skips the b at index 1 and finds the one at 3.
  EXPECT_EQ(call("search", {str("abab"), PyValue::from_int(2)}), "<re.Match object; span=(3, 4), match='b'>");
  // maxsplit 1 cuts only at the first b and leaves "cbd" whole.
  EXPECT_EQ(call("split", {str("abcbd"), PyValue::from_int(1)}), "['a', 'cbd']");
  EXPECT_EQ(call("sub", {str("-"), str("abcb")}), "'a-c-'");
}

TEST(ReModule, FunctionsTakeATextOrACompiledPattern) {
  // The first argument may be pattern text or a value from compiled.
  auto call = [](std::string_view name, std::vector<PyValue> args) { return shown(re_module_call(name, args)); };
  // The repr doubles the backslash, as Python's repr of the pattern text does.
  EXPECT_EQ(call("compile", {str("a\\d")}), "re.compile('a\\\\d')");
  EXPECT_EQ(call("search", {str("\\d+"), str("ab12c")}), "<re.Match object; span=(2, 4), match='12'>");
  EXPECT_EQ(call("match", {str("\\d+"), str("ab12c")}), "None");
  EXPECT_EQ(call("fullmatch", {compiled("a|ab"), str("ab")}), "<re.Match object; span=(0, 2), match='ab'>");
  EXPECT_EQ(call("split", {str("[;,]\\s*"), str("a; b,c")}), "['a', 'b', 'c']");
  EXPECT_EQ(call("split", {str(","), str("a,b,c"), PyValue::from_int(1)}), "['a', 'b,c']");
  EXPECT_EQ(call("sub", {str("(\\w+)@"), str("<\\1>"), str("ann@ bob@")}), "'<ann> <bob>'");
  // The argument count is checked before the pattern is compiled, so "(" alone gives the
  // missing-argument error, not the compile error.
  EXPECT_EQ(call("search", {str("(")}), "error 3: search() missing an argument");
  EXPECT_EQ(call("search", {str("("), str("x")}), "error 7: re.error: missing closing parenthesis");
  EXPECT_EQ(call("search", {PyValue::from_int(1), str("x")}), "error 3: a str is required");
  // escape is refused as unsupported by name.
  EXPECT_EQ(call("escape", {str("x")}), "error 6: re.escape");
}

TEST(RegexText, ReprsCountCharactersAndQuoteTheText) {
  // Double quotes are chosen because the pattern contains a single quote.
  EXPECT_EQ(pattern_repr(compiled("it's")), "re.compile(\"it's\")");
  // The span counts é as one character, so "éb" runs from 1 to 3.
  PyValue m = *re_match(as_pattern(compiled("é(b)")), "search", str("aéb"), 0);
  EXPECT_EQ(match_repr(m), "<re.Match object; span=(1, 3), match='éb'>");
  PyValue tab = *re_match(as_pattern(compiled("\\t")), "search", str("x\t"), 0);
  // Control characters in the matched text are escaped in the repr.
  EXPECT_EQ(match_repr(tab), "<re.Match object; span=(1, 2), match='\\t'>");
}

}  // namespace
}  // namespace ov::pyre
