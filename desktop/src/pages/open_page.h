// Opening a capability page: from the catalog, a search hit or the command line, and from the
// reading of a typed question with its stated values filled in.
#pragma once

#include <string_view>

#include "desktop/app/app_state.h"

namespace desktop {

// Replaces the view with the page of `key` and, when `compute_now`, starts its compute; leaves
// the view unchanged for a key no form can be built for.
void open_capability(AppState& app, std::string_view model_id, std::string_view key, bool compute_now);

// Opens the page of a capability the last question was read as, with the answer's values in its
// inputs, and computes it.
void open_from_answer(AppState& app, std::string_view model_id, std::string_view key);

}  // namespace desktop
