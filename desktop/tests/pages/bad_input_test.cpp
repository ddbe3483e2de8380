// Whatever reaches the page's fields and texts: a pasted 100,000 characters, control characters,
// right-to-left text and broken UTF-8 are edited, drawn and sent without a crash, and the frames
// that show them stay short because the computing happens on a worker.
#include <gtest/gtest.h>
#include <imgui.h>

#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/pages/capability_page.h"
#include "page_driver.h"

namespace desktop::page_test {
namespace {

using BadInputTest = PageTest;

TEST_F(BadInputTest, APastedHundredThousandCharactersAreEditedDrawnAndSent) {
  CapabilityPage& p = open("bmed_bmi");
  frame();
  std::string pasted;
  while (pasted.size() < 100'000) pasted += "7 ש ";
  pasted.resize(100'000);
  ImGui::SetClipboardText(pasted.c_str());
  click("value:m");
  press(ImGuiKey_A, true);
  press(ImGuiKey_V, true);
  ASSERT_EQ(p.form.rows.front().value_text.size(), pasted.size());
  press(ImGuiKey_Enter);
  EXPECT_EQ(app.request_counter, 1u);

  // Drawing the page with it, and with the engine's answer to it, takes a frame's time.
  apply_reply();
  ASSERT_TRUE(p.result.has_value());
  EXPECT_FALSE(p.result->solved);
  const auto start = std::chrono::steady_clock::now();
  frames(10);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(BadInputTest, ControlCharactersAreNotTypedAndRightToLeftTextIs) {
  CapabilityPage& p = open("bmed_bmi");
  frame();
  click("unit:h");
  press(ImGuiKey_A, true);
  type("\x01\x1b\x7f\tc\u200fm\u202e");
  EXPECT_EQ(p.form.rows.back().unit_text, "c\u200fm\u202e");
  replace("value:h", "١٫٧٥ متر");
  EXPECT_EQ(p.form.rows.back().value_text, "١٫٧٥ متر");
  frame();
}

TEST_F(BadInputTest, AnyTextInTheStateIsDrawn) {
  CapabilityPage& p = open("bmed_bmi");
  std::string huge(100'000, 'x');
  for (size_t i = 0; i < huge.size(); i += 97) huge[i] = ' ';
  const std::string odd = std::string("a\0b\n\r\x01\xff\xfe\xc3", 10) + "עברית\u202e" + huge;
  for (InputRow& row : p.form.rows) {
    row.value_text = odd;
    row.unit_text = odd;
    row.label = odd;
  }
  ComputeResult r;
  r.outcome = "SOLVED";
  r.solved = true;
  r.rows = {{odd, odd, odd, odd, odd}};
  r.title = odd;
  r.assumptions = {odd, odd};
  r.explanation = odd;
  r.elapsed_ms = -1e308;
  p.result = r;
  p.name = odd;
  p.topic = odd;
  app.ask_text = odd;
  app.ask_notice = AskNotice{odd, {SearchHit{"k", odd, odd, odd, "biomedical_science", 0}}};
  app.ask_answer = AskAnswer{};
  app.ask_answer->hit = SearchHit{"bmed_bmi", odd, odd, odd, "biomedical_science", 0};
  app.ask_answer->values = {{odd, odd, odd}};
  app.ask_answer->message = odd;
  app.answer_capability = CapabilityRef{"biomedical_science", "bmed_bmi"};
  frames(3);
  EXPECT_NE(text().find("Read as:"), std::string::npos);
  hover("copy:" + odd);
  click("value:m");
  frames(2);
  for (float width : {20.0f, -5.0f, std::nanf("")}) {  // far too narrow for anything
    column_width = width;
    frames(2);
  }
}

TEST_F(BadInputTest, TextsOfAnyLengthCostAScreenOfDrawing) {
  CapabilityPage& p = open("bmed_bmi");
  std::string long_text;
  while (long_text.size() < 100'000) long_text += "The terminal half-life is 5.76825 h. ";
  long_text.insert(50'000, std::string(10'000, 'w') + " ");  // wider than any line
  ComputeResult r;
  r.outcome = "SOLVED";
  r.solved = true;
  r.rows = {{"BMI", "", "22.8571", "22.857142857142858", "kg/m^2"}};
  r.explanation = long_text;
  p.result = r;
  std::vector<RenderedFigure> figures(1);
  figures[0].slug = "f";
  figures[0].title = "A figure";
  figures[0].caption = long_text;
  p.figures = upload_figure_textures(textures, std::move(figures));

  // The page in a view 800 points tall, scrolled to the middle of the explanation.
  float scroll = 0;
  const auto in_view = [&] {
    ImGui::SetNextWindowScroll(ImVec2(0, scroll));
    ImGui::BeginChild("view", ImVec2(0, 800));
    capability_page(app, palette(app.dark), column_width);
    scroll = ImGui::GetScrollMaxY() / 3;
    ImGui::EndChild();
  };
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) frame(in_view);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_GT(scroll, 5'000.0f);  // the texts are laid out in full, and tall
  // Drawn whole, the two texts would be 800,000 vertices (four a character).
  EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 100'000);
}

}  // namespace
}  // namespace desktop::page_test
