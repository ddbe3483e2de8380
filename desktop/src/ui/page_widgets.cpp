// The window's widget kit on the toolkit's internals: cards drawn under their content through a
// draw-list splitter, labels at any size of a baked font, links, wrapped mixed runs, the keys.
#include "desktop/ui/page_widgets.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/ui/text_wrap.h"

namespace desktop {
namespace {

PageObserver* g_observer = nullptr;

constexpr float HOVER_WRAP = 640.0f;

float ascent_at(const ImFont* font, float size) { return font->Ascent * (size / font->FontSize); }

float text_width(const ImFont* font, float size, std::string_view text) {
  if (text.empty()) return 0;
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// One placed piece of a paragraph.
struct Piece {
  size_t run;
  std::string_view text;
  float x;
  float width;
  size_t line;
};

struct Line {
  float ascent = 0;
  float descent = 0;
  float top = 0;
};

// What a taken key press leaves: held, but neither just pressed nor due to repeat.
constexpr float TAKEN_KEY_DURATION = FLT_MIN;

bool valid_key(int key) { return key >= 0 && key < IM_ARRAYSIZE(ImGuiIO::KeysDown); }

// The toolkit keeps the edit state (cursor, selection, sideways scroll, undo) of the one field
// edited last after it gives the focus up, and takes it up again when that field is activated
// next, whatever text it holds by then. By then the state may belong to a text that is gone:
// the program put another text in (Reset, a question's values, a page opened again), or the
// toolkit itself put the old text back (Esc brings back the text the field had when it took the
// focus, in the kept state, with the sideways scroll of the long text typed). A kept scroll
// then shows the text as an empty field. So the state is dropped as soon as its field is drawn
// without the focus, and the toolkit starts the field afresh when it is activated again, as it
// starts a field it keeps no state for: from the first character, the cursor where the click
// put it, the text selected when Tab or the program focused it. Dropped when the field gives
// the focus up, rather than when the scroll or cursor lies beyond its text, because that needs
// no measuring of the text and holds for every way the text is restored or replaced; what goes
// is the undo of an edit the field gave up. The field being edited keeps its state: while it is
// active its text is the toolkit's, and what the person types goes on from where it is.
void drop_edit_state_of_idle_field(ImGuiID field) {
  ImGuiContext& g = *GImGui;
  if (g.InputTextState.ID == field && g.ActiveId != field) g.InputTextState.ID = 0;
}

// The edit state of the focused field, if a text field has the focus.
ImGuiInputTextState* focused_field_state() {
  ImGuiContext& g = *GImGui;
  return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId ? &g.InputTextState : nullptr;
}

// The text of an edit state, which the toolkit keeps in wide characters while the field is
// edited.
std::string state_text(const ImGuiInputTextState& state) {
  std::string text(static_cast<size_t>(state.CurLenA) + 1, '\0');
  const int written =
      ImTextStrToUtf8(text.data(), static_cast<int>(text.size()), state.TextW.Data, state.TextW.Data + state.CurLenW);
  text.resize(static_cast<size_t>(std::max(written, 0)));
  return text;
}

// The text the field had when it took the focus, which the toolkit's Esc brings back.
std::string_view initial_text(const ImGuiInputTextState& state) {
  if (state.InitialTextA.Size <= 0) return {};
  return std::string_view(state.InitialTextA.Data, static_cast<size_t>(state.InitialTextA.Size - 1));
}

}  // namespace

FontScope::FontScope(ImFont* font, float size) {
  if (font == nullptr || font->FontSize <= 0.0f) return;
  ImGui::PushFont(font);
  pushed_ = true;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  saved_scale_ = window->FontWindowScale;
  ImGui::SetWindowFontScale(size / font->FontSize);
}

FontScope::~FontScope() {
  if (!pushed_) return;
  ImGui::SetWindowFontScale(saved_scale_);
  ImGui::PopFont();
}

void gap(float points) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorPos.y += points;
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

void claim_width(float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!(width > 0)) return;
  window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, window->DC.CursorPos.x + width);
}

Region::Region(float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  work_max_x_ = window->WorkRect.Max.x;
  content_max_x_ = window->ContentRegionRect.Max.x;
  const float right = window->DC.CursorPos.x + (width > 1 ? width : 1.0f);
  window->WorkRect.Max.x = right;
  window->ContentRegionRect.Max.x = right;
}

Region::~Region() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->WorkRect.Max.x = work_max_x_;
  window->ContentRegionRect.Max.x = content_max_x_;
}

Framed::Framed(const FrameStyle& style, float width)
    : style_(style),
      start_(ImGui::GetCursorScreenPos()),
      width_(width > 2 * style.margin.x + 1 ? width : 2 * style.margin.x + 1) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  splitter_.Split(painter, 2);
  splitter_.SetCurrentChannel(painter, 1);
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style_.margin.x, start_.y + style_.margin.y));
  ImGui::BeginGroup();
  const float inner = width_ - 2 * style_.margin.x;
  region_.emplace(inner);
  claim_width(inner);
}

Framed::~Framed() {
  region_.reset();
  ImGui::EndGroup();
  const ImVec2 body_max = ImGui::GetItemRectMax();
  const ImVec2 end(start_.x + width_, std::max(body_max.y, start_.y + style_.margin.y) + style_.margin.y);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  splitter_.SetCurrentChannel(painter, 0);
  painter->AddRectFilled(start_, end, style_.fill, style_.radius);
  if (style_.stroke_width > 0) painter->AddRect(start_, end, style_.stroke, style_.radius, 0, style_.stroke_width);
  splitter_.Merge(painter);
  ImGui::SetCursorScreenPos(start_);
  ImGui::Dummy(ImVec2(end.x - start_.x, end.y - start_.y));
}

Card::Card(const Palette& palette, float width) {
  frame_.emplace(FrameStyle{u32(palette.card), u32(palette.border), 1.0f, 10.0f, ImVec2(16, 16)}, width);
}

Card::~Card() {
  frame_.reset();
  gap(10);
}

void label(const ImFont* font, float size, ImU32 colour, std::string_view text, bool wrap, bool italic) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  // Wrapped at the region's edge, and at least a point wide: no width wraps at line feeds only.
  const float wrap_width = wrap ? std::max(ImGui::CalcWrapWidthForPos(window->DC.CursorPos, 0.0f), 1.0f) : 0.0f;
  paragraph(font, size, colour, text, wrap_width, italic);
  if (ImGui::IsItemVisible() && !text.empty()) note_text(text);
}

bool clickable_item(std::string_view id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect bb(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImGuiID item = window->GetID(id.data(), id.data() + id.size());
  if (!ImGui::ItemAdd(bb, item)) return false;
  bool hovered = false, held = false;
  return ImGui::ButtonBehavior(bb, item, &hovered, &held);
}

bool link(const ImFont* font, float size, ImU32 colour, std::string_view text, std::string_view id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems || font == nullptr) return false;
  const ImVec2 pos = window->DC.CursorPos;
  const float wrap = std::max(ImGui::CalcWrapWidthForPos(pos, 0.0f), 1.0f);
  paragraph(font, size, colour, text, wrap);
  const ImRect bb(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImGuiID link_id = window->GetID(id.data(), id.data() + id.size());
  if (!ImGui::ItemAdd(bb, link_id)) return false;
  bool hovered = false, held = false;
  const bool clicked = ImGui::ButtonBehavior(bb, link_id, &hovered, &held);
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float under = ascent_at(font, size) + 1.5f;
    float y = pos.y;
    for (const WrappedLine& line : wrap_text(text, wrap, *font, size)) {
      window->DrawList->AddLine(ImVec2(pos.x, y + under), ImVec2(pos.x + line.width, y + under), colour, 1.0f);
      y += size;
    }
  }
  return clicked;
}

std::string elided(std::string_view text, float width, const ImFont* font, float size) {
  if (font == nullptr || text_width(font, size, text) <= width) return std::string(text);
  constexpr std::string_view ELLIPSIS = "…";
  const float room = width - text_width(font, size, ELLIPSIS);
  std::string out(text.substr(0, room > 0 ? fitting_prefix(text, room, font_advance(*font, size)) : 0));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += ELLIPSIS;
  return out;
}

std::optional<int> rich_text(std::span<const TextRun> runs, float wrap_width, std::string_view id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return std::nullopt;

  // The runs as one text, a span each, so that words and lists run on across them.
  std::string joined;
  std::vector<WrapSpan> spans;
  std::vector<size_t> run_of_span;
  for (size_t i = 0; i < runs.size(); ++i) {
    const TextRun& r = runs[i];
    if (r.font == nullptr || r.text.empty()) continue;
    joined += r.text;
    spans.push_back(WrapSpan{joined.size(), font_advance(*r.font, r.size), r.link >= 0});
    run_of_span.push_back(i);
  }
  const WrappedText wrapped = wrap_spans(joined, spans, std::max(wrap_width, 1.0f));

  std::vector<Line> lines(wrapped.lines.size());
  auto take_height = [&](Line& line, const TextRun& r) {
    const float asc = ascent_at(r.font, r.size);
    line.ascent = std::max(line.ascent, asc);
    line.descent = std::max(line.descent, r.size - asc);
  };
  for (const WrappedPiece& p : wrapped.pieces) take_height(lines[p.line], runs[run_of_span[p.span]]);
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line is as tall as the run it is in.
    if (lines[i].ascent + lines[i].descent > 0 || spans.empty()) continue;
    const size_t at = wrapped.lines[i].begin;
    size_t s = 0;
    while (s + 1 < spans.size() && spans[s].end <= at) ++s;
    take_height(lines[i], runs[run_of_span[s]]);
  }
  std::vector<Piece> pieces;
  pieces.reserve(wrapped.pieces.size());
  for (const WrappedPiece& p : wrapped.pieces) {
    const std::string_view text = std::string_view(joined).substr(p.begin, p.end - p.begin);
    pieces.push_back(Piece{run_of_span[p.span], text, p.x, p.width, p.line});
  }

  float top = 0, width = 0;
  for (Line& line : lines) {
    line.top = top;
    top += line.ascent + line.descent;
  }
  for (const Piece& p : pieces) width = std::max(width, p.x + p.width);

  const ImVec2 origin = window->DC.CursorPos;
  const ImVec2 size(width, std::max(top, 1.0f));
  const ImRect bb(origin, ImVec2(origin.x + size.x, origin.y + size.y));
  ImGui::ItemSize(size, 0.0f);
  std::optional<int> clicked;
  ImGui::PushID(id.data(), id.data() + id.size());
  ImDrawList* painter = window->DrawList;
  for (const Piece& p : pieces) {
    const TextRun& r = runs[p.run];
    const Line& line = lines[p.line];
    const ImVec2 pos(origin.x + p.x, origin.y + line.top + line.ascent - ascent_at(r.font, r.size));
    bool hovered = false;
    if (r.link >= 0) {
      const ImRect link_bb(pos, ImVec2(pos.x + p.width, pos.y + r.size));
      const ImGuiID link_id = ImGui::GetID(reinterpret_cast<const void*>(static_cast<intptr_t>(r.link)));
      if (ImGui::ItemAdd(link_bb, link_id)) {
        bool held = false;
        if (ImGui::ButtonBehavior(link_bb, link_id, &hovered, &held)) clicked = r.link;
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      }
      if (g_observer != nullptr) note_widget(id, "/" + std::to_string(r.link));
    }
    if (!ImGui::IsRectVisible(pos, ImVec2(pos.x + p.width, pos.y + r.size))) continue;
    painter->AddText(r.font, r.size, pos, r.colour, p.text.data(), p.text.data() + p.text.size());
    if (hovered) {
      const float y = pos.y + ascent_at(r.font, r.size) + 1.5f;
      painter->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + p.width, y), r.colour, 1.0f);
    }
  }
  ImGui::PopID();
  ImGui::ItemAdd(bb, 0);
  note_text(joined);
  return clicked;
}

void hover_text(std::string_view text) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  ImGui::BeginTooltip();
  paragraph(ImGui::GetFont(), ImGui::GetFontSize(), ImGui::GetColorU32(ImGuiCol_Text), text, HOVER_WRAP);
  ImGui::EndTooltip();
  note_text(text);
}

bool text_input(const char* id, const char* hint, std::string& text, float width, ImGuiInputTextFlags flags,
                ImGuiInputTextCallback callback, void* callback_data) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetNextItemWidth(width);
  const float full = ImGui::CalcItemWidth();
  const float margin = std::min(style.FramePadding.x, full / 2);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect frame(pos, ImVec2(pos.x + full, pos.y + ImGui::GetFrameHeight()));
  // The toolkit's field, without a frame or a side padding of its own, inside the frame drawn
  // here and narrower than it by the margin on each side: it clips its text at its own edges,
  // also once the text has scrolled, and keeps its cursor inside them.
  if (!window->SkipItems)
    ImGui::RenderFrame(frame.Min, frame.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_BorderShadow, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, style.FramePadding.y));
  window->DC.CursorPos.x += margin;
  ImGui::SetNextItemWidth(std::max(full - 2 * margin, 1.0f));
  // A click in a margin is a click at that end of the text.
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 mouse = io.MousePos;
  const float text_left = frame.Min.x + margin, text_right = frame.Max.x - margin;
  if (mouse.y >= frame.Min.y && mouse.y < frame.Max.y) {
    if (mouse.x >= frame.Min.x && mouse.x < text_left) io.MousePos.x = text_left;
    if (mouse.x >= text_right && mouse.x < frame.Max.x) io.MousePos.x = text_right - 1;
  }
  drop_edit_state_of_idle_field(window->GetID(id));
  const bool edited = ImGui::InputTextWithHint(id, hint, &text, flags, callback, callback_data);
  io.MousePos = mouse;
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  // What follows on the line starts after the whole frame.
  window->DC.CursorPosPrevLine.x = std::max(window->DC.CursorPosPrevLine.x, frame.Max.x);
  window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, frame.Max.x);
  return edited;
}

void focus_selecting_all(const char* id) {
  ImGuiContext& g = *GImGui;
  const ImGuiID field = ImGui::GetCurrentWindow()->GetID(id);
  if (g.ActiveId == field) {
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(field)) {
      state->SelectAll();
      state->CursorAnimReset();
    }
    return;
  }
  // The toolkit selects the whole text of a field it focuses from code when it starts the field
  // afresh, which it does here: text_input keeps no edit state of a field without the focus.
  ImGui::SetKeyboardFocusHere();
}

bool focused_field_holds_typed_text() {
  const ImGuiInputTextState* state = focused_field_state();
  return state != nullptr && state_text(*state) != initial_text(*state);
}

void forget_typed_text() {
  ImGuiInputTextState* state = focused_field_state();
  if (state == nullptr) return;
  const std::string text = state_text(*state);
  state->InitialTextA.resize(static_cast<int>(text.size()) + 1);
  std::copy(text.begin(), text.end(), state->InitialTextA.Data);
  state->InitialTextA.Data[text.size()] = '\0';
}

bool key_pressed(int key, bool repeat) { return valid_key(key) && ImGui::IsKeyPressed(key, repeat); }

bool enter_pressed(bool repeat) {
  return key_pressed(ImGui::GetKeyIndex(ImGuiKey_Enter), repeat) ||
         key_pressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), repeat);
}

bool take_key_press(int key, bool* fresh) {
  if (!key_pressed(key, true)) return false;
  ImGuiIO& io = ImGui::GetIO();
  if (fresh != nullptr) *fresh = io.KeysDownDuration[key] == 0.0f;
  io.KeysDownDuration[key] = TAKEN_KEY_DURATION;
  return true;
}

void note_widget(std::string_view name) {
  if (g_observer == nullptr) return;
  g_observer->widget(name, ImGui::GetItemID(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void note_widget(std::string_view prefix, std::string_view name) {
  if (g_observer == nullptr) return;
  std::string full(prefix);
  full += name;
  note_widget(full);
}

void note_text(std::string_view text) {
  if (g_observer != nullptr) g_observer->text(text);
}

void set_page_observer(PageObserver* observer) { g_observer = observer; }

}  // namespace desktop
