// The application's names and version; the display name comes from the catalog.
#include "desktop/data/app_identity.h"

#include <algorithm>

#include "desktop/data/catalog_records.h"

namespace desktop {

std::string window_title() {
  // A catalog without this model's entry names the program alone.
  std::string title = "ORVANE";
  const IndexModel* entry = catalog_model(MODEL_ID);
  if (entry != nullptr && !entry->display.empty()) {
    title += ' ';
    title += entry->display;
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
