// Opening a capability page (to be filled in).
#include "desktop/pages/open_page.h"

namespace desktop {

void open_capability(AppState&, std::string_view, std::string_view, bool) {}

void open_from_answer(AppState&, std::string_view, std::string_view) {}

}  // namespace desktop
