// Wrapped text breaks at spaces and between list items only: tables of texts and widths with
// every character one unit wide, the NCA worked example's explanation and a list's text in the
// body font at many column widths.
#include "desktop/ui/text_wrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../math/math_fixture.h"
#include "desktop/compute/compute.h"
#include "desktop/data/capability_form.h"
#include "desktop/data/index_records.h"

namespace desktop {
namespace {

float one_unit(unsigned int) { return 1.0f; }

std::vector<std::string> lines_of(std::string_view text, float width) {
  std::vector<std::string> out;
  for (const WrappedLine& line : wrap_text(text, width, one_unit))
    out.emplace_back(text.substr(line.begin, line.end - line.begin));
  return out;
}

struct WrapCase {
  std::string_view text;
  float width;
  std::vector<std::string> lines;
};

TEST(WrapText, BreaksOnlyAtSpaces) {
  const WrapCase cases[] = {
      // A number is one word: never "5." and "76825".
      {"The half-life is 5.76825 h.", 20, {"The half-life is", "5.76825 h."}},
      {"3.14159 2.71828", 10, {"3.14159", "2.71828"}},
      {"1,234,567.89 mg/kg", 12, {"1,234,567.89", "mg/kg"}},
      {"AUC(0-inf)=1.5e-3, t1/2=0.693/k", 18, {"AUC(0-inf)=1.5e-3,", "t1/2=0.693/k"}},
      {"a b c", 3, {"a b", "c"}},
      {"ab cd", 5, {"ab cd"}},               // an exact fit stays on the line
      {"word   next", 6, {"word", "next"}},  // the spaces broken at belong to no line
      {"end   ", 10, {"end"}},
      {"  indent word", 20, {"  indent word"}},  // a paragraph's leading spaces stay
      {"α β γ", 3, {"α β", "γ"}},                // characters, not bytes, are measured
      {"abc\n\nd e", 3, {"abc", "", "d e"}},     // line feeds always break
      {"", 10, {""}},
      {"a b c", 0, {"a b c"}},  // no width: line feeds only
      {"x\ny", -1, {"x", "y"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

TEST(WrapText, ListsWithoutSpacesBreakBetweenTheirItemsNeverInsideANumber) {
  const WrapCase cases[] = {
      {"[5.86511896218e-82,6.1015553515e-73,0.0000574645922203]",
       20,
       {"[5.86511896218e-82,", "6.1015553515e-73,", "0.0000574645922203]"}},
      {"[5.86511896218e-82,6.1015553515e-73,0.0000574645922203]",
       40,
       {"[5.86511896218e-82,6.1015553515e-73,", "0.0000574645922203]"}},
      {"[[1,2],[3,4]]", 6, {"[[1,", "2],[3,", "4]]"}},
      {"[[1,2],[3,4]]", 7, {"[[1,2],", "[3,4]]"}},
      {"[1,234,567]", 4, {"[1,", "234,", "567]"}},  // in a list, a comma ends an item
      {"{\"a\":1,\"b\":-2.5}", 9, {"{\"a\":1,", "\"b\":-2.5}"}},
      {"a;b;c", 2, {"a;", "b;", "c"}},
      {"x,y z", 2, {"x,", "y", "z"}},
      {"n = 1,234,567 cases", 12, {"n =", "1,234,567", "cases"}},  // outside brackets: one number
      {"0,5 mg", 3, {"0,5", "mg"}},
      {"t = 1, 2, 3", 5, {"t =", "1, 2,", "3"}},
      {"a, b", 2, {"a,", "b"}},
      {"[1,2]; [3]", 6, {"[1,2];", "[3]"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

TEST(WrapText, AWordWiderThanTheLineIsCutAsTheLastResort) {
  const WrapCase cases[] = {
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"x abcdefghij y", 4, {"x", "abcd", "efgh", "ij y"}},
      {"abc", 0.5f, {"a", "b", "c"}},     // a line holds at least one character
      {"αβγδ", 2, {"αβ", "γδ"}},          // never inside a character
      {"\xff\xfe", 1, {"\xff", "\xfe"}},  // invalid bytes are characters of their own
  };
  for (const WrapCase& c : cases) EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.text << " at " << c.width;

  // An unbreakable 10,000-character word fills whole lines and loses nothing.
  const std::string word(10000, 'w');
  const std::vector<WrappedLine> lines = wrap_text(word, 80, one_unit);
  ASSERT_EQ(lines.size(), 125u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].begin, i * 80);
    EXPECT_EQ(lines[i].end, (i + 1) * 80);
    EXPECT_EQ(lines[i].width, 80);
  }
}

TEST(WrapText, LineWidthsAreWhatTheLinesHold) {
  const std::string_view text = "  ab cde  f";
  const std::vector<WrappedLine> lines = wrap_text(text, 8, one_unit);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (WrappedLine{0, 8, 8}));  // "  ab cde"
  EXPECT_EQ(lines[1], (WrappedLine{10, 11, 1}));
}

// Every break of `lines` is at spaces or after a comma or semicolon, except a cut inside a word
// wider than `width`; no line but such a cut piece is wider than `width`.
void expect_breaks_at_spaces(std::string_view text, const std::vector<WrappedLine>& lines, float width,
                             const CharAdvance& advance) {
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string_view between = text.substr(lines[i].end, lines[i + 1].begin - lines[i].end);
    if (!between.empty()) {
      EXPECT_EQ(between.find_first_not_of(' '), std::string_view::npos) << "broken at \"" << between << "\"";
      continue;
    }
    if (lines[i].end > 0 && (text[lines[i].end - 1] == ',' || text[lines[i].end - 1] == ';')) continue;
    const size_t start =
        text.rfind(' ', lines[i].end) == std::string_view::npos ? 0 : text.rfind(' ', lines[i].end) + 1;
    const size_t end = std::min(text.find(' ', lines[i].end), text.size());
    const std::string_view word = text.substr(start, end - start);
    EXPECT_LT(fitting_prefix(word, width, advance), word.size())
        << "\"" << word << "\" fits in " << width << " but was cut";
  }
  for (const WrappedLine& line : lines) {
    if (line.width > width) {
      EXPECT_EQ(fitting_prefix(text.substr(line.begin, line.end - line.begin), width, advance), 1u);
    }
  }
}

class WrapInFont : public math_test::MathTest {};

TEST_F(WrapInFont, TheNcaExplanationKeepsEveryNumberWhole) {
  const std::optional<CapabilityForm> form = build_form("bmed_pk_nca_iv_bolus");
  ASSERT_TRUE(form.has_value());
  const ComputeOutput out = compute(builtin_models()[0], *form);
  ASSERT_TRUE(out.result.solved) << out.result.message;
  ASSERT_TRUE(out.result.explanation.has_value());
  const std::string& text = *out.result.explanation;
  ASSERT_NE(text.find("5.76825"), std::string::npos) << text;  // the number the toolkit split

  const ImFont& font = *fonts().body;
  const CharAdvance advance = font_advance(font, 14.5f);
  for (float width = 60; width <= 1200; width += 3.5f) {
    const std::vector<WrappedLine> lines = wrap_text(text, width, font, 14.5f);
    expect_breaks_at_spaces(text, lines, width, advance);
    std::string joined;
    for (const WrappedLine& line : lines) {
      const std::string_view shown = std::string_view(text).substr(line.begin, line.end - line.begin);
      EXPECT_NE(shown, "5.") << "at " << width;
      joined += shown;
    }
    std::string unspaced = text;
    std::erase(unspaced, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, unspaced) << "characters lost at " << width;
  }
}

TEST_F(WrapInFont, AListOfNumbersBreaksOnlyAfterItsCommas) {
  // A list's text as it is copied and shown on hover: no space after its commas.
  std::string text = "[";
  double x = 5.86511896218e-82;
  for (int i = 0; i < 40; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(i % 3 == 0 ? -x : x);
    text += i % 2 == 0 ? "e-82" : "";
    x = x * 7.3 + 0.0000574645922203;
  }
  text += ']';
  const ImFont& font = *fonts().body;
  const CharAdvance advance = font_advance(font, 14.5f);
  int cuts = 0;
  for (float width = 40; width <= 700; width += 7.5f) {
    const std::vector<WrappedLine> lines = wrap_text(text, width, font, 14.5f);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].end, lines[i + 1].begin);  // nothing left out
      if (text[lines[i].end - 1] == ',') continue;
      // Else only an item (with the comma after it) wider than the line is cut.
      const size_t start = text.rfind(',', lines[i].end - 1) + 1;
      const size_t end = std::min(text.find(',', lines[i].end) + 1, text.size());
      const std::string_view item = std::string_view(text).substr(start, end - start);
      EXPECT_LT(fitting_prefix(item, width, advance), item.size()) << "\"" << item << "\" cut at " << width;
      ++cuts;
    }
    EXPECT_EQ(lines.back().end, text.size());
  }
  EXPECT_GT(cuts, 0);  // the narrowest widths cut items: the check above is not vacuous
}

TEST_F(WrapInFont, MeasuresAsTheToolkitDoes) {
  const ImFont& font = *fonts().body;
  const std::string_view text = "Clearance CL = 0.173287 L/h · V = 10 L — ±5 %";
  const std::vector<WrappedLine> lines = wrap_text(text, 10000, font, 14.5f);
  ASSERT_EQ(lines.size(), 1u);
  const float toolkit = font.CalcTextSizeA(14.5f, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  EXPECT_NEAR(lines[0].width, toolkit, 1e-3);
}

}  // namespace
}  // namespace desktop
