// What the formula tests share: a windowless toolkit context with the application's font atlas
// built (no GL context needed), glyph trees written as JSON, and the text runs of a box.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "desktop/math/layout.h"
#include "desktop/ui/fonts.h"

namespace desktop::math_test {

class MathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static const FontSet& fonts() { return fonts_; }
  static MathContext ctx() { return MathContext{fonts_, INK, PROSE}; }
  static constexpr ImU32 INK = IM_COL32(10, 20, 30, 255);
  static constexpr ImU32 PROSE = IM_COL32(40, 50, 60, 255);

  // Display style at 21 points, as the equations of a page.
  static constexpr MathStyle DISPLAY{21.0f, 21.0f, true};
  static constexpr MathStyle TEXT{21.0f, 21.0f, false};

  // Lays out a tree written as JSON (the test fails on a broken text).
  static MathBox lay(std::string_view json, MathStyle style = DISPLAY);
  // The width of a run as layout_text_run sets it.
  static float run_width(std::string_view text, std::string_view family, float size);

 private:
  static ImGuiContext* context_;
  static FontSet fonts_;
};

// A tree from its JSON text.
MathNode node(std::string_view json);

// One text run of a box, where it sits.
struct PlacedRun {
  std::string text;
  float x = 0;    // left edge
  float top = 0;  // top of the laid-out text
  float width = 0;
  float size = 0;
  ImU32 colour = 0;
};
std::vector<PlacedRun> runs_of(const MathBox& box);
// The run with this text (the first one); the test fails when there is none.
PlacedRun run_named(const MathBox& box, std::string_view text);

template <class T>
std::vector<T> shapes_of(const MathBox& box) {
  std::vector<T> out;
  for (const MathItem& item : box.items) {
    if (const T* s = std::get_if<T>(&item.shape)) out.push_back(*s);
  }
  return out;
}

// The baseline of a run at `size` below the top of its laid-out text.
float baseline_of(const FontSet& fonts, std::string_view family, float size);

}  // namespace desktop::math_test
