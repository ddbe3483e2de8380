// The DejaVu faces compiled into the program and the font families built from them.
#include "desktop/ui/fonts.h"

#include <imgui.h>

#include <array>
#include <cstddef>
#include <initializer_list>

// Start and end of each face, placed by the generated embedding unit.
extern "C" {
extern const unsigned char ov_font_sans[], ov_font_sans_end[];
extern const unsigned char ov_font_bold[], ov_font_bold_end[];
extern const unsigned char ov_font_mono[], ov_font_mono_end[];
extern const unsigned char ov_font_serif[], ov_font_serif_end[];
extern const unsigned char ov_font_serif_it[], ov_font_serif_it_end[];
extern const unsigned char ov_font_serif_bf[], ov_font_serif_bf_end[];
}

namespace desktop {
namespace {

std::span<const unsigned char> blob(const unsigned char* begin, const unsigned char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

// Latin, Greek, punctuation, sub- and superscripts, letterlike symbols, arrows, mathematical
// operators and shapes: what names, units and formulas of the model use; the sun and the moon
// of the theme switch.
constexpr ImWchar MODEL_RANGES[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2070, 0x209F, 0x20A0, 0x20CF,
    0x2100, 0x214F, 0x2150, 0x218F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x23FF,
    0x25A0, 0x25FF, 0x2600, 0x2600, 0x263E, 0x263E, 0x27E6, 0x27EF, 0,
};

// The text fonts also draw what is typed or pasted ("70 кг"): the combining accents of a
// decomposed letter and the Cyrillic letters the faces hold as well. The formula families draw
// the model's own text only; without these there, the atlas stays within one texture 2048 wide
// and 2048 high.
constexpr ImWchar TYPED_RANGES[] = {0x0300, 0x036F, 0x0400, 0x052F};

template <size_t N, size_t M>
constexpr std::array<ImWchar, N + M> concat(const ImWchar (&a)[N], const ImWchar (&b)[M]) {
  std::array<ImWchar, N + M> out{};
  for (size_t i = 0; i < N; ++i) out[i] = a[i];
  for (size_t i = 0; i < M; ++i) out[N + i] = b[i];
  return out;
}
constexpr auto TEXT_RANGES = concat(TYPED_RANGES, MODEL_RANGES);  // the toolkit takes ranges in any order

// Adds a font of the characters in `ranges` whose first face is `faces[0]` and whose later faces
// fill in missing glyphs (the atlas never overwrites a glyph an earlier face already gave).
ImFont* add_family(ImFontAtlas& atlas, float size, const ImWchar* ranges,
                   std::initializer_list<std::string_view> faces) {
  ImFont* font = nullptr;
  bool first = true;
  for (std::string_view name : faces) {
    std::span<const unsigned char> bytes = font_bytes(name);
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.FontNo = 0;
    config.MergeMode = !first;
    config.OversampleH = 2;
    config.OversampleV = 1;
    // The atlas only reads the data when it does not own it.
    ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                               size, &config, ranges);
    if (first) font = added;
    first = false;
  }
  return font;
}

}  // namespace

std::span<const FontData> embedded_fonts() {
  static const std::array<FontData, 6> FONTS = {{
      {"sans", blob(ov_font_sans, ov_font_sans_end)},
      {"bold", blob(ov_font_bold, ov_font_bold_end)},
      {"mono", blob(ov_font_mono, ov_font_mono_end)},
      {"serif", blob(ov_font_serif, ov_font_serif_end)},
      {"serif-it", blob(ov_font_serif_it, ov_font_serif_it_end)},
      {"serif-bf", blob(ov_font_serif_bf, ov_font_serif_bf_end)},
  }};
  return FONTS;
}

std::span<const unsigned char> font_bytes(std::string_view name) {
  for (const FontData& f : embedded_fonts()) {
    if (f.name == name) return f.bytes;
  }
  return {};
}

FontSet install_fonts(ImGuiIO& io) {
  io.Fonts->Clear();
  FontSet set = add_fonts(*io.Fonts);
  io.FontDefault = set.body;
  return set;
}

FontSet add_fonts(ImFontAtlas& atlas) {
  FontSet set;
  // The first font added is the context's default: the body text.
  set.body = add_family(atlas, 14.5f, TEXT_RANGES.data(), {"sans"});
  set.heading = add_family(atlas, 22.0f, TEXT_RANGES.data(), {"bold", "sans"});
  set.button = add_family(atlas, 14.0f, TEXT_RANGES.data(), {"sans"});
  set.small = add_family(atlas, 12.0f, TEXT_RANGES.data(), {"sans"});
  set.monospace = add_family(atlas, 14.0f, TEXT_RANGES.data(), {"mono", "sans"});
  set.math = add_family(atlas, 21.0f, MODEL_RANGES, {"serif", "sans"});
  set.math_it = add_family(atlas, 21.0f, MODEL_RANGES, {"serif-it", "serif", "sans"});
  set.math_bf = add_family(atlas, 21.0f, MODEL_RANGES, {"serif-bf", "serif", "sans"});
  return set;
}

ImFont* family_font(const FontSet& fonts, std::string_view family) {
  if (family == "monospace") return fonts.monospace;
  if (family == "bold") return fonts.heading;
  if (family == "math") return fonts.math;
  if (family == "math-it") return fonts.math_it;
  if (family == "math-bf") return fonts.math_bf;
  return fonts.body;
}

}  // namespace desktop
