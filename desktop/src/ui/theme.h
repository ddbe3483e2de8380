// The dark and light looks of the window: the palette, the toolkit style built from it, the
// spacing, and the thousands grouping of the About window's numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ImGuiStyle;

namespace desktop {

// An opaque colour, 0..255 per channel.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The ten colours of one theme; every colour on screen is one of these or derived from them.
struct Palette {
  Rgb background, panel, card, border, text, muted, accent, good, error, inset;
};

Palette palette(bool dark);

// The theme the window starts with: "dark" and "light" exactly mean those; anything else, and
// no option, leave it to the system's preference, which falls back to dark when the platform
// reports none.
bool start_dark(const std::optional<std::string>& theme_option);

// Sets every colour, rounding and spacing of the current GUI context's style for the theme.
// Each call rebuilds the style from scratch, so switching back and forth never drifts.
void apply_theme(bool dark);

// The spacing shared by both themes: item spacing, button padding and the minimum height of
// interactive widgets.
void set_text_styles(ImGuiStyle& style);

// Decimal digits with "," between groups of three: 1234567 gives 1,234,567.
std::string group_thousands(std::uint64_t value);

}  // namespace desktop
