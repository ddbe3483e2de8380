// The About window's content.
#include "desktop/pages/about_window.h"

#include <imgui.h>

#include <cstdint>
#include <string>

#include "desktop/data/app_identity.h"
#include "desktop/data/catalog_records.h"
#include "desktop/ui/page_widgets.h"

namespace desktop {
namespace {

constexpr float TITLE_SIZE = 24.0f;

// The maker's lines; the texts are the maker's own.
constexpr const char* MAKER_OFFER = "The maker offers this application with every model of the family on its web site.";
constexpr const char* CONTACT_LINE = "orvane.example · hello@orvane.example · support@orvane.example";
constexpr const char* NOTICE =
    "© ORVANE. Free to use for study and research; computed results come without any warranty. "
    "Fonts: DejaVu (Bitstream Vera licence).";

std::string model_line() {
  const IndexModel* model = catalog_model(MODEL_ID);
  // When the model is not in the catalog, the line is only the maker's offer.
  if (model == nullptr) return MAKER_OFFER;
  std::uint64_t count = 0;
  // The capability count is the sum over every topic, printed with thousands grouped. A 64-bit
  // counter is used for the sum.
  for (const IndexTopic& t : model->topics) count += t.caps.size();
  return group_thousands(count) + " capabilities in " + std::to_string(model->topics.size()) +
         " topics (model version " + model->version + "). " + MAKER_OFFER;
}

}  // namespace

// The lines are drawn top to bottom at the current ImGui cursor. The title uses the accent colour
// and the notice the muted one; the rest uses the theme's text colour.
void about_window(const FontSet& fonts, Rgb muted, Rgb accent) {
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  label(fonts.heading, TITLE_SIZE, u32(accent), window_title());
  label(fonts.body, BODY_SIZE, text, "Version " + std::string(APP_VERSION));
  label(fonts.body, BODY_SIZE, text, model_line());
  gap(6);
  label(fonts.body, BODY_SIZE, text, "Everything is computed on this computer. The app makes no network connection.");
  gap(6);
  label(fonts.small, SMALL_SIZE, text,
        "Keyboard: Ctrl+K search · Enter compute · ↑ ↓ choose a search result · Esc clear the search");
  gap(6);
  label(fonts.small, SMALL_SIZE, text, CONTACT_LINE);
  label(fonts.small, SMALL_SIZE, u32(muted), NOTICE);
}

}  // namespace desktop
