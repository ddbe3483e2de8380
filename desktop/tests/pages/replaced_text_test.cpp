// A field whose text was replaced while it had no focus, or brought back by Esc, shows that text
// from its start when it is next activated; the field a person is typing in keeps what is typed.
#include <gtest/gtest.h>
#include <imgui.h>

#include <imgui_internal.h>

#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "desktop/pages/open_page.h"
#include "desktop/search/ask.h"
#include "page_driver.h"

namespace desktop::page_test {
namespace {

// Far wider than the field: typing it scrolls the field sideways.
constexpr std::string_view LONG_MASS = "70.0000000000000000000000000000000000000000000000000000000000000000000001";
constexpr std::string_view BMI_QUESTION = "Body mass index: m = 70 kg, h = 1.75 m";

class ReplacedTextTest : public PageTest {
 protected:
  InputRow& mass() { return page().form.rows.front(); }
  const ImGuiInputTextState& edit_state() const { return GImGui->InputTextState; }

  // m typed over with the long value, the field left scrolled to its end.
  void type_long_mass() {
    click("value:m");
    press(ImGuiKey_A, true);
    type(LONG_MASS);
    ASSERT_EQ(active_id(), seen("value:m").id);
    ASSERT_GT(edit_state().ScrollX, 0.0f) << "the value did not scroll the field";
  }

  // A click on the page's empty bottom corner, where no widget is: the field gives the focus
  // up and the toolkit keeps its edit state.
  void click_nowhere() {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(WINDOW_WIDTH - 5, WINDOW_HEIGHT - 5);
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
};

TEST_F(ReplacedTextTest, AFieldShowsTheTextPutBackOrPutInFromItsStart) {
  // Each leaves m without the focus, holding "70", after the long value was typed into it.
  const std::pair<std::string_view, std::function<void()>> writers[] = {
      {"Esc, which brings the old text back",
       [&] {
         press(ImGuiKey_Escape);
         frames(30);  // so that the next click is no double click
       }},
      {"Reset",
       [&] {
         click_nowhere();
         click("Reset");
       }},
      {"the page opened again",
       [&] {
         click_nowhere();
         open_capability(app, "biomedical_science", "bmed_bmi", false);
         frame();
       }},
      {"a question's values",
       [&] {
         click_nowhere();
         AskResult read = ask(BMI_QUESTION);
         ASSERT_TRUE(std::holds_alternative<AskAnswer>(read));
         app.ask_answer = std::get<AskAnswer>(std::move(read));
         open_from_answer(app, "biomedical_science", "bmed_bmi");
         frame();
       }},
  };
  for (const auto& [writer, write] : writers) {
    SCOPED_TRACE(writer);
    open("bmed_bmi");
    frame();
    type_long_mass();
    ASSERT_EQ(mass().value_text, LONG_MASS);
    write();
    ASSERT_EQ(active_id(), 0u);
    ASSERT_EQ(mass().value_text, "70");

    click("value:m");
    ASSERT_EQ(active_id(), seen("value:m").id);
    EXPECT_EQ(edit_state().ScrollX, 0.0f);  // the text drawn from its first character
    EXPECT_EQ(mass().value_text, "70");
    type("5");  // the cursor where the click put it, after the text
    EXPECT_EQ(mass().value_text, "705");
    click_nowhere();
  }
}

TEST_F(ReplacedTextTest, TheFieldBeingTypedInKeepsItsTextAndTheFocus) {
  open("bmed_bmi");
  frame();
  type_long_mass();
  mass().value_text = "70";  // written while the field is being edited
  frame();
  EXPECT_EQ(active_id(), seen("value:m").id);
  type("5");
  EXPECT_EQ(mass().value_text, std::string(LONG_MASS) + "5");
}

}  // namespace
}  // namespace desktop::page_test
