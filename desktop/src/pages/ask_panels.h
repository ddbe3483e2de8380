// The two cards a typed question leaves on the central column: the notice of a question that
// was not read, with the closest capabilities, and the reading of one that was, with the other
// capabilities it could be read as.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/index_records.h"
#include "desktop/pages/app_state.h"
#include "desktop/search/ask.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// The text with white space trimmed from both ends.
std::string_view trim_white_space(std::string_view text);

// "Read from the question: {}." for the values read, each "{} = {} {}" (or "{} = {}").
std::string read_values_text(std::span<const AnswerValue> values);

// The body of the notice card; the closest capability clicked, if any.
std::optional<SearchHit> ask_notice_panel(std::string_view ask_text, const AskNotice& notice, const Palette& palette,
                                          const FontSet& fonts);

// "Closest capabilities:" and one link per hit; the hit clicked.
std::optional<size_t> closest_list(Rgb muted, std::span<const SearchHit> hits, const FontSet& fonts);

// The body of the reading card on `page`; the other reading clicked, if any.
std::optional<SearchHit> ask_reading_panel(const ModelEntry& model, const CapabilityPage& page, const Palette& palette,
                                           const FontSet& fonts, bool own_reading, std::string_view ask_text,
                                           const AskAnswer& answer);

// The "Read as:" line with the page's name.
void other_reading_links(std::string_view name, const Palette& palette, const FontSet& fonts, bool own_reading);

// "Or read as:" and one link per reading; the one clicked.
std::optional<size_t> alternative_readings_list(std::span<const SearchHit> others, const Palette& palette,
                                                const FontSet& fonts, const ModelEntry& model);

}  // namespace desktop
