// The application's names and version.
#include "desktop/data/app_identity.h"

#include <algorithm>

namespace desktop {

std::string window_title() {
  std::string title = "ORVANE";
  if (!MODEL_DISPLAY.empty()) {
    title += ' ';
    title += MODEL_DISPLAY;
  }
  return title;
}

std::string app_id() {
  std::string id = "orvane-";
  id += MODEL_ID;
  std::ranges::replace(id, '_', '-');
  return id;
}

}  // namespace desktop
