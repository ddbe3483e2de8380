// The capability page (to be filled in).
#include "desktop/pages/capability_page.h"

namespace desktop {

void capability_page(AppState&, const Palette&, float) {}

}  // namespace desktop
