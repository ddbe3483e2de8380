// Frame pacing on the toolkit's internals: window extents for the settled layout.
#include "desktop/app/frame_pacing.h"

#include <imgui_internal.h>

#include <cmath>

namespace desktop {

std::vector<float> layout_fingerprint() {
  const ImGuiContext& g = *GImGui;
  std::vector<float> out;
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active || w->Hidden) continue;
    out.insert(out.end(), {static_cast<float>(w->ID & 0xFFFF), static_cast<float>(w->ID >> 16), w->Pos.x, w->Pos.y,
                           w->Size.x, w->Size.y, w->ContentSize.x, w->ContentSize.y, w->Scroll.x, w->Scroll.y,
                           w->ScrollMax.x, w->ScrollMax.y, w->ScrollbarY ? 1.0f : 0.0f});
  }
  return out;
}

}  // namespace desktop
