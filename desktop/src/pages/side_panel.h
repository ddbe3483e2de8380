// The side panel: the search field with its hits and the catalog tree, and the filter the
// capability page uses to list other readings of a question.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/pages/app_state.h"
#include "desktop/search/search_hits.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// What the side panel reads and edits of the application's state.
struct SearchPanelState {
  std::string& query;
  size_t& chosen_hit;
  bool focus;  // the field takes the keyboard focus this frame, its text selected
  // The capability to reveal in the tree, taken (and cleared) whenever the tree is drawn.
  std::optional<CapabilityRef>& reveal;
  std::optional<CapabilityRef> shown;  // the capability of the page shown
  bool dark;
};

// What the user asked of the panel in one frame; the frame carries it out once the panel is
// drawn (apply_search_panel).
struct SearchPanelRequests {
  std::optional<CapabilityRef> open;  // a hit or a capability of the tree
  bool from_tree = false;             // shown selected already: nothing to reveal
  bool overview = false;
};

// The whole panel: the search field (Up, Down, Enter and Esc while it has the focus), then the
// hits of its query or, for an empty query, the catalog tree.
SearchPanelRequests search_box(SearchPanelState& state, const Palette& palette, const FontSet& fonts);

// Opens the capability asked for and computes it, or shows the model overview from its top.
void apply_search_panel(AppState& app, const SearchPanelRequests& requests);

// Walks an optional first hit, then a list of hits, skipping every hit of one capability.
struct OtherHits {
  std::optional<SearchHit> first;
  std::span<const SearchHit> rest;
  CapabilityRef skip;
};

// The next hit whose model id or key differs from `skip`; none at the end.
std::optional<SearchHit> other_hits_next(OtherHits& hits);

}  // namespace desktop
