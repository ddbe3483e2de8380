// Typed and pasted letters are drawn as typed: each text font holds its own glyph for the
// Latin, Greek and Cyrillic letters and the combining accents, never the fallback "?".
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "../math/math_fixture.h"
#include "desktop/ui/fonts.h"

namespace desktop {
namespace {

using TypedGlyphs = math_test::MathTest;

TEST_F(TypedGlyphs, TextFontsHoldTheLettersOfTheCoveredScripts) {
  const std::string_view samples[] = {
      "70 кг",                // Russian, as pasted into a field
      "ЖЯёЁђґЄїҐӁ",           // more of Cyrillic: Serbian, Ukrainian, Kazakh letters
      "ԁԑ",                   // the Cyrillic supplement
      "αβγΔΩάέ",              // Greek
      "ąčėęįšųūžŁŐŰǅ",        // Latin Extended-A and -B
      "e\xcc\x81 a\xcc\x88",  // decomposed é and ä: a letter and a combining accent
  };
  const struct {
    const char* name;
    const ImFont* font;
  } text_fonts[] = {
      {"body", fonts().body},   {"heading", fonts().heading},     {"button", fonts().button},
      {"small", fonts().small}, {"monospace", fonts().monospace},
  };
  for (const auto& [name, font] : text_fonts) {
    for (std::string_view sample : samples) {
      for (const char* p = sample.data(); p < sample.data() + sample.size();) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, sample.data() + sample.size());
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << name << " has no glyph for U+" << std::hex << c << " of \"" << sample << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace desktop
