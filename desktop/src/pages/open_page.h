// Opening a capability page: from the catalog, a search hit or the command line, and from the
// reading of a typed question with its stated values filled in.
#pragma once

#include <string_view>

#include "desktop/pages/app_state.h"

namespace desktop {

// Replaces the view with the page of `key` and, when `compute_now`, starts its compute; leaves
// the view unchanged for another model or a key no form can be built for. Replies to computes
// started before are stale from then on.
void open_capability(AppState& app, std::string_view model_id, std::string_view key, bool compute_now);

// Opens the page of a capability the last question was read as (its own reading or one of the
// others), with the answer's values in its inputs; computes when the inputs are complete (the
// reader's own answer: when it computed one), else points the focus at the first missing input.
// Without an answer it is open_capability with a compute.
void open_from_answer(AppState& app, std::string_view model_id, std::string_view key);

// A copy of the answer that owns all its texts, so the page can be rebuilt from it while the
// state's answer stays as it is.
AskAnswer clone_ask_answer(const AskAnswer& answer);

}  // namespace desktop
