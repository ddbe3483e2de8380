// The central panel: its scroll area and centred column, the home page and the model overview
// of topics and capabilities.
#pragma once

#include <optional>
#include <string_view>

#include "desktop/pages/app_state.h"
#include "desktop/ui/theme.h"

namespace desktop {

// The central panel's content: a vertical scroll area with the page of the view in a column of
// at most 1180 points, centred.
void central_panel_body(AppState& app, const Palette& palette);

// The overview of the catalog entry with this model id: its header card and topic cards, each
// capability a link; the capability clicked, to be opened once the column is drawn. Nothing for
// a model the catalog lacks.
std::optional<CapabilityRef> model_overview(const FontSet& fonts, const Palette& palette, std::string_view model_id);

// The number of topic columns for an available width: one per 360 points, 1 to 3.
int overview_columns(float available);

}  // namespace desktop
