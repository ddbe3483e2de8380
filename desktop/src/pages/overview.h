// The central panel: its scroll area and centred column, the home page and the model overview
// of topics and capabilities.
#pragma once

#include <string_view>

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"

namespace desktop {

// The overview of the catalog entry with this model id: its header card and topic cards, each
// capability a link that opens its page.
void model_overview(AppState& app, const Palette& palette, std::string_view model_id);

}  // namespace desktop
