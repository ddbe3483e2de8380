// The whole state of the windowed application: the central view with its open capability page,
// the texts of the search field and the ask box, the last question's reading, the reply channel
// and the one-shot flags. Owned by the window session and touched only on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/figure_textures.h"
#include "desktop/compute/reply_channel.h"
#include "desktop/compute/start_compute.h"
#include "desktop/data/index_records.h"
#include "desktop/search/ask.h"
#include "desktop/search/search_hits.h"
#include "desktop/ui/fonts.h"

namespace desktop {

// The one open capability page. Its form, busy flag and model entry are what a compute reads
// (ComputePage); replacing the view releases the page with its figure textures.
struct CapabilityPage : ComputePage {
  std::string key;
  std::string name;                     // the index's name, else the key with "_" read as spaces
  std::string topic;                    // the catalog topic listing the key, else ""
  std::vector<FigureEntry> figures;     // of the last solved reply
  std::optional<ComputeResult> result;  // the last reply's answer
  const CapData* cap_data = nullptr;    // the index entry for the header, when there is one
  bool figures_dark = false;            // the theme `figures` were drawn for
};

struct HomeView {};
struct ModelOverviewView {
  std::string_view model_id;  // static text
};
using PageView = std::unique_ptr<CapabilityPage>;
using View = std::variant<HomeView, ModelOverviewView, PageView>;

// A capability by its model (static text) and key.
struct CapabilityRef {
  std::string_view model_id;
  std::string key;
  friend bool operator==(const CapabilityRef&, const CapabilityRef&) = default;
};

// The request counter, the reply sender and the theme flag are what starting a compute reads
// and changes (ComputeSession).
struct AppState : ComputeSession {
  View view = HomeView{};
  ReplyReceiver reply_receiver;
  std::string search_query;
  std::string ask_text;
  std::optional<AskAnswer> ask_answer;              // the last typed question that had a reading
  std::optional<AskNotice> ask_notice;              // or the notice of the last one that had none
  std::optional<std::string> focus_input;           // the input whose editor takes the focus next frame
  std::optional<CapabilityRef> answer_capability;   // the page opened for ask_answer
  std::optional<CapabilityRef> current_capability;  // opened last, not yet shown in the tree
  size_t chosen_hit = 0;
  bool focus_search = false;  // one-shot
  bool about_open = false;
  bool scroll_to_top = false;  // one-shot
  // Replies numbered up to this belong to pages that were replaced since: a page opened without
  // computing must not show the answer of the page before it. The counter itself only grows.
  uint64_t stale_before = 0;

  // What the window gives the pages: the fonts of the text styles, the handle through which
  // worker threads ask for a frame, and where figure textures are made.
  FontSet fonts;
  RepaintHandle repaint;
  TextureStore* textures = nullptr;

  // One frame of the window on the current GUI context: replies applied or dropped, the
  // window-wide keys, the top bar, the side panel, the central page and the About window.
  void update();
};

// The open capability page, or null when another view is shown.
inline CapabilityPage* open_page(AppState& app) {
  auto* page = std::get_if<PageView>(&app.view);
  return page != nullptr ? page->get() : nullptr;
}

}  // namespace desktop
