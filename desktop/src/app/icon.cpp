// The window icon, drawn from signed distances so its edges come out smooth at any size.
#include "desktop/app/icon.h"

#include <algorithm>
#include <cmath>

namespace desktop {
namespace {

struct Colour {
  float r, g, b;
};

// Distance to a rounded square centred on the origin (negative inside).
float rounded_box(float x, float y, float half, float radius) {
  const float qx = std::fabs(x) - (half - radius);
  const float qy = std::fabs(y) - (half - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Coverage of a shape from its distance, one pixel of soft edge.
float coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

std::vector<std::uint8_t> icon_pixels() {
  constexpr Colour TILE_TOP{0x2a, 0x27, 0x36};
  constexpr Colour TILE_BOTTOM{0x14, 0x13, 0x1a};
  constexpr Colour ACCENT{0xff, 0x5c, 0x93};
  constexpr Colour LIGHT{0xf2, 0xf0, 0xf7};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(ICON_SIZE) * ICON_SIZE * 4);
  const float c = ICON_SIZE / 2.0f;
  for (int j = 0; j < ICON_SIZE; ++j) {
    for (int i = 0; i < ICON_SIZE; ++i) {
      const float x = i + 0.5f - c, y = j + 0.5f - c;
      const float tile = coverage(rounded_box(x, y, 120.0f, 44.0f));
      Colour colour = mix(TILE_TOP, TILE_BOTTOM, (j + 0.5f) / ICON_SIZE);
      // The ring: the letter O of the name.
      const float r = std::sqrt(x * x + y * y);
      colour = mix(colour, ACCENT, coverage(std::fabs(r - 74.0f) - 15.0f));
      // The cross inside it, for medicine.
      const float cross = std::min(rounded_box(x / 3.0f, y, 13.0f, 4.0f), rounded_box(x, y / 3.0f, 13.0f, 4.0f));
      colour = mix(colour, LIGHT, coverage(cross));
      std::uint8_t* p = &px[(static_cast<std::size_t>(j) * ICON_SIZE + i) * 4];
      p[0] = static_cast<std::uint8_t>(colour.r + 0.5f);
      p[1] = static_cast<std::uint8_t>(colour.g + 0.5f);
      p[2] = static_cast<std::uint8_t>(colour.b + 0.5f);
      p[3] = static_cast<std::uint8_t>(tile * 255.0f + 0.5f);
    }
  }
  return px;
}

}  // namespace desktop
