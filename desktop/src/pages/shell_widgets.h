// Small drawing helpers of the window's panels: text in a family at a size, links, cards, gaps
// and a bounded content width for columns and cards.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

#include "desktop/app/theme.h"

namespace desktop::shell {

inline ImU32 u32(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }
inline ImVec4 vec4(Rgb c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f); }

// While alive, the current window's text is drawn in `font` scaled to `size` points.
class FontScope {
 public:
  FontScope(ImFont* font, float size);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  bool pushed_ = false;
  float saved_scale_ = 1.0f;
};

// While alive, the current window's content region ends at `right` (screen x): what the
// widgets take as the available width and where text wraps.
class WidthScope {
 public:
  explicit WidthScope(float right);
  ~WidthScope();
  WidthScope(const WidthScope&) = delete;
  WidthScope& operator=(const WidthScope&) = delete;

 private:
  ImGuiWindow* window_;
  float saved_work_;
  float saved_content_;
};

// One label, wrapped at the content region's edge; `colour` null keeps the style's text colour.
void label(std::string_view text, const Rgb* colour = nullptr);
void label(ImFont* font, float size, std::string_view text, const Rgb* colour = nullptr);

// A clickable text in the accent colour, underlined with a pointing hand while hovered.
bool link(std::string_view text, Rgb colour);

// Vertical space of `points` below the item spacing.
void gap(float points);

// The window layer numbers a letter key by its upper-case ASCII code.
inline constexpr int KEY_K = 'K';

// Whether the frame's input holds a press of `key` (an index of the input's key table), key
// repeats counted when `repeat`.
bool key_pressed(int key, bool repeat = true);
// Enter or the keypad's Enter.
bool enter_pressed(bool repeat = true);

// Takes a press of `key` (repeats included) out of the frame's input, so no widget drawn later
// in the frame sees it; the key stays held. Returns whether there was one, and in `fresh`
// whether it was the first press rather than a repeat.
bool take_key_press(int key, bool* fresh = nullptr);

// Lays items out in lines: the next item of this width goes on the current line when it fits
// before `right` (screen x), else on a new one. Call before every item but the first.
void flow(float width, float right);

// A rectangle drawn behind content: `fill` and `stroke` may be null. Begin, draw the content,
// then end, which gives the whole rectangle without adding it to the layout.
struct FrameStyle {
  const Rgb* fill = nullptr;
  const Rgb* stroke = nullptr;
  ImVec2 margin;
  float rounding = 0.0f;
  ImU32 fill_u32 = 0;  // used instead of `fill` when not 0 (a colour with alpha)
};
struct FrameStart {
  ImVec2 start;
  float width;
  FrameStyle style;
};
FrameStart begin_frame(const FrameStyle& style, float width);
ImRect end_frame(const FrameStart& frame);

// A card of the page: fill `card`, a 1-point `border` stroke, corner radius 10, an inner
// margin of 16 and 10 points after it; its content may use the full inner width.
class Card {
 public:
  Card(const Palette& palette, float width);
  ~Card();
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

 private:
  FrameStart frame_;
  std::optional<WidthScope> width_scope_;
};

}  // namespace desktop::shell
