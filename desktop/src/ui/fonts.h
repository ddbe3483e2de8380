// The DejaVu faces compiled into the program and the font families built from them.
#pragma once

#include <span>
#include <string_view>

struct ImFont;
struct ImFontAtlas;
struct ImGuiIO;

namespace desktop {

// One compiled-in TrueType file, used in place: nothing copies its bytes.
struct FontData {
  std::string_view name;  // "sans", "bold", "mono", "serif", "serif-it", "serif-bf"
  std::span<const unsigned char> bytes;
};

// The six faces, in the order above.
std::span<const FontData> embedded_fonts();

// The bytes of the named face; empty for an unknown name.
std::span<const unsigned char> font_bytes(std::string_view name);

// The fonts of the text styles and of the formula families. Each one lists its faces in the
// order they are tried; a character missing from the first comes from the next. The text styles
// also draw typed text: Cyrillic and combining accents besides the model's Latin, Greek and
// symbols.
struct FontSet {
  ImFont* heading = nullptr;    // bold 22, then sans
  ImFont* body = nullptr;       // sans 14.5
  ImFont* button = nullptr;     // sans 14
  ImFont* small = nullptr;      // sans 12
  ImFont* monospace = nullptr;  // mono 14, then sans
  // The formula families are baked at the equation size, 21: equations are the largest text
  // they draw, and glyphs scaled down from the atlas stay sharper than glyphs scaled up.
  ImFont* math = nullptr;     // serif, then sans
  ImFont* math_it = nullptr;  // serif-it, serif, sans
  ImFont* math_bf = nullptr;  // serif-bf, serif, sans
};

// Fills `atlas` with the fonts of FontSet (it refers to the compiled-in bytes, never copies
// them). Needs no toolkit context, so an atlas can be filled and built on another thread while
// the window opens, then handed to the context.
FontSet add_fonts(ImFontAtlas& atlas);

// Replaces the font atlas of `io` with the fonts of FontSet; the body font becomes the default.
// The renderer builds the atlas on its first frame.
FontSet install_fonts(ImGuiIO& io);

// The font of a family by its name: "proportional" (also "prose"), "monospace", "bold",
// "math", "math-it", "math-bf"; the body font for any other name.
ImFont* family_font(const FontSet& fonts, std::string_view family);

}  // namespace desktop
