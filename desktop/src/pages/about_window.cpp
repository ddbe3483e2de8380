// The About window's content.
#include "desktop/pages/about_window.h"

#include <cstdint>
#include <string>

#include "desktop/data/app_identity.h"
#include "desktop/data/catalog_records.h"
#include "desktop/pages/shell_widgets.h"

namespace desktop {
namespace {

constexpr float TITLE_SIZE = 24.0f;
constexpr float SMALL_SIZE = 12.0f;

// The maker's lines; the texts are the maker's own.
constexpr const char* MAKER_OFFER = "The maker offers this application with every model of the family on its web site.";
constexpr const char* CONTACT_LINE = "orvane.example · hello@orvane.example · support@orvane.example";
constexpr const char* NOTICE =
    "© ORVANE. Free to use for study and research; computed results come without any warranty. "
    "Fonts: DejaVu (Bitstream Vera licence).";

std::string model_line() {
  const IndexModel* model = catalog_model(MODEL_ID);
  if (model == nullptr) return MAKER_OFFER;
  std::uint64_t count = 0;
  for (const IndexTopic& t : model->topics) count += t.caps.size();
  return group_thousands(count) + " capabilities in " + std::to_string(model->topics.size()) +
         " topics (model version " + model->version + "). " + MAKER_OFFER;
}

}  // namespace

void about_window(const FontSet& fonts, Rgb muted, Rgb accent) {
  shell::label(fonts.heading, TITLE_SIZE, window_title(), &accent);
  shell::label("Version " + std::string(APP_VERSION));
  shell::label(model_line());
  shell::gap(6);
  shell::label("Everything is computed on this computer. The app makes no network connection.");
  shell::gap(6);
  shell::label(fonts.small, SMALL_SIZE,
               "Keyboard: Ctrl+K search · Enter compute · ↑ ↓ choose a search result · Esc clear the search");
  shell::gap(6);
  shell::label(fonts.small, SMALL_SIZE, CONTACT_LINE);
  shell::label(fonts.small, SMALL_SIZE, NOTICE, &muted);
}

}  // namespace desktop
