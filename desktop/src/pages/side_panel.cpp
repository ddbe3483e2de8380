// The side panel.
#include "desktop/pages/side_panel.h"

#include <utility>

namespace desktop {

std::optional<SearchHit> other_hits_next(OtherHits& hits) {
  auto other = [&](const SearchHit& h) { return h.model_id != hits.skip.model_id || h.key != hits.skip.key; };
  if (hits.first) {
    SearchHit first = std::move(*hits.first);
    hits.first.reset();
    if (other(first)) return first;
  }
  while (!hits.rest.empty()) {
    const SearchHit& h = hits.rest.front();
    hits.rest = hits.rest.subspan(1);
    if (other(h)) return h;
  }
  return std::nullopt;
}

}  // namespace desktop
