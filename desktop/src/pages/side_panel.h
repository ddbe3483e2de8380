// The side panel: the search field with its hits and the catalog tree, and the filter the
// capability page uses to list other readings of a question.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "desktop/app/app_state.h"
#include "desktop/app/theme.h"
#include "desktop/search/search_hits.h"

namespace desktop {

// The whole panel: the search field (Up, Down, Enter and Esc while it has the focus; the focus
// on `focus_search`), then the hits of its query or, for an empty query, the catalog tree.
void search_box(AppState& app, const Palette& palette);

// Walks an optional first hit, then a list of hits, skipping every hit of one capability.
struct OtherHits {
  std::optional<SearchHit> first;
  std::span<const SearchHit> rest;
  CapabilityRef skip;
};

// The next hit whose model id or key differs from `skip`; none at the end.
std::optional<SearchHit> other_hits_next(OtherHits& hits);

}  // namespace desktop
