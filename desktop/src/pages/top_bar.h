// The top bar: the product word that leads home, the ask box with its Ask button, the theme
// switch and the About button; and handing a typed question to the question reader.
#pragma once

#include <string>

#include "desktop/pages/app_state.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// What the user asked of the bar in one frame. The bar only sets them; the frame carries them
// out once the bar is drawn (apply_top_bar).
struct TopBarRequests {
  bool home = false;
  bool ask = false;
  bool switch_theme = false;
  bool about = false;
};

// The bar's content, one row, inside the top panel. It edits `ask_text`; `dark` names the
// theme its switch leads to.
TopBarRequests top_bar(std::string& ask_text, bool dark, const FontSet& fonts, Rgb accent);

// Carries out the bar's requests: Home drops the page and the reading, Ask asks the box's
// text, the switch switches the theme, About opens the About window.
void apply_top_bar(AppState& app, const TopBarRequests& requests);

// The height the bar's row needs in the current style: the top panel is this plus its margins.
float top_bar_height();

// Asks the trimmed ask box text: a reading opens its page (open_from_answer), no reading keeps
// the notice, with the column scrolled to its top where the notice is. A blank text does
// nothing.
void ask_from_box(AppState& app);

// Switches the theme; a page whose figures were drawn for the other theme gets them drawn
// again on a re-render thread.
void switch_theme(AppState& app);

}  // namespace desktop
