// The side panel: the search field with its hits and the catalog tree, and the filter the
// capability page uses to list other readings of a question.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "desktop/app/app_state.h"
#include "desktop/search/search_hits.h"

namespace desktop {

// Walks an optional first hit, then a list of hits, skipping every hit of one capability.
struct OtherHits {
  std::optional<SearchHit> first;
  std::span<const SearchHit> rest;
  CapabilityRef skip;
};

// The next hit whose model id or key differs from `skip`; none at the end.
std::optional<SearchHit> other_hits_next(OtherHits& hits);

}  // namespace desktop
