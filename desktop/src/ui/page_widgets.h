// The one widget kit of the window's panels and pages: framed cards, labels in a chosen font and
// size, links, wrapping lines of mixed runs with links, text fields, narrowed regions and gaps,
// the keys of a frame, and the hook through which a test driver learns where the pages put their
// interactive widgets.
#pragma once

#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// Text sizes of the styles the pages use, in points.
inline constexpr float SMALL_SIZE = 12.0f;
inline constexpr float BODY_SIZE = 14.5f;
inline constexpr float MONOSPACE_SIZE = 14.0f;
inline constexpr float LABEL_HEADING_SIZE = 11.5f;  // section labels and topic lines
inline constexpr float CARD_TITLE_SIZE = 17.0f;

inline ImU32 u32(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// While alive, the toolkit's own widgets (buttons, fields, tree nodes) draw their text in `font`
// scaled to `size` points.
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

// `points` of vertical space on top of the item spacing the next item gets anyway.
void gap(float points);

// Makes the cursor's line at least `width` wide from the cursor, as a card body claims its width.
void claim_width(float width);

// While it lives, the available width, text wrapping and full-width widgets end `width` points
// right of the cursor.
class Region {
 public:
  explicit Region(float width);
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

 private:
  float work_max_x_;
  float content_max_x_;
};

struct FrameStyle {
  ImU32 fill = 0;
  ImU32 stroke = 0;  // none when stroke_width is 0
  float stroke_width = 0;
  float radius = 0;
  ImVec2 margin;  // inside the frame, left/right and top/bottom
};

// A frame of `width` points (outer) at the cursor around what is drawn while it lives. The fill
// goes under the content, so the frame grows with whatever the body draws.
class Framed {
 public:
  Framed(const FrameStyle& style, float width);
  ~Framed();
  Framed(const Framed&) = delete;
  Framed& operator=(const Framed&) = delete;

 private:
  FrameStyle style_;
  ImVec2 start_;
  float width_;
  ImDrawListSplitter splitter_;
  std::optional<Region> region_;
};

// A page card: fill `card`, a 1-point `border` stroke, corner radius 10, margin 16, then 10
// points of space.
class Card {
 public:
  Card(const Palette& palette, float width);
  ~Card();

 private:
  std::optional<Framed> frame_;
};

// One label at the cursor in `font` at `size` points, wrapped at the region's edge when `wrap`;
// `italic` slants it. Any text is drawn: invalid UTF-8 as replacement characters, and only the
// lines on screen cost drawing.
void label(const ImFont* font, float size, ImU32 colour, std::string_view text, bool wrap = true, bool italic = false);

// Makes the last item's whole rectangle clickable under `id`; true on the frame it is clicked.
bool clickable_item(std::string_view id);

// A clickable text, wrapped like a label, underlined with a pointing hand while hovered; true
// on the frame it is clicked. `id` tells links with the same text apart.
bool link(const ImFont* font, float size, ImU32 colour, std::string_view text, std::string_view id);

// `text` as it fits on one line of `width` points in `font` at `size`: whole, or cut after
// whole characters and ended with "…".
std::string elided(std::string_view text, float width, const ImFont* font, float size);

// One run of a wrapping line. A link run is clickable and never split; other runs wrap as
// wrap_spans breaks text: between words and list items, inside a word only when it is longer
// than the line.
struct TextRun {
  const ImFont* font = nullptr;
  float size = BODY_SIZE;
  ImU32 colour = 0;
  std::string_view text;
  int link = -1;  // >= 0: this run is link number `link`
};

// The runs as one paragraph wrapped at `wrap_width`, baselines aligned on each line. A word
// runs on from one run into the next unless a space parts them. Link runs draw underlined when
// hovered; the number of the link clicked this frame, if any. The
// paragraph is the last item afterwards (for hover tests).
std::optional<int> rich_text(std::span<const TextRun> runs, float wrap_width, std::string_view id);

// A tooltip for the last item while it is hovered, wrapped at 640 points.
void hover_text(std::string_view text);

// A single-line text field `width` wide (as the toolkit reads an item width: a negative one
// reaches that far short of the region's right edge) editing `text`, with the toolkit's flags
// and callback; true when the text changed. Its text keeps the same inner margin on both sides,
// also when it fills the field or has scrolled sideways: the toolkit's own field runs it into
// its outline. The field keeps no edit state once it gave the focus up, so whatever text it
// holds when next activated (one the program put in, one Esc brought back) shows from its
// start. The field is the last item afterwards, its rectangle the part the text is drawn
// in.
bool text_input(const char* id, const char* hint, std::string& text, float width, ImGuiInputTextFlags flags = 0,
                ImGuiInputTextCallback callback = nullptr, void* callback_data = nullptr);

// Gives the text field drawn next under `id` the keyboard focus with its whole text selected,
// so that typing replaces it; a field that has the focus already gets its text selected in
// place. Call it right before the field.
void focus_selecting_all(const char* id);

// Whether the text field that has the focus holds text typed since it took the focus: its text
// is not the one it took the focus with, which the toolkit's Esc brings back.
bool focused_field_holds_typed_text();
// The focused field's text as it stands becomes the one it took the focus with, so it holds no
// typed text: for a field whose Esc empties it in place of the toolkit's. Nothing without one.
void forget_typed_text();

// Keys of the frame's input, by the window layer's numbering (a letter by its upper-case ASCII
// code).
inline constexpr int KEY_K = 'K';
// Whether the frame's input holds a press of `key`, key repeats counted when `repeat`.
bool key_pressed(int key, bool repeat = true);
// Enter or the keypad's Enter.
bool enter_pressed(bool repeat = true);
// Takes a press of `key` (repeats included) out of the frame's input, so no widget drawn later
// in the frame sees it; the key stays held. Returns whether there was one, and in `fresh`
// whether it was the first press rather than a repeat.
bool take_key_press(int key, bool* fresh = nullptr);

// What a driver of the pages learns each frame: where each clickable or editable widget was
// laid out, under a name such as "Compute", "value:h" or "closest/0", with its toolkit id and
// screen rectangle; and every text the pages drew. Off unless a driver sets one; the frame
// tests operate and read the pages through it.
class PageObserver {
 public:
  virtual ~PageObserver() = default;
  virtual void widget(std::string_view name, ImGuiID id, ImVec2 min, ImVec2 max) = 0;
  virtual void text(std::string_view text) = 0;
};
void set_page_observer(PageObserver* observer);

// Reports the last item under `name` (or `prefix` followed by `name`), and a text drawn.
void note_widget(std::string_view name);
void note_widget(std::string_view prefix, std::string_view name);
void note_text(std::string_view text);

}  // namespace desktop
