// The central panel and the model overview (to be filled in).
#include "desktop/pages/overview.h"

namespace desktop {

void model_overview(AppState&, const Palette&, std::string_view) {}

}  // namespace desktop
