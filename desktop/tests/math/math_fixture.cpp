// The formula tests' windowless context and their helpers.
#include "math_fixture.h"

namespace desktop::math_test {

// Created by SetUpTestSuite and destroyed by TearDownTestSuite, so one context serves every test
// of a suite.
ImGuiContext* MathTest::context_ = nullptr;
FontSet MathTest::fonts_;

// Clearing IniFilename keeps the context from reading or writing a settings file; the atlas must
// be built before any run is measured, and the assertion stops the suite when it is not.
void MathTest::SetUpTestSuite() {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  fonts_ = install_fonts(io);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas, in memory only
  ASSERT_TRUE(io.Fonts->IsBuilt());
}

void MathTest::TearDownTestSuite() {
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

// On text that does not parse, the test is marked failed with the JSON shown, and a default
// MathNode comes back so the caller can go on.
MathNode node(std::string_view json) {
  auto v = ov::json::read(json);
  EXPECT_TRUE(v.has_value()) << json;
  return v.value_or(MathNode());
}

MathBox MathTest::lay(std::string_view json, MathStyle style) { return layout_node(ctx(), node(json), style); }

float MathTest::run_width(std::string_view text, std::string_view family, float size) {
  return layout_text_run(fonts_, text, family, size, INK).width;
}

std::vector<PlacedRun> runs_of(const MathBox& box) {
  std::vector<PlacedRun> out;
  for (const MathItem::Text& t : shapes_of<MathItem::Text>(box)) {
    out.push_back({t.galley->text, t.top_left.x, t.top_left.y, t.galley->width, t.galley->size, t.galley->colour});
  }
  return out;
}

// Runs are searched in the order runs_of lists them; with no match a zeroed PlacedRun is returned
// after the failure is added.
PlacedRun run_named(const MathBox& box, std::string_view text) {
  for (const PlacedRun& r : runs_of(box)) {
    if (r.text == text) return r;
  }
  ADD_FAILURE() << "no run \"" << text << "\"";
  return {};
}

// "prose" reads the proportional family's font; ascent scales from the font's own size, so ascent
// 16 at FontSize 20 gives 16.8 at size 21.
float baseline_of(const FontSet& fonts, std::string_view family, float size) {
  const ImFont* font = family_font(fonts, family == "prose" ? "proportional" : family);
  return font->Ascent * (size / font->FontSize);
}

}  // namespace desktop::math_test
