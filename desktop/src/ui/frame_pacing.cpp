// Frame pacing on the toolkit's internals: window extents for the settled layout, and the text
// field's cursor clock for the blink.
#include "desktop/ui/frame_pacing.h"

#include <imgui_internal.h>

#include <cmath>
#include <utility>

namespace desktop {
namespace {

// The toolkit shows its cursor while its clock is at most 0 or, modulo 1.2 s, at most 0.8 s:
// one value of each kind.
constexpr float CLOCK_SHOWN = 0.4f;
constexpr float CLOCK_HIDDEN = 1.0f;

// The rectangle of the field that held the focus when it was drawn, in the current frame.
ImGuiID g_noted_field = 0;
ImVec4 g_noted_rect;

// The field whose cursor the toolkit draws this frame, or 0.
ImGuiID focused_field() {
  const ImGuiContext& g = *GImGui;
  return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId ? g.ActiveId : 0;
}

}  // namespace

void note_text_field() {
  if (!ImGui::IsItemActive()) return;
  const ImVec2 lo = ImGui::GetItemRectMin();
  const ImVec2 hi = ImGui::GetItemRectMax();
  g_noted_field = ImGui::GetItemID();
  g_noted_rect = ImVec4(lo.x, lo.y, hi.x, hi.y);
}

std::vector<float> layout_fingerprint() {
  const ImGuiContext& g = *GImGui;
  std::vector<float> out;
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active || w->Hidden) continue;
    const ImVec2 laid_out(w->DC.CursorMaxPos.x - w->DC.CursorStartPos.x, w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y);
    out.insert(out.end(),
               {static_cast<float>(w->ID & 0xFFFF), static_cast<float>(w->ID >> 16), w->Pos.x, w->Pos.y, w->Size.x,
                w->Size.y, w->ContentSize.x, w->ContentSize.y, laid_out.x, laid_out.y, w->Scroll.x, w->Scroll.y,
                w->ScrollMax.x, w->ScrollMax.y, w->ScrollbarX ? 1.0f : 0.0f, w->ScrollbarY ? 1.0f : 0.0f});
  }
  return out;
}

bool LayoutSettling::after_frame(std::vector<float> fingerprint) {
  moved_ = fingerprint != last_;
  last_ = std::move(fingerprint);
  ++frames_;
  return moved_ && frames_ < MOST_FRAMES;
}

bool CursorBlink::shown(double now) const { return std::fmod(now - since_, 2 * HALF_PERIOD) < HALF_PERIOD; }

double CursorBlink::until_switch(double now) const { return HALF_PERIOD - std::fmod(now - since_, HALF_PERIOD); }

void CursorBlink::before_widgets(double now) {
  const ImGuiID field = focused_field();
  if (field != field_) since_ = now;
  field_ = field;
  if (field == 0) return;
  ImGuiContext& g = *GImGui;
  steered_ = shown(now) ? CLOCK_SHOWN : CLOCK_HIDDEN;
  // The field adds the frame's time before it looks at the clock.
  g.InputTextState.CursorAnim = steered_ - g.IO.DeltaTime;
}

void CursorBlink::after_frame(double now) {
  const ImGuiID field = focused_field();
  rect_ = field != 0 && g_noted_field == field ? g_noted_rect : ImVec4();
  g_noted_field = 0;
  if (field != field_) {
    field_ = field;
    since_ = now;
    return;
  }
  // The toolkit set its clock back: the text or the cursor moved.
  if (field != 0 && std::fabs(GImGui->InputTextState.CursorAnim - steered_) > 1e-3f) since_ = now;
}

}  // namespace desktop
