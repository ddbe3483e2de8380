// The capability page in the central column: the ask panels, the header with its equations and
// conditions, the input form, and the result with its explanation and figures.
#pragma once

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"

namespace desktop {

// The whole central column content while the view is a page.
void capability_page(AppState& app, const Palette& palette, float column_width);

}  // namespace desktop
