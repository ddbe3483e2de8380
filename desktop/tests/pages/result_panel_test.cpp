// The answer as the page shows it: headlines, value rows cut at 1,500 characters with every
// digit on the clipboard, the timing line, the explanation, and figure cards with and without
// their image.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <set>

#include "desktop/pages/result_panel.h"
#include "page_driver.h"

namespace desktop::page_test {
namespace {

using ResultTest = PageTest;

// Counts non-overlapping occurrences: each search resumes just past the end of the previous match.
size_t count_of(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The fixed elapsed time of 0.42 ms is what makes the page draw the exact timing line "Computed in
// 0.42 ms on this computer." that the value-row test looks for.
ComputeResult solved(std::vector<ResultRow> rows) {
  ComputeResult r;
  r.outcome = "SOLVED";
  r.solved = true;
  r.rows = std::move(rows);
  r.elapsed_ms = 0.42;
  return r;
}

// Returns exactly `chars` characters. For 2000: "[" plus 400 copies of "1.5, " reaches 2001, the
// resize keeps 1993, and "42.125]" brings it back to 2000.
std::string long_list(size_t chars) {
  // Ends in a number found nowhere else.
  std::string out = "[";
  while (out.size() < chars) out += "1.5, ";
  out.resize(chars - 7);
  // Overwriting the last kept character keeps 42.125 from running into a cut-off "1.5".
  out.back() = ' ';
  out += "42.125]";
  return out;
}

TEST(ResultTexts, HeadlinesByOutcome) {
  // Outcomes not in the map fall back to "Not computed", and so does the lowercase "solved", so
  // the match is case-sensitive.
  const std::pair<const char*, const char*> cases[] = {
      {"SOLVED", "Answer"},
      {"NO_SOLUTION", "No admissible answer"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
      {"AMBIGUOUS", "More than one reading"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"MISSING_INPUT", "A value is missing"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"NEEDS_INPUT", "Not computed"},
      {"INTERNAL_ERROR", "Not computed"},
      {"solved", "Not computed"},
  };
  for (const auto& [outcome, expected] : cases) EXPECT_EQ(headline(outcome), expected) << outcome;
}

TEST(ResultTexts, ElapsedTimeByItsSize) {
  // The precision follows the size before rounding. Below 10 there are two decimals (0.42), below
  // 100 one (12.3, and 99.99 rounds up to "100.0"), and from 100 on none (1235).
  const std::pair<double, const char*> cases[] = {
      {0.42, "0.42 ms"}, {0.004, "0.00 ms"},     {12.34, "12.3 ms"},       {99.99, "100.0 ms"},
      {100.0, "100 ms"}, {1234.5678, "1235 ms"}, {std::nan(""), "NaN ms"}, {INFINITY, "inf ms"},
  };
  for (const auto& [ms, time] : cases) {
    EXPECT_EQ(elapsed_text(ms), "Computed in " + std::string(time) + " on this computer.") << ms;
  }
  // A huge time keeps all its digits.
  const std::string huge = elapsed_text(1e300);
  // 1e300 is written in fixed notation with every digit of the double, not in exponent form.
  EXPECT_TRUE(huge.starts_with("Computed in 1000000000000000052504760255204420248704468581108159154915854"));
  // The only point is the sentence's closing full stop, so the number itself has no decimal point.
  EXPECT_EQ(huge.find('.'), huge.size() - 1);
}

TEST(ResultTexts, LongValuesAreCutByCharactersNotBytes) {
  EXPECT_EQ(shown_value("22.8571"), "22.8571");
  const std::string exact(SHOWN_VALUE_CHARS, 'x');
  EXPECT_EQ(shown_value(exact), exact);
  std::string greek;
  // Each α is two bytes in UTF-8, so a cut of SHOWN_VALUE_CHARS characters is twice that many
  // bytes, plus the " …" marker.
  for (int i = 0; i < 2000; ++i) greek += "α";
  const std::string cut = shown_value(greek);
  EXPECT_EQ(cut.size(), 2 * SHOWN_VALUE_CHARS + std::string_view(" …").size());
  EXPECT_TRUE(cut.ends_with("α …"));
  // The copied text is the exact value, a space and the unit. With no unit, only the value is
  // copied.
  EXPECT_EQ(copy_text({"BMI", "", "22.9", "22.857142857142858", "kg/m^2"}), "22.857142857142858 kg/m^2");
  EXPECT_EQ(copy_text({"n", "", "3", "3", ""}), "3");
}

TEST_F(ResultTest, ValueRowsShowTheCutValueAndCopyEveryDigit) {
  CapabilityPage& p = open("bmed_bmi");
  const std::string list = long_list(2000);
  p.result =
      solved({{"BMI", "body mass index", "22.8571", "22.857142857142858", "kg/m^2"}, {"series", "", list, list, ""}});
  p.result->assumptions = {"adult", "at rest"};
  p.result->title = "Body mass index";
  frame();
  EXPECT_NE(text().find("Answer"), std::string::npos);
  EXPECT_NE(text().find("22.8571"), std::string::npos);
  EXPECT_NE(text().find("body mass index"), std::string::npos);
  EXPECT_NE(text().find("Assumes: adult; at rest"), std::string::npos);
  EXPECT_NE(text().find("Computed in 0.42 ms on this computer."), std::string::npos);
  EXPECT_NE(text().find(" …"), std::string::npos);
  // 42.125 sits only at the end of the list, past the cut, so it does not appear in the drawn box.
  EXPECT_EQ(text().find(std::string("42.125")), std::string::npos);  // not shown in the box
  EXPECT_NE(text().find("No figure is drawn for these inputs."), std::string::npos);

  click("copy:BMI");
  EXPECT_STREQ(ImGui::GetClipboardText(), "22.857142857142858 kg/m^2");
  click("copy:series");
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), list);

  // The value line's hover text holds the whole value.
  const SeenWidget copy = seen("copy:series");
  // Puts the mouse 300 pixels left of the copy button, on the row's value line. After two frames
  // the hover text with the whole value is among the drawn texts.
  ImGui::GetIO().MousePos = ImVec2(copy.min.x - 300, copy.centre().y);
  frames(2);
  EXPECT_NE(text().find(std::string("42.125")), std::string::npos);
}

TEST_F(ResultTest, AnUnsolvedAnswerShowsOnlyItsMessage) {
  CapabilityPage& p = open("bmed_bmi");
  ComputeResult r;
  r.outcome = "NEEDS_INPUT";
  r.message = "Give a value for h.";
  r.rows = {{"BMI", "", "1", "1", ""}};
  r.explanation = "should not show";
  // With an outcome other than SOLVED, the rows, the explanation, the timing line and the
  // no-figure note stay hidden even though they are set.
  p.result = r;
  frame();
  EXPECT_NE(text().find("Not computed"), std::string::npos);
  EXPECT_NE(text().find("Give a value for h."), std::string::npos);
  EXPECT_FALSE(has_widget("copy:BMI"));
  EXPECT_EQ(text().find("Computed in"), std::string::npos);
  EXPECT_EQ(text().find("should not show"), std::string::npos);
  EXPECT_EQ(text().find("No figure is drawn"), std::string::npos);
}

TEST_F(ResultTest, ExplanationAndNoFigureNoteWhileNotBusy) {
  CapabilityPage& p = open("bmed_bmi");
  p.result = solved({{"BMI", "", "22.8571", "22.857142857142858", "kg/m^2"}});
  p.result->explanation = "A body mass index of 22.9 kg/m^2 lies in the usual range.";
  // While busy, the explanation of the current answer still shows, but the no-figure note is held
  // back.
  p.busy = true;
  frame();
  EXPECT_NE(text().find("What this means"), std::string::npos);
  EXPECT_NE(text().find("lies in the usual range."), std::string::npos);
  EXPECT_EQ(text().find("No figure is drawn"), std::string::npos);  // a new answer is coming
}

TEST_F(ResultTest, FigureCardsShowTheImageOrWhyThereIsNone) {
  CapabilityPage& p = open("bmed_bmi");
  p.result = solved({{"BMI", "", "22.8571", "22.857142857142858", "kg/m^2"}});
  std::vector<RenderedFigure> figures(3);
  for (size_t i = 0; i < figures.size(); ++i) {
    figures[i].slug = "f" + std::to_string(i);
    figures[i].title = "Figure title " + std::to_string(i);
    figures[i].caption = "Figure caption " + std::to_string(i);
    // Figure 1 gets no image, so exactly one card says it could not be drawn. The other two are
    // uploaded through the RecordingStore, which hands out ids from 101 upward.
    if (i != 1) figures[i].image = std::make_shared<const FigureImage>(FigureImage{{}, 1040, 680});
  }
  p.figures = upload_figure_textures(textures, std::move(figures));
  frame();
  EXPECT_NE(text().find("FIGURES FOR THESE INPUTS"), std::string::npos);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(text().find("Figure title " + std::to_string(i)), std::string::npos);
    EXPECT_NE(text().find("Figure caption " + std::to_string(i)), std::string::npos);
  }
  EXPECT_EQ(count_of(text(), "This figure could not be drawn."), 1u);
  EXPECT_EQ(text().find("No figure is drawn"), std::string::npos);

  // Each image is drawn with its own texture.
  std::set<ImTextureID> drawn;
  // Walks every draw command of the last frame and skips the font atlas texture. What remains are
  // the figure textures, and two distinct ids mean each image had its own.
  for (const ImDrawList* list : std::span(ImGui::GetDrawData()->CmdLists, ImGui::GetDrawData()->CmdListsCount)) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != ImGui::GetIO().Fonts->TexID) drawn.insert(cmd.TextureId);
    }
  }
  EXPECT_EQ(drawn.size(), 2u);
}

}  // namespace
}  // namespace desktop::page_test
