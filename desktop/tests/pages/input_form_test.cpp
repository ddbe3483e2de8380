// The input form operated as a person would: values and units typed into the fields, Compute,
// Reset and Enter, the focus an answered question hands over, and the drop-down entries.
#include <gtest/gtest.h>
#include <imgui.h>

#include "desktop/pages/input_form.h"
#include "page_driver.h"

namespace desktop::page_test {
namespace {

using FormTest = PageTest;

const ResultRow* row_named(const CapabilityPage& page, std::string_view name) {
  // Returns null both when there is no result yet and when no row has that name, so callers assert
  // that the row is non-null before they read it.
  if (!page.result) return nullptr;
  for (const ResultRow& row : page.result->rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

InputRow& input(CapabilityPage& page, std::string_view symbol) {
  for (InputRow& row : page.form.rows) {
    if (row.symbol == symbol) return row;
  }
  // A missing symbol fails the test, but the first row is still returned so that the caller gets a
  // reference to use.
  ADD_FAILURE() << "no input " << symbol;
  return page.form.rows.front();
}

// The worked example gives the height in metres. Its BMI copy text is recorded, and 175 cm must
// then give exactly the same text.
TEST_F(FormTest, AHeightInCentimetresGivesTheSameIndexAsInMetres) {
  CapabilityPage& p = open("bmed_bmi");
  frame();
  click("Compute");
  EXPECT_EQ(app.request_counter, 1u);
  EXPECT_TRUE(p.busy);
  apply_reply();
  // The ternary guards the failure message against a missing result.
  ASSERT_TRUE(p.result && p.result->solved) << (p.result ? p.result->message : "");
  const ResultRow* in_metres = row_named(p, "BMI");
  ASSERT_NE(in_metres, nullptr);
  const std::string expected = in_metres->copy_text;

  frame();
  replace("value:h", "175");
  replace("unit:h", "cm");
  EXPECT_EQ(input(p, "h").value_text, "175");
  EXPECT_EQ(input(p, "h").unit_text, "cm");
  click("Compute");
  EXPECT_EQ(app.request_counter, 2u);
  apply_reply();
  ASSERT_TRUE(p.result && p.result->solved) << p.result->message;
  const ResultRow* in_centimetres = row_named(p, "BMI");
  ASSERT_NE(in_centimetres, nullptr);
  EXPECT_EQ(in_centimetres->copy_text, expected);
  frame();
  // The answer section is drawn only on the frame after the reply is applied.
  EXPECT_NE(text().find("Answer"), std::string::npos);
}

TEST_F(FormTest, ResetRestoresTheWorkedExampleAndComputesIt) {
  CapabilityPage& p = open("bmed_bmi");
  // Held by value, so Reset can later be checked to restore every field exactly, units included.
  const std::vector<InputRow> example = p.form.rows;
  frame();
  replace("value:m", "not a mass");
  replace("unit:h", "furlong");
  ASSERT_NE(p.form.rows, example);
  EXPECT_EQ(app.request_counter, 0u);  // editing alone computes nothing

  click("Reset");
  EXPECT_EQ(p.form.rows, example);
  // Reset both restores the example and starts a compute, so the counter moves to 1 and the page
  // goes busy.
  EXPECT_EQ(app.request_counter, 1u);
  EXPECT_TRUE(p.busy);

  // While that compute runs Compute is disabled, and Reset still starts a new one.
  click("Compute");
  // The Compute button is disabled while the page is busy, so the counter stays at 1. Reset then
  // moves it to 2, and apply_reply takes only the reply to request 2.
  EXPECT_EQ(app.request_counter, 1u);
  click("Reset");
  EXPECT_EQ(app.request_counter, 2u);
  apply_reply();
  EXPECT_FALSE(p.busy);
  ASSERT_TRUE(p.result.has_value());
  EXPECT_TRUE(p.result->solved) << p.result->message;
}

TEST_F(FormTest, EnterInAFieldRequestsOneCompute) {
  CapabilityPage& p = open("bmed_bmi");
  frame();
  click("value:m");
  ASSERT_EQ(active_id(), seen("value:m").id);
  // Enter is held for five frames, yet only one request is made, and the field stops being active.
  press(ImGuiKey_Enter, false, 5);  // held: the field lets go once
  EXPECT_EQ(app.request_counter, 1u);
  EXPECT_EQ(active_id(), 0u);

  // In the unit field as well, and while the page is busy.
  ASSERT_TRUE(p.busy);
  click("unit:h");
  press(ImGuiKey_KeyPadEnter);
  // Enter in a field still computes while the page is busy, unlike the Compute button.
  EXPECT_EQ(app.request_counter, 2u);

  // Leaving a field without Enter computes nothing.
  click("value:m");
  press(ImGuiKey_Tab);
  EXPECT_EQ(app.request_counter, 2u);
  // Collects the reply to the latest request before the test ends.
  apply_reply();
}

TEST_F(FormTest, TheFocusSymbolPutsTheCursorInThatFieldOnce) {
  open("bmed_bmi");
  frame();
  // The page takes the symbol during one frame and activates the field on the next, as the checks
  // that follow show.
  app.focus_input = "h";
  frame();
  EXPECT_FALSE(app.focus_input.has_value());  // taken by the page
  frame();
  EXPECT_EQ(active_id(), seen("value:h").id);
  // The field opens with its example value selected, so typing replaces that value instead of
  // appending to it.
  type("1.8");  // over the selected example value
  EXPECT_EQ(input(page(), "h").value_text, "1.8");
}

TEST_F(FormTest, DropDownsOfferTheirChoicesAndTheDefault) {
  // A required list has no default entry and marks the current value "b". An optional list with an
  // empty value gets a leading "— default —" entry with an empty value, and that entry is the one
  // marked.
  EXPECT_EQ(choice_list(std::vector<std::string>{"a", "b"}, true, "b"),
            (std::vector<ChoiceEntry>{{"a", false, "a"}, {"b", true, "b"}}));
  EXPECT_EQ(choice_list(std::vector<std::string>{"a", "b"}, false, ""),
            (std::vector<ChoiceEntry>{{"— default —", true, ""}, {"a", false, "a"}, {"b", false, "b"}}));

  InputRow row;
  row.input_type = "boolean";
  EXPECT_EQ(drop_down_choices(row), (std::vector<std::string>{"true", "false"}));
  // Required and empty shows "— choose —"; optional and empty shows "— default —"; a set value
  // shows as itself.
  EXPECT_EQ(drop_down_text(row), "— choose —");
  row.required = false;
  EXPECT_EQ(drop_down_text(row), "— default —");
  row.value_text = "false";
  EXPECT_EQ(drop_down_text(row), "false");
  row.input_type = "number";
  EXPECT_FALSE(drop_down_choices(row).has_value());
  // An optional number says it may be left empty, a required number gets no hint, and a vector
  // shows an example list.
  EXPECT_EQ(editor_hint(row), "leave empty for the default");
  row.required = true;
  EXPECT_EQ(editor_hint(row), "");
  row.input_type = "vector";
  EXPECT_EQ(editor_hint(row), "e.g. 1, 2, 3");
}

TEST_F(FormTest, ChoosingFromADropDownSetsOrEmptiesTheValue) {
  CapabilityPage& p = open("bmed_bmi");
  InputRow& m = p.form.rows.front();
  // The BMI mass row is turned into an optional choice input, so no capability with a real choice
  // input is needed.
  m.input_type = "choice";
  m.choices = {"low", "high"};
  m.required = false;
  m.value_text = "low";
  frame();
  const std::string field = "value:" + m.symbol;
  click(field);  // opens the list
  ASSERT_TRUE(has_widget("choice:high"));
  // The default entry appears because the row is optional; the boolean choices must not be offered
  // for a choice input.
  ASSERT_TRUE(has_widget("choice:— default —"));
  EXPECT_FALSE(has_widget("choice:true"));
  click("choice:high");
  EXPECT_EQ(p.form.rows.front().value_text, "high");
  click(field);
  click("choice:— default —");
  EXPECT_EQ(p.form.rows.front().value_text, "");
  // Choosing from the list only edits the value and never starts a compute.
  EXPECT_EQ(app.request_counter, 0u);
}

TEST_F(FormTest, ARelationChoosesItsTargetAndHidesThatRow) {
  CapabilityPage& p = open("bmed_bmi");
  p.form.target_choosable = true;
  p.form.target = "h";
  p.form.initial_target = "m";
  frame();
  EXPECT_TRUE(has_widget("find"));
  EXPECT_TRUE(has_widget("value:m"));
  EXPECT_FALSE(has_widget("value:h"));
  EXPECT_NE(text().find("Choose the quantity to find"), std::string::npos);
  // A symbol that no row has is returned as it stands, and having no target gives an empty string.
  EXPECT_EQ(target_text(p.form.rows, std::string("nothing")), "nothing");
  EXPECT_EQ(target_text(p.form.rows, std::nullopt), "");

  click("Reset");
  // Reset returns the target to initial_target, so the hidden row switches from h to m. It also
  // starts a compute, which apply_reply collects at the end.
  EXPECT_EQ(p.form.target, "m");
  frame();
  EXPECT_TRUE(has_widget("value:h"));
  EXPECT_FALSE(has_widget("value:m"));
  apply_reply();
}

}  // namespace
}  // namespace desktop::page_test
