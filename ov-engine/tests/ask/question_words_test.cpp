// Tests of the word layer: tokens of typed text, normalised words, content words and the
// expansion of a query word against a vocabulary.
#include "ov/ask/words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov::ask {
namespace {

// "W:text", "N:text", "L:text", "S:text", with a leading "_" when space_before is false.
std::vector<std::string> shapes(std::string_view text) {
  // Each token becomes its kind and raw text, with "_" marking a token glued to the one before it,
  // so a whole tokenisation compares as one vector.
  std::vector<std::string> out;
  for (const QuestionToken& t : tokenize_question(text)) {
    const char* kind = t.token_kind == TokenKind::Word     ? "W:"
                       : t.token_kind == TokenKind::Number ? "N:"
                       : t.token_kind == TokenKind::List   ? "L:"
                                                           : "S:";
    out.push_back(std::string(t.space_before ? "" : "_") + kind + t.raw_text);
  }
  return out;
}

TEST(TokenizeQuestion, CutsTextsIntoTokenKinds) {
  struct Case {
    std::string_view text;
    std::vector<std::string> tokens;
  };
  // "2e5s" splits into 2 and e5s, while "2e5 s" keeps the exponent. A list token needs two or more
  // comma-separated numbers and a closing bracket, and is rewritten with single spaces. "(5)",
  // "()", a word inside, a trailing comma and an unclosed bracket all fall back to symbols.
  const Case cases[] = {
      {"Body mass index: m = 70 kg, h = 1.75 m",
       {"W:Body", "W:mass", "W:index", "_S::", "W:m", "S:=", "N:70", "W:kg", "_S:,", "W:h", "S:=", "N:1.75", "W:m"}},
      {"2e5s", {"N:2", "_W:e5s"}},
      {"2e5 s", {"N:2e5", "W:s"}},
      {"(1, 2, 3)", {"L:(1, 2, 3)"}},
      {"( 1 ,2 )", {"L:(1, 2)"}},
      {"(5)", {"S:(", "_N:5", "_S:)"}},
      {"()", {"S:(", "_S:)"}},
      {"(1, a)", {"S:(", "_N:1", "_S:,", "W:a", "_S:)"}},
      {"(1, 2,)", {"S:(", "_N:1", "_S:,", "N:2", "_S:,", "_S:)"}},
      {"[1, [2, 3]]", {"L:[1, [2, 3]]"}},
      {"[1, 2", {"S:[", "_N:1", "_S:,", "N:2"}},
      {"\u2265 3", {"S:>", "_S:=", "N:3"}},
      {"a \u00D7 b \u00B7 c", {"W:a", "S:*", "W:b", "S:*", "W:c"}},
      {"m\u00B2 cm\u00B3 t\u00BD", {"W:m\u00B2", "W:cm\u00B3", "W:t\u00BD"}},
      {"5\u00B0C", {"N:5", "_S:\u00B0", "_W:C"}},
      {"x-1", {"W:x", "_S:-", "_N:1"}},
      {"x -1", {"W:x", "N:-1"}},
      {"a=-3", {"W:a", "_S:=", "_N:-3"}},
      {"70kg", {"N:70", "_W:kg"}},
      {"half-life Young's x- y'", {"W:half-life", "W:Young's", "W:x", "_S:-", "W:y", "_S:'"}},
      {"5. and .5", {"N:5", "_S:.", "W:and", "N:.5"}},
      {"\u2212 5 \u201Cq\u201D", {"S:-", "N:5", "S:\"", "_W:q", "_S:\""}},
      {"   \t\n", {}},
      {"", {}},
  };
  // ≥ becomes > and =, and × and · become *. Superscripts stay inside their word, while the degree
  // sign is a symbol. A minus glued to a word is a symbol, but it starts a number after a space or
  // "=". U+2212 and curly quotes map to ASCII.
  for (const Case& c : cases) EXPECT_EQ(shapes(c.text), c.tokens) << c.text;
}

TEST(TokenizeQuestion, ReadsNumberValuesWithSignsAndRanges) {
  struct Case {
    std::string_view text;
    double value;
  };
  // A leading "+" or a bare "." belongs to the number. Overflow reads as ±infinity and underflow
  // as 0, rather than failing.
  const Case cases[] = {{".5", 0.5},
                        {"+.5", 0.5},
                        {"-2.5e-3", -2.5e-3},
                        {"1e999", std::numeric_limits<double>::infinity()},
                        {"-1e999", -std::numeric_limits<double>::infinity()},
                        {"1e-999", 0.0},
                        {"70", 70.0}};
  for (const Case& c : cases) {
    TokenList t = tokenize_question(c.text);
    ASSERT_EQ(t.size(), 1u) << c.text;
    EXPECT_EQ(t[0].token_kind, TokenKind::Number) << c.text;
    EXPECT_EQ(t[0].number_value, c.value) << c.text;
  }
  TokenList words = tokenize_question("Dose");
  // A word token carries NaN as its number value and keeps a lowercased copy of its text.
  EXPECT_TRUE(std::isnan(words[0].number_value));
  EXPECT_EQ(words[0].lower_text, "dose");
}

TEST(TokenizeQuestion, BoundsCharactersAndTokens) {
  // 2500 characters: only the first 2000 count, so the word cut at the boundary is 2000 - 1996.
  std::string text(1996, ' ');
  text += "abcdefgh" + std::string(496, 'x');
  TokenList cut = tokenize_question(text);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].raw_text, "abcd");

  // 1000 tokens are cut to MAX_QUESTION_TOKENS.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "a ";
  EXPECT_EQ(tokenize_question(many).size(), MAX_QUESTION_TOKENS);

  // Unclosed brackets and ill-formed bytes read as tokens, never past the text.
  std::string odd(1500, '[');
  // Neither byte can start valid UTF-8 text.
  odd += "\xFF\xC0";
  EXPECT_LE(tokenize_question(odd).size(), MAX_QUESTION_TOKENS);
}

TEST(NormalizeWord, ReducesPluralsAndNamesGreekLetters) {
  // Long -ies words end in -y, but the four-letter "ties" and "lies" keep -ie. Endings in -ss,
  // -us, -is and -as, as well as "times" and "its", are left alone. A Greek letter or the micro
  // sign is named only when it stands alone, as "μs" shows.
  const std::pair<std::string_view, std::string_view> cases[] = {{"studies", "study"}, {"frequencies", "frequency"},
                                                                 {"ties", "tie"},      {"times", "times"},
                                                                 {"gas", "gas"},       {"class", "class"},
                                                                 {"virus", "virus"},   {"analysis", "analysis"},
                                                                 {"doses", "dose"},    {"\u03BC", "mu"},
                                                                 {"\u00B5", "mu"},     {"\u0394", "delta"},
                                                                 {"\u03C9", "omega"},  {"lies", "lie"},
                                                                 {"its", "its"},       {"\u03BCs", "\u03BCs"}};
  for (const auto& [word, normal] : cases) EXPECT_EQ(normalize_word(word), normal) << word;
}

TEST(ContentWords, DropsStopWordsAndSplitsHyphens) {
  using V = std::vector<std::string>;
  // Repeated words are kept, as m appears twice.
  EXPECT_EQ(content_words("Body mass index: m = 70 kg, h = 1.75 m"), (V{"body", "mass", "index", "m", "kg", "h", "m"}));
  EXPECT_EQ(content_words("Young's modulus"), (V{"young", "modulus"}));
  // A hyphenated word is kept whole and then followed by its parts, the plural "drugs" becomes
  // "drug", and the possessive "'s" is dropped.
  EXPECT_EQ(content_words("What is the half-life of drugs?"), (V{"half-life", "half", "life", "drug"}));
  // "values" normalises to "value", a stop word.
  EXPECT_EQ(content_words("the out-of-range values"), (V{"out-of-range", "range"}));
  EXPECT_EQ(content_words("what's given"), V{});
}

TEST(ExpandWord, WeighsExactPrefixAndNearWords) {
  const std::vector<std::string> vocab = {"clear",  "clearance", "dose",       "dosing", "drug",  "half", "halve",
                                          "hazard", "he",        "hematocrit", "rate",   "ratio", "x",    "xy"};
  struct Case {
    std::string_view word;
    bool open_end;
    std::vector<std::pair<std::string, float>> expected;
  };
  // An exact word weighs 1.0. A closed word of three or more letters gains prefix matches at 0.7,
  // while "he" gains none. An open-ended word gains completions at 0.85, but the one-letter "x"
  // does not pick up "xy".
  const Case cases[] = {
      {"x", true, {{"x", 1.0f}}},
      {"xy", false, {{"xy", 1.0f}}},
      {"he", false, {{"he", 1.0f}}},
      {"he", true, {{"he", 1.0f}, {"hematocrit", 0.85f}}},
      {"cle", false, {{"clear", 0.7f}, {"clearance", 0.7f}}},
      {"dose", false, {{"dose", 1.0f}}},  // "dosing" is three edits away
  };
  for (const Case& c : cases) {
    std::vector<WordExpansion> got = expand_word(vocab, c.word, c.open_end);
    ASSERT_EQ(got.size(), c.expected.size()) << c.word;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].word, c.expected[i].first) << c.word;
      EXPECT_EQ(got[i].weight, c.expected[i].second) << c.word;
    }
  }
  // Four to six characters: one edit at 0.65 ("rate" -> "ratio" is two edits).
  std::vector<WordExpansion> half = expand_word(vocab, "halv", false);
  ASSERT_EQ(half.size(), 2u);
  EXPECT_EQ(half[0].word, "halve");  // the prefix first
  EXPECT_EQ(half[0].weight, 0.7f);
  EXPECT_EQ(half[1].word, "half");
  EXPECT_EQ(half[1].weight, 0.65f);
  // Seven or more: one edit 0.65, two edits 0.5.
  std::vector<WordExpansion> far = expand_word(vocab, "clearence", false);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far[0].word, "clearance");
  EXPECT_EQ(far[0].weight, 0.65f);
  // "hematokrid" is two substitutions from "hematocrit".
  std::vector<WordExpansion> two = expand_word(vocab, "hematokrid", false);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].weight, 0.5f);
  EXPECT_TRUE(expand_word({}, "dose", true).empty());
}

TEST(ExpandWord, KeepsTheFortyBestInWeightThenByteOrder) {
  std::vector<std::string> vocab;
  // Sixty words share the prefix "abc", so each matches at 0.7. "abd", if it matches at all, ranks
  // below them.
  for (int i = 0; i < 60; ++i) vocab.push_back("abc" + std::to_string(100 + i));
  vocab.push_back("abd");
  // The vocabulary is sorted, as the index's own vocabulary is.
  std::sort(vocab.begin(), vocab.end());
  std::vector<WordExpansion> got = expand_word(vocab, "abc", false);
  // Only forty are kept, and among equal weights the byte order puts abc100 through abc139 first.
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(got.front().word, "abc100");
  EXPECT_EQ(got.back().word, "abc139");
}

}  // namespace
}  // namespace ov::ask
