// The themes: start choice, colours set rather than accumulated, spacing, thousands grouping.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "desktop/ui/theme.h"

namespace desktop {
namespace {

// Each test gets a fresh ImGui context in SetUp and loses it in TearDown, so a style one test
// applies never reaches the next, and ImGui::GetStyle has a current context to read.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { ImGui::CreateContext(); }
  void TearDown() override { ImGui::DestroyContext(); }
};

// Compares the whole struct's raw bytes: any bit that differs in any field, float or not, makes
// two styles differ, with no tolerance.
bool same_style(const ImGuiStyle& a, const ImGuiStyle& b) { return std::memcmp(&a, &b, sizeof(ImGuiStyle)) == 0; }

// Dark, light, then dark again must give back the first dark style exactly, which holds only if
// apply_theme sets each value rather than adjusting the current one.
TEST_F(ThemeTest, SwitchingBackAndForthGivesTheSameStyle) {
  apply_theme(true);
  const ImGuiStyle dark = ImGui::GetStyle();
  apply_theme(false);
  const ImGuiStyle light = ImGui::GetStyle();
  EXPECT_FALSE(same_style(dark, light));
  apply_theme(true);
  EXPECT_TRUE(same_style(ImGui::GetStyle(), dark));
  apply_theme(false);
  EXPECT_TRUE(same_style(ImGui::GetStyle(), light));
}

TEST_F(ThemeTest, ColoursComeFromThePalette) {
  for (bool dark : {true, false}) {
    apply_theme(dark);
    const Palette p = palette(dark);
    const ImGuiStyle& s = ImGui::GetStyle();
    // ColorConvertFloat4ToU32 turns each channel back into 8 bits, so the palette's bytes are
    // compared exactly, with full alpha.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Text]), IM_COL32(p.text.r, p.text.g, p.text.b, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_PopupBg]), IM_COL32(p.card.r, p.card.g, p.card.b, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_FrameBg]),
              IM_COL32(p.inset.r, p.inset.g, p.inset.b, 255));
    const ImVec4 selection = s.Colors[ImGuiCol_TextSelectedBg];
    EXPECT_FLOAT_EQ(selection.w, dark ? 0.45f : 0.25f);
    EXPECT_FLOAT_EQ(s.WindowRounding, 10.0f);
    EXPECT_FLOAT_EQ(s.FrameRounding, 6.0f);
    EXPECT_FLOAT_EQ(s.ItemSpacing.x, 8.0f);
    EXPECT_FLOAT_EQ(s.ItemSpacing.y, 7.0f);
    EXPECT_FLOAT_EQ(s.FramePadding.x, 10.0f);
    // At the 14.5 font size, padding above and below must add up to 11.5, so FramePadding.y must
    // be at least 5.75.
    EXPECT_GE(14.5f + 2 * s.FramePadding.y, 26.0f);  // interactive widgets at least 26 tall
  }
}

TEST(ThemePalette, KnownColoursOfBothThemes) {
  EXPECT_EQ(palette(true).accent, (Rgb{0xff, 0x5c, 0x93}));
  EXPECT_EQ(palette(false).accent, (Rgb{0xe0, 0x30, 0x6f}));
  EXPECT_EQ(palette(true).muted, (Rgb{0xa0, 0x9d, 0xac}));
  EXPECT_EQ(palette(false).error, (Rgb{0xb4, 0x3a, 0x2a}));
}

TEST(ThemeStart, OnlyExactWordsChooseTheTheme) {
  EXPECT_TRUE(start_dark("dark"));
  EXPECT_FALSE(start_dark("light"));
  // Anything else leaves it to the platform, which reports nothing here: dark.
  EXPECT_TRUE(start_dark("Light"));
  EXPECT_TRUE(start_dark(""));
  EXPECT_TRUE(start_dark(std::nullopt));
}

TEST(GroupThousands, CommasBetweenGroupsOfThree) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {65536, "65,536"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  // The largest value has 20 digits, so its first group holds two and six groups of three follow;
  // "073" shows inner groups keep their leading zeros.
  for (const auto& [value, text] : cases) EXPECT_EQ(group_thousands(value), text) << value;
}

}  // namespace
}  // namespace desktop
