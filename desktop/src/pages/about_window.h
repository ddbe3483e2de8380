// The About window's lines: the application's name, version, model, privacy, keys and notices.
#pragma once

#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// Drawn inside the About window, which the frame opens and closes.
void about_window(const FontSet& fonts, Rgb muted, Rgb accent);

}  // namespace desktop
