// The compiled-in faces, the font families built from them, and the drawn window icon.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <string_view>

#include "desktop/app/icon.h"
#include "desktop/ui/fonts.h"

namespace desktop {
namespace {

// The face's full name as its 'name' table spells it in UTF-16BE, turned to ASCII bytes.
bool names_face(std::span<const unsigned char> ttf, std::string_view full_name) {
  std::string wide;
  for (char ch : full_name) {
    wide += '\0';
    wide += ch;
  }
  std::string_view data(reinterpret_cast<const char*>(ttf.data()), ttf.size());
  return data.find(wide) != std::string_view::npos;
}

TEST(EmbeddedFonts, SixDejaVuFacesInPlace) {
  const std::pair<std::string_view, std::string_view> faces[] = {
      {"sans", "DejaVu Sans"},   {"bold", "DejaVu Sans Bold"},        {"mono", "DejaVu Sans Mono"},
      {"serif", "DejaVu Serif"}, {"serif-it", "DejaVu Serif Italic"}, {"serif-bf", "DejaVu Serif Bold"},
  };
  ASSERT_EQ(embedded_fonts().size(), 6u);
  for (const auto& [name, full] : faces) {
    std::span<const unsigned char> bytes = font_bytes(name);
    ASSERT_GT(bytes.size(), 100000u) << name;
    // A TrueType outline font starts with version 1.0.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_TRUE(names_face(bytes, full)) << name;
  }
  EXPECT_TRUE(font_bytes("emoji").empty());
}

class FontAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override { ImGui::CreateContext(); }
  void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(FontAtlasTest, FamiliesBuildWithSizesAndFallbacks) {
  ImGuiIO& io = ImGui::GetIO();
  const FontSet fonts = install_fonts(io);
  ASSERT_TRUE(io.Fonts->Build());
  EXPECT_EQ(io.FontDefault, fonts.body);
  EXPECT_FLOAT_EQ(fonts.heading->FontSize, 22.0f);
  EXPECT_FLOAT_EQ(fonts.body->FontSize, 14.5f);
  EXPECT_FLOAT_EQ(fonts.button->FontSize, 14.0f);
  EXPECT_FLOAT_EQ(fonts.small->FontSize, 12.0f);
  EXPECT_FLOAT_EQ(fonts.monospace->FontSize, 14.0f);

  // Faces come first in their family: the heading's bold 'W' is wider than the body's.
  const float bold_w = fonts.heading->FindGlyphNoFallback('W')->AdvanceX / 22.0f;
  const float book_w = fonts.body->FindGlyphNoFallback('W')->AdvanceX / 14.5f;
  EXPECT_GT(bold_w, book_w);
  // Monospace: every letter advances the same.
  EXPECT_FLOAT_EQ(fonts.monospace->FindGlyphNoFallback('i')->AdvanceX,
                  fonts.monospace->FindGlyphNoFallback('M')->AdvanceX);

  // Greek letters and operators reach every family, from the face or its fallbacks.
  for (ImFont* f : {fonts.body, fonts.heading, fonts.monospace, fonts.math, fonts.math_it, fonts.math_bf}) {
    for (ImWchar c : {ImWchar(0x03B1), ImWchar(0x2211), ImWchar(0x221A), ImWchar(0x00B1)}) {
      EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
  }
  EXPECT_EQ(family_font(fonts, "math-it"), fonts.math_it);
  EXPECT_EQ(family_font(fonts, "prose"), fonts.body);
  EXPECT_EQ(family_font(fonts, "bold"), fonts.heading);
}

TEST(WindowIcon, TransparentCornersOpaqueMiddle) {
  const std::vector<std::uint8_t> px = icon_pixels();
  ASSERT_EQ(px.size(), std::size_t(ICON_SIZE) * ICON_SIZE * 4);
  auto alpha = [&](int x, int y) { return px[(std::size_t(y) * ICON_SIZE + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(ICON_SIZE - 1, ICON_SIZE - 1), 0);
  EXPECT_EQ(alpha(ICON_SIZE / 2, ICON_SIZE / 2), 255);
  EXPECT_EQ(alpha(ICON_SIZE / 2, 10), 255);
}

}  // namespace
}  // namespace desktop
