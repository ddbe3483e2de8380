// When the window draws another frame without new input: while the layout is still moving
// (a reply's answer brings a scroll bar, which narrows the column, which rewraps the text).
// Works on the current toolkit context.
#pragma once

#include <imgui.h>

#include <vector>

namespace desktop {

// What a frame's layout came to: each shown window's position, size, content size, scroll
// offset and range and whether it shows a scroll bar. Two equal fingerprints in a row mean the
// layout has settled.
std::vector<float> layout_fingerprint();

}  // namespace desktop
