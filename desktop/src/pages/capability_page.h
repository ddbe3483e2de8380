// The central column: the notice of an unread question on every view, then the model overview
// or the capability page with its reading card, header, input form, answer, explanation and
// figures. What the user asked for in a frame is carried out after the column is drawn.
#pragma once

#include <string_view>

#include "desktop/data/index_records.h"
#include "desktop/pages/app_state.h"
#include "desktop/ui/theme.h"

namespace desktop {

// The whole central column content, `column_width` points wide.
void capability_page(AppState& app, const Palette& palette, float column_width);

// The body of the header card: model and topic, the name, the equation box, the purpose and
// the conditions.
void capability_header(std::string_view model_id, const CapData* cap, std::string_view name, std::string_view topic,
                       const Palette& palette, const FontSet& fonts);

// "{model display} · {topic}" in upper case; the model id stands in for a model the catalog lacks.
std::string topic_line(std::string_view model_id, std::string_view topic);

}  // namespace desktop
