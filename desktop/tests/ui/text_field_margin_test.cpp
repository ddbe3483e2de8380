// A text field keeps its inner margin on both sides: its glyphs, read back from the draw list,
// stay inside the frame less the margin, also once a long value has scrolled it sideways.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "../math/math_fixture.h"
#include "desktop/ui/page_widgets.h"
#include "desktop/ui/theme.h"

namespace desktop {
namespace {

class FieldMarginTest : public math_test::MathTest {
 protected:
  static constexpr float LEFT = 40;
  static constexpr float WIDTH = 220;

  void SetUp() override {
    apply_theme(true);
    // Lines drawn without the atlas's line textures: every shape but a glyph then samples its
    // white pixel.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 200);
    io.DeltaTime = 1.0f / 60;
  }

  // One frame of the field `id` at LEFT, `typed` fed to it first; the smallest and largest x of the
  // glyphs it drew.
  ImVec2 frame(const char* id, std::string_view typed, bool focus) {
    ImGuiIO& io = ImGui::GetIO();
    if (!typed.empty()) io.AddInputCharactersUTF8(std::string(typed).c_str());
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("field", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorScreenPos(ImVec2(LEFT, 30));
    if (focus) ImGui::SetKeyboardFocusHere();
    const ImDrawList& painter = *ImGui::GetWindowDrawList();
    const int first = painter.VtxBuffer.Size;
    text_input(id, "", text_, WIDTH);
    // Glyphs are what is not drawn with the atlas's white pixel (the frame, its outline, the
    // cursor).
    const ImVec2 white = io.Fonts->TexUvWhitePixel;
    ImVec2 span(FLT_MAX, -FLT_MAX);
    for (int v = first; v < painter.VtxBuffer.Size; ++v) {
      const ImDrawVert& vert = painter.VtxBuffer[v];
      if (vert.uv.x == white.x && vert.uv.y == white.y) continue;
      span.x = std::min(span.x, vert.pos.x);
      span.y = std::max(span.y, vert.pos.x);
    }
    ImGui::End();
    ImGui::EndFrame();
    return span;
  }

  std::string text_;
};

TEST_F(FieldMarginTest, TextStaysInsideTheMarginOnBothSides) {
  const float margin = ImGui::GetStyle().FramePadding.x;
  struct Case {
    std::string_view typed;
    bool scrolled;  // the value is wider than the field
  };
  const Case cases[] = {
      {"70 kg", false},
      {"12345678901234567890123456789012345678901234567890", true},
      {"[0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5]", true},
  };
  for (const Case& c : cases) {
    // A field of its own for each case: an active field keeps its own copy of the text.
    const std::string id = "##" + std::string(c.typed);
    text_.clear();
    frame(id.c_str(), "", true);  // the focus lands on the next frame
    frame(id.c_str(), "", false);
    for (char ch : c.typed) frame(id.c_str(), std::string_view(&ch, 1), false);
    const ImVec2 span = frame(id.c_str(), "", false);
    ASSERT_EQ(text_, c.typed);
    EXPECT_GE(span.x, LEFT + margin - 0.5f) << c.typed << ": the text runs into the left margin";
    EXPECT_LE(span.y, LEFT + WIDTH - margin + 0.5f) << c.typed << ": the text runs into the right margin";
    // A scrolled field fills its width: the check above saw text at both ends.
    if (c.scrolled) {
      EXPECT_LT(span.x, LEFT + margin + 4) << c.typed;
    }
  }
}

}  // namespace
}  // namespace desktop
