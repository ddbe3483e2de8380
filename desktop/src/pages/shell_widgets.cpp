// The panels' drawing helpers on Dear ImGui.
#include "desktop/pages/shell_widgets.h"

#include "desktop/app/text_wrap.h"

#include <algorithm>
#include <cfloat>

namespace desktop::shell {
namespace {

constexpr float CARD_MARGIN = 16.0f;
constexpr float CARD_ROUNDING = 10.0f;
constexpr float CARD_AFTER = 10.0f;

// What a taken key press leaves: held, but neither just pressed nor due to repeat.
constexpr float TAKEN_KEY_DURATION = FLT_MIN;

// Bounds `key` to the input's key table, so the KeysDownDuration index in take_key_press stays in
// range.
bool valid_key(int key) { return key >= 0 && key < IM_ARRAYSIZE(ImGuiIO::KeysDown); }

}  // namespace

// A null font or one with no size pushes nothing, and the destructor then restores nothing.
// Otherwise the window scale is size / FontSize: a 16-point font at 20 gives 1.25. The old scale
// is saved so it can be put back.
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

WidthScope::WidthScope(float right) : window_(ImGui::GetCurrentWindow()) {
  saved_work_ = window_->WorkRect.Max.x;
  saved_content_ = window_->ContentRegionRect.Max.x;
  // Never wider than the window gives, never left of where the content starts.
  right = std::max(std::min(right, saved_content_), window_->DC.CursorPos.x);
  window_->WorkRect.Max.x = right;
  window_->ContentRegionRect.Max.x = right;
}

// Restores both edges that the constructor moved.
WidthScope::~WidthScope() {
  window_->WorkRect.Max.x = saved_work_;
  window_->ContentRegionRect.Max.x = saved_content_;
}

void label(std::string_view text, const Rgb* colour) {
  const ImU32 shown = colour != nullptr ? u32(*colour) : ImGui::GetColorU32(ImGuiCol_Text);
  // Wraps at the content region's right edge, and at least 1 point so a collapsed region still
  // lays the text out.
  const float wrap = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), 0.0f);
  paragraph(ImGui::GetFont(), ImGui::GetFontSize(), shown, text, std::max(wrap, 1.0f));
}

void label(ImFont* font, float size, std::string_view text, const Rgb* colour) {
  FontScope scope(font, size);
  label(text, colour);
}

// Returns true only in a frame where the text is hovered and the left button is clicked. The
// underline sits one point above the item's bottom edge.
bool link(std::string_view text, Rgb colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, vec4(colour));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  if (!ImGui::IsItemHovered()) return false;
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const ImVec2 lo = ImGui::GetItemRectMin();
  const ImVec2 hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(lo.x, hi.y - 1.0f), ImVec2(hi.x, hi.y - 1.0f), u32(colour));
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// Zero or negative values add nothing; no space is ever taken back.
void gap(float points) {
  if (points > 0.0f) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

bool key_pressed(int key, bool repeat) { return valid_key(key) && ImGui::IsKeyPressed(key, repeat); }

bool enter_pressed(bool repeat) {
  return key_pressed(ImGui::GetKeyIndex(ImGuiKey_Enter), repeat) ||
         key_pressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), repeat);
}

bool take_key_press(int key, bool* fresh) {
  if (!key_pressed(key, true)) return false;
  ImGuiIO& io = ImGui::GetIO();
  // A duration of 0 marks the press's first frame, so `fresh` is false for a repeat.
  if (fresh != nullptr) *fresh = io.KeysDownDuration[key] == 0.0f;
  io.KeysDownDuration[key] = TAKEN_KEY_DURATION;
  return true;
}

void flow(float width, float right) {
  ImGui::SameLine();
  // The SameLine position is kept only when the item ends at or before `right`; otherwise a new
  // line starts.
  if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

FrameStart begin_frame(const FrameStyle& style, float width) {
  // At least twice the horizontal margin wide, so the inner width is never negative.
  FrameStart frame{ImGui::GetCursorScreenPos(), std::max(width, 2 * style.margin.x), style};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The content is drawn before its height is known. The fill goes into channel 0 afterwards and
  // is merged under the content.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);  // the content above, the frame's fill below it
  ImGui::SetCursorScreenPos(ImVec2(frame.start.x + style.margin.x, frame.start.y + style.margin.y));
  ImGui::BeginGroup();
  return frame;
}

ImRect end_frame(const FrameStart& frame) {
  ImGui::EndGroup();
  const FrameStyle& style = frame.style;
  const float bottom = ImGui::GetItemRectMax().y + style.margin.y;
  // At least twice the vertical margin tall, even with no content.
  const ImRect rect(frame.start, ImVec2(frame.start.x + frame.width, std::max(bottom, frame.start.y + 2 * style.margin.y)));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->ChannelsSetCurrent(0);
  // fill_u32 wins over `fill`; with neither, only the stroke, if any, is drawn.
  if (style.fill_u32 != 0)
    draw->AddRectFilled(rect.Min, rect.Max, style.fill_u32, style.rounding);
  else if (style.fill != nullptr)
    draw->AddRectFilled(rect.Min, rect.Max, u32(*style.fill), style.rounding);
  if (style.stroke != nullptr) draw->AddRect(rect.Min, rect.Max, u32(*style.stroke), style.rounding, 0, 1.0f);
  draw->ChannelsMerge();
  // The cursor returns to the top-left, so the frame takes no layout space; Card adds that itself
  // with a Dummy.
  ImGui::SetCursorScreenPos(rect.Min);
  return rect;
}

Card::Card(const Palette& palette, float width)
    : frame_(begin_frame(FrameStyle{&palette.card, &palette.border, ImVec2(CARD_MARGIN, CARD_MARGIN), CARD_ROUNDING},
                         width)) {
  // Content may reach the card's right edge less its margin.
  width_scope_.emplace(frame_.start.x + frame_.width - CARD_MARGIN);
}

Card::~Card() {
  // The width is restored before the frame is closed. The Dummy then takes the card's whole size
  // in the layout, and the next item starts CARD_AFTER points below it.
  width_scope_.reset();
  const ImRect rect = end_frame(frame_);
  ImGui::Dummy(rect.GetSize());
  ImGui::SetCursorScreenPos(ImVec2(rect.Min.x, rect.Max.y + CARD_AFTER));
}

}  // namespace desktop::shell
