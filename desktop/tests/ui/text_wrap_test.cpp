// Wrapped text breaks at spaces and between list items only: tables of texts and widths with
// every character one unit wide, the NCA worked example's explanation and a list's text in the
// body font at many column widths.
#include "desktop/ui/text_wrap.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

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
#include "desktop/ui/page_widgets.h"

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

// The pieces of a paragraph, asked for from the start of each word as the wrapper asks.
std::vector<std::string_view> pieces_of(std::string_view text) {
  ItemBreaks breaks(text);
  std::vector<std::string_view> out;
  for (size_t at = text.find_first_not_of(' '); at < text.size(); at = text.find_first_not_of(' ', at)) {
    const size_t end = breaks.piece_end(at);
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

TEST(ItemBreaks, APieceEndsAtASpaceASemicolonOrACommaThatEndsAnItem) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"ab  cd", {"ab", "cd"}},
      {"a;b;1;2", {"a;", "b;", "1;", "2"}},  // a semicolon, between digits too
      // Inside brackets every comma ends an item; a closed list leaves a number after it whole.
      {"[1,2] 3,4", {"[1,", "2]", "3,4"}},
      {"{1,2} 3,4", {"{1,", "2}", "3,4"}},
      {"[[1,2],3,4]", {"[[1,", "2],", "3,", "4]"}},  // still inside the outer list
      {"1] [2,3]", {"1]", "[2,", "3]"}},             // a stray closing bracket opens nothing
      // Outside brackets a comma breaks unless it stands between two digits.
      {"1,234,567", {"1,234,567"}},
      {"x,y", {"x,", "y"}},
      {"a,5", {"a,", "5"}},
      {"t=0.5,k=2", {"t=0.5,", "k=2"}},
      // Never a look outside the text: a paragraph that opens with a comma breaks after it,
      // whatever digit lies before it.
      {std::string_view("9,5").substr(1), {",", "5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces_of(c.text), c.pieces) << c.text;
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

// A span of a mixed text: its text, how wide each of its characters is, and whether it is
// whole.
struct SpanText {
  std::string_view text;
  float unit = 1;
  bool whole = false;
};

WrappedText wrap_span_texts(std::span<const SpanText> parts, float width, BreakRule rule, std::string& joined) {
  joined.clear();
  std::vector<WrapSpan> spans;
  for (const SpanText& p : parts) {
    joined += p.text;
    spans.push_back(WrapSpan{joined.size(), [unit = p.unit](unsigned int) { return unit; }, p.whole});
  }
  return wrap_spans(joined, spans, width, rule);
}

TEST(WrapSpans, WordsRunOnAcrossSpansAndWholeSpansStayWhole) {
  struct Case {
    std::vector<SpanText> spans;
    float width;
    BreakRule rule;
    std::vector<std::string> lines;
  };
  const BreakRule ITEMS = BreakRule::ITEMS, SPACES = BreakRule::SPACES_ONLY;
  const Case cases[] = {
      // No break where one span meets the next without a space: "x²" is one word.
      {{{"ab"}, {"cd"}, {" e"}}, 4, ITEMS, {"abcd", "e"}},
      {{{"x"}, {"2", 0.5f}, {" + y"}}, 3, ITEMS, {"x2", "+ y"}},
      // A list in a span of its own breaks after its items, whatever runs before it.
      {{{"x"}, {" = "}, {"[1234,5.5,6]", 2}}, 14, ITEMS, {"x =", "[1234,", "5.5,6]"}},
      // Cut as the last resort, the rest of the cut item keeps to itself.
      {{{"x"}, {" = "}, {"[1234567,5.5,6]", 2}}, 10, ITEMS, {"x =", "[1234", "567,", "5.5,", "6]"}},
      // A whole span breaks at none of its spaces and is never cut.
      {{{"see "}, {"two words", 1, true}, {" then"}}, 6, ITEMS, {"see", "two words", "then"}},
      {{{"abcdefgh", 1, true}}, 3, ITEMS, {"abcdefgh"}},
      {{{"a "}, {"link", 1, true}, {",b"}}, 5, ITEMS, {"a", "link,", "b"}},
      // A bracket inside a link still opens a list, whose commas then end items.
      {{{"a,[b", 1, true}, {",1,2]"}}, 3, ITEMS, {"a,[b,", "1,", "2]"}},
      // An equation's text breaks at spaces only.
      {{{"f(x,y) = 1,5"}}, 7, SPACES, {"f(x,y)", "= 1,5"}},
      {{{"f(x,y) = 1,5"}}, 7, ITEMS, {"f(x,y)", "= 1,5"}},
      {{{"f(x,y)=g(a,b)"}}, 7, SPACES, {"f(x,y)=", "g(a,b)"}},
      {{{"f(x,y)=g(a,b)"}}, 7, ITEMS, {"f(x,", "y)=g(a,", "b)"}},
      {{{"a\n"}, {"\nb"}}, 5, ITEMS, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    std::string text;
    const WrappedText wrapped = wrap_span_texts(c.spans, c.width, c.rule, text);
    std::vector<std::string> lines;
    for (const WrappedLine& line : wrapped.lines) lines.emplace_back(text.substr(line.begin, line.end - line.begin));
    EXPECT_EQ(lines, c.lines) << text << " at " << c.width;
  }
}

TEST(WrapSpans, PiecesSplitALineWhereItsSpansMeet) {
  const SpanText parts[] = {{"x", 1}, {" = ", 1}, {"12 34", 2}, {" mg", 1}};
  std::string text;
  const WrappedText wrapped = wrap_span_texts(parts, 12, BreakRule::ITEMS, text);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.lines[0], (WrappedLine{0, 6, 8}));   // "x = 12"
  EXPECT_EQ(wrapped.lines[1], (WrappedLine{7, 12, 7}));  // "34 mg"
  const std::vector<WrappedPiece> pieces = {
      {0, 0, 0, 1, 0, 1}, {0, 1, 1, 4, 1, 3}, {0, 2, 4, 6, 4, 4}, {1, 2, 7, 9, 0, 4}, {1, 3, 9, 12, 4, 3},
  };
  EXPECT_EQ(wrapped.pieces, pieces);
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

// Mixed runs drawn by rich_text in a frame of their own, read back from the glyphs it drew: each
// visible character gives one quad, in the order of the text, and a line ends where the next
// glyph starts left of the one before.
class RichTextTest : public math_test::MathTest {
 protected:
  // The runs' joined text and the lines rich_text put it on at `width`, as byte ranges of it.
  std::vector<WrappedLine> drawn_lines(std::span<const TextRun> runs, float width, std::string& joined) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(4000, 4000);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("rich", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    const ImDrawList& painter = *ImGui::GetWindowDrawList();
    const int first = painter.VtxBuffer.Size;
    rich_text(runs, width, "value");

    joined.clear();
    std::vector<WrappedLine> lines;
    int quad = first;
    float last_x = -1;
    for (const TextRun& r : runs) {
      const size_t base = joined.size();
      joined += r.text;
      for (size_t pos = 0, n = 0; pos < r.text.size(); pos += n) {
        unsigned int c = 0;
        n = static_cast<size_t>(ImTextCharFromUtf8(&c, r.text.data() + pos, r.text.data() + r.text.size()));
        if (!r.font->FindGlyph(static_cast<ImWchar>(c))->Visible) continue;
        if (quad + 4 > painter.VtxBuffer.Size) {
          ADD_FAILURE() << "fewer glyphs drawn than \"" << joined << "\" holds at " << width;
          break;
        }
        const float x = painter.VtxBuffer[quad].pos.x;
        quad += 4;
        if (lines.empty() || x < last_x) lines.push_back(WrappedLine{base + pos, base + pos, 0});
        lines.back().end = base + pos + n;
        last_x = x;
      }
    }
    EXPECT_EQ(quad, painter.VtxBuffer.Size) << "more glyphs drawn than \"" << joined << "\" holds at " << width;
    ImGui::End();
    ImGui::EndFrame();
    return lines;
  }
};

bool ends_item(char c) { return c == ',' || c == ';'; }

TEST_F(RichTextTest, AValueBoxCutsOnlyAnItemWiderThanTheLine) {
  // A value box's runs: the name and " = " in the monospace font, the value in the heading
  // font, its unit in the body font.
  struct Case {
    std::string_view value;
    std::string_view unit;
  };
  const Case cases[] = {
      {"[1234567890123,9.87654,-0.000123456,42,9.87654]", " mg"},
      {"[[1234567890123,9.87654],[0.5,-2.25e-7]]", ""},
      {"[1234567890123, 9.87654, 2.5]", " L/h"},
      {"1234567890123.5", " kg"},
  };
  const ImFont& value_font = *fonts().heading;
  const CharAdvance advance = font_advance(value_font, 19.0f);
  int cuts = 0;
  for (const Case& c : cases) {
    const TextRun runs[] = {
        {fonts().monospace, 17.0f, INK, "x"},
        {fonts().monospace, 17.0f, INK, " = "},
        {&value_font, 19.0f, INK, c.value},
        {fonts().body, 16.0f, INK, c.unit},
    };
    for (float width = 60; width <= 320; width += 2.5f) {
      std::string text;
      const std::vector<WrappedLine> lines = drawn_lines(runs, width, text);
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const size_t at = lines[i].end;
        if (at != lines[i + 1].begin || ends_item(text[at - 1])) continue;  // at spaces or after an item
        // A cut: the item it is in (up to and with the comma after it) is wider than the line.
        const size_t start = text.find_last_of(" ,;", at - 1) + 1;
        const size_t end = std::min(text.find_first_of(" ,;", at), text.size() - 1) + 1;
        const std::string_view item = std::string_view(text).substr(start, end - start);
        EXPECT_LT(fitting_prefix(item, width, advance), item.size())
            << "\"" << item << "\" fits on a line of " << width << " but was cut after \""
            << text.substr(lines[i].begin, at - lines[i].begin) << "\"";
        ++cuts;
      }
    }
  }
  EXPECT_GT(cuts, 0);  // the narrow widths cut the long number: the check above is not vacuous
}

}  // namespace
}  // namespace desktop
