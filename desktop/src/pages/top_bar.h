// The top bar: the product word that leads home, the ask box with its Ask button, the theme
// switch and the About button; and handing a typed question to the question reader.
#pragma once

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"

namespace desktop {

// The bar's content, one row, inside the top panel.
void top_bar(AppState& app, Rgb accent);

// The height the bar's row needs in the current style: the top panel is this plus its margins.
float top_bar_height();

// Asks the trimmed ask box text: a reading opens its page (open_from_answer), no reading keeps
// the notice. A blank text does nothing.
void ask_from_box(AppState& app);

// Switches the theme; a page whose figures were drawn for the other theme gets them drawn
// again on a re-render thread.
void switch_theme(AppState& app);

}  // namespace desktop
