// The number-text, assignment and formula readers, each by a table of texts they take apart or
// refuse.
#include "ov/figures/readers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ov::figures {
namespace {

TEST(ReadNumberText, SplitsNumberAndUnit) {
  struct Case {
    std::string_view text;
    std::optional<double> value;
    std::string_view unit;
  };
  // The escaped bytes before 3.5e2 act as a minus sign, as the expected -350 shows. "2e" keeps the
  // dangling e as its unit. Texts with operators, brackets, a second decimal point, an exponent
  // past the double range, or a unit begun by a slash after a space are refused, as are empty text
  // and a bare sign, point or unit.
  const Case cases[] = {
      {"70 kg", 70, "kg"},
      {"\xE2\x88\x92"
       "3.5e2 mg/L",
       -350, "mg/L"},
      {"2e", 2, "e"},
      {".5", 0.5, ""},
      {"+12", 12, ""},
      {"  1.75 m  ", 1.75, "m"},
      {"3E-2kg", 0.03, "kg"},
      {"3 + 4", std::nullopt, ""},
      {"(3)", std::nullopt, ""},
      {"1e400", std::nullopt, ""},
      {"5 /s", std::nullopt, ""},
      {"1.2.3", std::nullopt, ""},
      {"-", std::nullopt, ""},
      {".", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"kg", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::optional<NumberText> got = read_number_text(c.text);
    // A wrong accept or refuse stops the loop at once, since the checks below dereference the
    // expected value.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->value, *c.value) << c.text;
      EXPECT_EQ(got->unit, c.unit) << c.text;
    }
  }
}

TEST(ReadAssignments, AcceptsAtMostSixDistinctTruthValues) {
  // Both = and : separate name from value. In "a = true, b: 0" the 0 for b starts at offset 13.
  std::optional<std::vector<Assignment>> two = read_assignments("a = true, b: 0");
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].name, "a");
  EXPECT_EQ((*two)[1].value_start, 13u);
  // Upper-case TRUE is accepted; its span is the half-open [4, 8) over the four letters.
  std::optional<std::vector<Assignment>> upper = read_assignments("x = TRUE");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ((*upper)[0].value_start, 4u);
  EXPECT_EQ((*upper)[0].value_end, 8u);
  // Refused: a repeated name, a word that is not a truth value, a value run into letters, a name
  // starting with a digit, empty or missing parts, and seven assignments.
  for (std::string_view bad :
       {"a=1 a=0", "a = yes", "a=1b", "1a=1", "", "a", "a =", "a=1, b=0, c=1, d=0, e=1, f=0, g=1"})
    EXPECT_FALSE(read_assignments(bad).has_value()) << bad;
  // Six assignments separated by semicolons are still accepted, so ';' works as a separator like
  // ','.
  EXPECT_TRUE(read_assignments("a=1; b=0; c=1; d=0; e=1; f=0").has_value());
  // "a=1" plus 397 spaces is exactly 400 characters and passes; one more space is refused, so
  // trailing blanks count toward the length limit.
  std::string exact = "a=1" + std::string(397, ' ');
  EXPECT_TRUE(read_assignments(exact).has_value());
  EXPECT_FALSE(read_assignments(exact + " ").has_value());
}

TEST(ReadFormula, FindsVariablesBetweenOperators) {
  struct Case {
    std::string_view text;
    std::optional<std::vector<std::string>> vars;
  };
  // Variables come back in first-seen order, and case tells them apart. A constant 1 may sit
  // beside variables, but a lone variable, a formula of constants only, arithmetic or comparison
  // signs, other digits and a seventh variable are all refused.
  const Case cases[] = {
      {"(a and not b) or c", std::vector<std::string>{"a", "b", "c"}},
      {"A xor a", std::vector<std::string>{"A", "a"}},
      {"p implies q", std::vector<std::string>{"p", "q"}},
      {"p => q", std::vector<std::string>{"p", "q"}},
      {"p \xE2\x86\x92 q", std::vector<std::string>{"p", "q"}},
      {"a1 -> b_2", std::vector<std::string>{"a1", "b_2"}},
      {"x <-> y & 1", std::vector<std::string>{"x", "y"}},
      {"a", std::nullopt},
      {"a + b", std::nullopt},
      {"1 or 0", std::nullopt},
      {"a - b", std::nullopt},
      {"a < b", std::nullopt},
      {"a & 2", std::nullopt},
      {"a & 1b", std::nullopt},
      {"a and b and c and d and e and f and g", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Formula> f = read_formula(c.text);
    ASSERT_EQ(f.has_value(), c.vars.has_value()) << c.text;
    if (f) {
      EXPECT_EQ(f->variables, *c.vars) << c.text;
    }
  }
  // All three occurrences are kept even though b repeats; the second one, a, spans [4, 5).
  std::optional<Formula> f = read_formula("b | a | b");
  ASSERT_TRUE(f.has_value());
  ASSERT_EQ(f->occurrences.size(), 3u);
  EXPECT_EQ(f->occurrences[1].start, 4u);
  EXPECT_EQ(f->occurrences[1].end, 5u);
}

}  // namespace
}  // namespace ov::figures
