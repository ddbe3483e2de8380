// The cards a typed question leaves: the notice with its closest capabilities on any view, and
// the reading card on the page the answer opened, with the other readings as links.
#include <gtest/gtest.h>
#include <imgui.h>

#include "desktop/pages/ask_panels.h"
#include "desktop/pages/capability_page.h"
#include "page_driver.h"

namespace desktop::page_test {
namespace {

using AskPanelTest = PageTest;

// Builds a hit in the one topic and model these tests use; only the key and the shown name vary,
// so every hit here shares the model that the readings list compares against.
SearchHit hit(std::string key, std::string name) {
  return SearchHit{std::move(key), std::move(name), "Biomechanics", "Biomedical Science", "biomedical_science", 0};
}

// Two closest capabilities with BMI first, so the link "closest/0" reports bmed_bmi and
// "closest/1" reports bmed_bmr.
AskNotice notice() {
  return AskNotice{"No capability reads this question.",
                   {hit("bmed_bmi", "Body mass index"), hit("bmed_bmr", "Basal metabolic rate")}};
}

// The third value has an empty unit, which the card prints as "n = 3" with no trailing space. The
// others list bmr, bmi and poiseuille; the panel leaves out whichever one is the open page.
AskAnswer answer_on_bmi(bool answered) {
  AskAnswer a;
  a.hit = hit("bmed_bmi", "Body mass index");
  a.values = {{"m", "70", "kg"}, {"h", "1.75", "m"}, {"n", "3", ""}};
  a.others = {hit("bmed_bmr", "Basal metabolic rate"), hit("bmed_bmi", "Body mass index"),
              hit("bmed_poiseuille_vessel_flow", "Poiseuille flow")};
  a.outcome = answered ? "SOLVED" : "NEEDS_INPUT";
  // Only an unanswered answer carries a message, and the card shows it in place of a result.
  a.message = answered ? "" : "Give a value for h.";
  a.answered = answered;
  return a;
}

TEST(AskTexts, TrimsUnicodeWhiteSpaceAndJoinsTheValuesRead) {
  // The no-break space U+00A0 and the em space U+2003 are trimmed along with the ASCII tab and
  // newline.
  EXPECT_EQ(trim_white_space(" \t\u00a0BMI of 70 kg\u2003\n"), "BMI of 70 kg");
  EXPECT_EQ(trim_white_space("   "), "");
  // Bytes that are not valid UTF-8 are kept. The spaces beside them are inner spaces, so nothing
  // at all is trimmed.
  EXPECT_EQ(trim_white_space("\xff x \xfe"), "\xff x \xfe");  // broken bytes are not space
  const AnswerValue values[] = {{"m", "70", "kg"}, {"n", "3", ""}};
  // Values are joined with ", ". An empty unit adds nothing, so the output reads "n = 3" and not
  // "n = 3 ".
  EXPECT_EQ(read_values_text(values), "Read from the question: m = 70 kg, n = 3.");
}

TEST_F(AskPanelTest, TheNoticeShowsOnEveryViewAndItsLinksReportTheCapability) {
  // The spaces around the question check that the shown question is trimmed; a later check finds
  // no trailing spaces left.
  app.ask_text = "  how tall is a giraffe  ";
  app.ask_notice = notice();
  frame();
  EXPECT_NE(text().find("Not read"), std::string::npos);
  EXPECT_NE(text().find("Your question: how tall is a giraffe"), std::string::npos);
  EXPECT_EQ(text().find("giraffe  "), std::string::npos);
  EXPECT_NE(text().find("No capability reads this question."), std::string::npos);
  EXPECT_NE(text().find("Closest capabilities:"), std::string::npos);
  EXPECT_NE(text().find("Basal metabolic rate (Biomedical Science)"), std::string::npos);

  open("bmed_bmi");
  frame();
  EXPECT_NE(text().find("Not read"), std::string::npos);
  EXPECT_NE(text().find("BIOMEDICAL SCIENCE · BIOMECHANICS"), std::string::npos);  // the header beneath it

  // Clicking a closest capability takes the notice away (and opens that page).
  click("closest/1");
  // The click clears the notice in the state at once. The frame after it shows that the card is
  // gone.
  EXPECT_FALSE(app.ask_notice.has_value());
  frame();
  EXPECT_EQ(text().find("Not read"), std::string::npos);

  // The panel itself reports the hit clicked.
  const AskNotice n = notice();
  std::optional<SearchHit> clicked;
  // The panel is driven by hand, as click() does it, so its return value can be read: one frame to
  // lay out, one to move, one to press and one to release. `clicked` is overwritten each frame, so
  // the hit checked is the one the release frame returned.
  frame([&] { clicked = ask_notice_panel("q", n, palette(true), app.fonts); });
  EXPECT_FALSE(clicked.has_value());
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = seen("closest/0").centre();
  frame([&] { clicked = ask_notice_panel("q", n, palette(true), app.fonts); });
  io.MouseDown[0] = true;
  frame([&] { clicked = ask_notice_panel("q", n, palette(true), app.fonts); });
  io.MouseDown[0] = false;
  frame([&] { clicked = ask_notice_panel("q", n, palette(true), app.fonts); });
  ASSERT_TRUE(clicked.has_value());
  EXPECT_EQ(clicked->key, "bmed_bmi");
}

TEST_F(AskPanelTest, TheReadingCardShowsOnTheAnswersOwnPage) {
  app.ask_text = "Body mass index: m = 70 kg, h = 1.75 m";
  // With the page opened by hand and answer_capability unset, the answer alone draws no reading
  // card.
  app.ask_answer = answer_on_bmi(true);
  open("bmed_bmi");
  frame();
  EXPECT_EQ(text().find("Read as:"), std::string::npos);  // not opened for the answer

  app.answer_capability = CapabilityRef{"biomedical_science", "bmed_bmi"};
  frame();
  EXPECT_NE(text().find("Read as:"), std::string::npos);
  EXPECT_NE(text().find("Body mass index"), std::string::npos);
  EXPECT_EQ(text().find("(your choice)"), std::string::npos);
  EXPECT_NE(text().find("Your question: Body mass index: m = 70 kg, h = 1.75 m"), std::string::npos);
  // The values come from the answer's list and not from the typed text: "n = 3" is shown even
  // though the question never names n.
  EXPECT_NE(text().find("Read from the question: m = 70 kg, h = 1.75 m, n = 3."), std::string::npos);
  EXPECT_NE(text().find("Or read as:"), std::string::npos);
  EXPECT_NE(text().find("Poiseuille flow"), std::string::npos);
  EXPECT_EQ(text().find("(Biomedical Science)"), std::string::npos);  // same model: names alone
  EXPECT_TRUE(has_widget("or read as/0"));
  EXPECT_TRUE(has_widget("or read as/1"));
  // BMI is both the open page and one of the others, so only two of the three hits become links.
  EXPECT_FALSE(has_widget("or read as/2"));  // the page's own capability is left out

  // Not answered: the message shows.
  app.ask_answer = answer_on_bmi(false);
  frame();
  EXPECT_NE(text().find("Give a value for h."), std::string::npos);
}

TEST_F(AskPanelTest, AnotherReadingIsMarkedAsChosenAndItsLinksReportTheCapability) {
  app.ask_text = "q";
  app.ask_answer = answer_on_bmi(false);
  CapabilityPage& p = open("bmed_poiseuille_vessel_flow");
  app.answer_capability = CapabilityRef{"biomedical_science", "bmed_poiseuille_vessel_flow"};
  frame();
  // On a page that is one of the other readings, the card marks the choice and leaves out the
  // values read and the message, which belong to the BMI reading.
  EXPECT_NE(text().find("(your choice)"), std::string::npos);
  EXPECT_EQ(text().find("Read from the question"), std::string::npos);
  EXPECT_EQ(text().find("Give a value for h."), std::string::npos);

  // A capability the answer does not list gets no card.
  app.answer_capability = CapabilityRef{"biomedical_science", "bmed_larmor_frequency"};
  // Both the page key and answer_capability move to larmor, so the card is missing only because
  // the answer does not list larmor. Both are put back before the panel is called directly.
  p.key = "bmed_larmor_frequency";
  frame();
  EXPECT_EQ(text().find("Read as:"), std::string::npos);
  p.key = "bmed_poiseuille_vessel_flow";
  app.answer_capability = CapabilityRef{"biomedical_science", "bmed_poiseuille_vessel_flow"};

  const AskAnswer a = answer_on_bmi(false);
  std::optional<SearchHit> clicked;
  auto body = [&] {
    std::optional<SearchHit> c = ask_reading_panel(builtin_models()[0], p, palette(true), app.fonts, false, "q", a);
    // Only hits that a frame returned are kept, so a later frame that returns nothing does not
    // erase the click.
    if (c) clicked = c;
  };
  frame(body);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = seen("or read as/1").centre();
  frame(body);
  io.MouseDown[0] = true;
  frame(body);
  io.MouseDown[0] = false;
  frame(body);
  ASSERT_TRUE(clicked.has_value());
  EXPECT_EQ(clicked->key, "bmed_bmi");  // bmr, bmi; poiseuille is the page
}

TEST_F(AskPanelTest, ReadingsOfAnotherModelNameTheirModel) {
  SearchHit other = hit("other_key", "Other thing");
  other.model_id = "another_model";
  other.model_display = "Another Model";
  frame([&] {
    // The hit's model_id differs from that of the first built-in model, so its name gains the
    // model's display name in brackets.
    alternative_readings_list(std::vector<SearchHit>{other}, palette(false), app.fonts, builtin_models()[0]);
  });
  EXPECT_NE(text().find("Other thing (Another Model)"), std::string::npos);
}

}  // namespace
}  // namespace desktop::page_test
