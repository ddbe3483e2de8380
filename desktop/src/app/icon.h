// The window icon, drawn in code: a rounded dark tile with an accent ring around a cross.
#pragma once

#include <cstdint>
#include <vector>

namespace desktop {

inline constexpr int ICON_SIZE = 256;

// ICON_SIZE by ICON_SIZE straight-alpha RGBA pixels, rows top to bottom.
std::vector<std::uint8_t> icon_pixels();

}  // namespace desktop
