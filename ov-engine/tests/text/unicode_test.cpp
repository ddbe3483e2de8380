// Unicode helpers: UTF-8 walking and character positions, full case mappings with the final
// sigma, and the character properties behind Python's str predicates.
#include <gtest/gtest.h>

#include <string>

#include "ov/text/unicode.h"

namespace ov::text {
namespace {

TEST(TextUtf8, DecodesEncodesAndCountsCharacters) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  EXPECT_EQ(code_points(s), (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(char_count(s), 4u);
  std::string back;
  for (char32_t cp : code_points(s)) append_utf8(back, cp);
  EXPECT_EQ(back, s);
  EXPECT_EQ(encode_utf8(0xD800), "\xEF\xBF\xBD");  // a surrogate is not a character
  EXPECT_EQ(encode_utf8(0x110000), "\xEF\xBF\xBD");
  EXPECT_FALSE(decode_utf8(s, s.size()).has_value());
}

TEST(TextUtf8, PositionsCountCharactersNotBytes) {
  const std::string s = "h\xC3\xA9llo\xF0\x9F\x98\x80!";  // héllo😀!
  struct Case {
    size_t index, offset;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{5, 6}, Case{6, 10}, Case{7, 11}}) {
    EXPECT_EQ(byte_offset(s, c.index), c.offset);
    EXPECT_EQ(char_index(s, c.offset), c.index);
  }
  EXPECT_EQ(byte_offset(s, 99), s.size());
  EXPECT_EQ(char_index(s, 99), 7u);
}

TEST(TextUtf8, IllFormedInputIsFoundAndDecodesAsReplacement) {
  struct Case {
    std::string text;
    std::optional<size_t> first_bad;
  };
  const Case cases[] = {
      {"plain \xC3\xA9", std::nullopt},
      {"ab\xFF", 2},
      {"\xC3", 0},              // cut short
      {"x\xE2\x82", 1},         // cut short
      {"\xC0\xAF", 0},          // overlong
      {"ok\xED\xA0\x80", 2},    // surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\x80", 0},              // stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.first_bad) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text), !c.first_bad.has_value());
  }
  // A loop over ill-formed text still advances and ends.
  EXPECT_EQ(code_points("a\xE2\x82z\xFF"), (std::vector<char32_t>{U'a', 0xFFFD, U'z', 0xFFFD}));
}

struct CaseMapping {
  const char* in;
  const char* out;
};

TEST(TextCase, FullMappingsMayChangeLength) {
  const CaseMapping upper[] = {
      {"stra\xC3\x9F"
       "e",
       "STRASSE"},                           // ß -> SS
      {"\xEF\xAC\x81", "FI"},                // ﬁ ligature
      {"\xC5\x89", "\xCA\xBCN"},             // ŉ -> ʼN
      {"\xE1\xBE\xB3", "\xCE\x91\xCE\x99"},  // ᾳ -> ΑΙ
      {"i\xC4\xB1", "II"},                   // dotless ı in the root locale
      {"\xC3\xA9t\xC3\xA9 42", "\xC3\x89T\xC3\x89 42"},
  };
  for (const CaseMapping& c : upper) EXPECT_EQ(to_upper(c.in), c.out) << c.in;
  const CaseMapping lower[] = {
      {"\xC4\xB0", "i\xCC\x87"},  // İ -> i + combining dot
      {"HELLO W\xC3\x96RLD", "hello w\xC3\xB6rld"},
      {"\xC7\x85", "\xC7\x86"},  // titlecase ǅ
  };
  for (const CaseMapping& c : lower) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
  const CaseMapping fold[] = {
      {"Stra\xC3\x9F"
       "e",
       "strasse"},
      {"\xE1\xBA\x9E", "ss"},    // capital ẞ
      {"\xCF\x82", "\xCF\x83"},  // ς folds to σ
      {"MASSE", "masse"},
  };
  for (const CaseMapping& c : fold) EXPECT_EQ(casefold(c.in), c.out) << c.in;
}

TEST(TextCase, CapitalSigmaLowersToFinalFormAtAWordEnd) {
  // Σ is final after a cased letter when no cased letter follows; apostrophes and combining
  // marks between are skipped on both sides.
  const CaseMapping cases[] = {
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος
      {"\xCE\x9F\xCE\xA3 \xCE\x9F", "\xCE\xBF\xCF\x82 \xCE\xBF"},                // ΟΣ Ο
      {"\xCE\xA3", "\xCF\x83"},                                                  // alone
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // word start
      {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},                  // inside
      {"\xCE\x91\xCE\xA3'", "\xCE\xB1\xCF\x82'"},                                // ΑΣ'
      {"\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},                // ΑΣ'Α
      {"\xCE\x91'\xCC\x81\xCE\xA3", "\xCE\xB1'\xCC\x81\xCF\x82"},                // Α'◌́Σ
      {"1\xCE\xA3", "1\xCF\x83"},                                                // after a digit
      {"\xCE\x91\xCE\xA3\xCE\xA3", "\xCE\xB1\xCF\x83\xCF\x82"},                  // ΑΣΣ
  };
  for (const CaseMapping& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(TextCase, TitleCutsOnlyAtSpaces) {
  const CaseMapping cases[] = {
      {"hello world", "Hello World"},
      {"hello-world", "Hello-world"},
      {"  aBC", "  Abc"},
      {"a  b ", "A  B "},
      {"", ""},
      {"\xC3\x9F"
       "x",
       "SSx"},  // the first letter's full upper case
      {"\xEF\xAC\x81le", "FIle"},
      {"1ST PLACE", "1st Place"},
      {"\xCE\x91\xCE\xA3", "\xCE\x91\xCF\x83"},  // the rest is lowered as a text of its own
      {"\xCE\x91\xCE\x91\xCE\xA3", "\xCE\x91\xCE\xB1\xCF\x82"},
      {"tab\tsep", "Tab\tsep"},
  };
  for (const CaseMapping& c : cases) EXPECT_EQ(to_title(c.in), c.out) << c.in;
}

TEST(TextProperties, PythonStrPredicates) {
  struct Case {
    char32_t cp;
    bool alpha, decimal, digit, numeric, space;
  };
  const Case cases[] = {
      {U'a', true, false, false, false, false},
      {0xE9, true, false, false, false, false},     // é
      {0x02B0, true, false, false, false, false},   // modifier letter ʰ (Lm)
      {0x0345, false, false, false, false, false},  // combining ypogegrammeni: Alphabetic, not L*
      {U'7', false, true, true, true, false},
      {0x0663, false, true, true, true, false},    // Arabic-Indic three
      {0x00B2, false, false, true, true, false},   // superscript two
      {0x2460, false, false, true, true, false},   // circled one
      {0x00BD, false, false, false, true, false},  // one half
      {0x4E94, true, false, false, true, false},   // the ideograph five
      {0x2167, false, false, false, true, false},  // Roman numeral eight (Nl)
      {U' ', false, false, false, false, true},
      {0x001C, false, false, false, false, true},  // file separator: isspace, not White_Space
      {0x00A0, false, false, false, false, true},
      {0x200B, false, false, false, false, false},  // zero width space is neither
      {U'_', false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_alpha(c.cp), c.alpha) << std::hex << unsigned(c.cp);
    EXPECT_EQ(is_decimal(c.cp), c.decimal) << std::hex << unsigned(c.cp);
    EXPECT_EQ(is_digit(c.cp), c.digit) << std::hex << unsigned(c.cp);
    EXPECT_EQ(is_numeric(c.cp), c.numeric) << std::hex << unsigned(c.cp);
    EXPECT_EQ(is_alnum(c.cp), c.alpha || c.numeric) << std::hex << unsigned(c.cp);
    EXPECT_EQ(is_space(c.cp), c.space) << std::hex << unsigned(c.cp);
  }
}

TEST(TextProperties, WhiteSpaceAlphabeticAndNumberCategories) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,
                            0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t cp : white) EXPECT_TRUE(is_white_space(cp)) << std::hex << unsigned(cp);
  for (char32_t cp : {char32_t{0x1C}, char32_t{0x200B}, char32_t{0xFEFF}, char32_t{'x'}, char32_t{0x180E}})
    EXPECT_FALSE(is_white_space(cp)) << std::hex << unsigned(cp);

  EXPECT_TRUE(is_alphabetic(0x0345));  // Alphabetic though not a letter category
  EXPECT_TRUE(is_alphabetic(0x2167));  // Roman numerals are Alphabetic
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_number_category(0x00B2));   // No
  EXPECT_TRUE(is_number_category(0x2167));   // Nl
  EXPECT_TRUE(is_number_category(U'9'));     // Nd
  EXPECT_FALSE(is_number_category(0x4E94));  // numeric in value, but a letter (Lo)
  EXPECT_TRUE(is_cased(U'A'));
  EXPECT_FALSE(is_cased(U'1'));
}

}  // namespace
}  // namespace ov::text
