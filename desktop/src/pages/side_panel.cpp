// The side panel: search field, hit rows and the catalog tree.
#include "desktop/pages/side_panel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/app_identity.h"
#include "desktop/data/catalog_records.h"
#include "desktop/pages/open_page.h"
#include "desktop/pages/page_widgets.h"
#include "desktop/pages/shell_widgets.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

constexpr size_t SEARCH_LIMIT = 60;
constexpr float TREE_SIZE = 13.5f;
const ImVec2 FIELD_PADDING(8.0f, 5.0f);
const ImVec2 HIT_MARGIN(8.0f, 5.0f);
constexpr float HIT_ROUNDING = 6.0f;

constexpr const char* SEARCH_HINT = "Search this model  (Ctrl+K)";
constexpr const char* SEARCH_ID = "##search";

// The highlight: the accent times a factor, each premultiplied channel (alpha included)
// rounded and clamped, handed to the toolkit, which blends straight alpha, as the accent at
// that alpha.
ImU32 highlight_colour(Rgb accent, float factor) {
  const float a = std::clamp(255.0f * factor + 0.5f, 0.0f, 255.0f);
  return IM_COL32(accent.r, accent.g, accent.b, static_cast<unsigned>(a));
}

// Empties the field from inside the widget, so its own editing state follows.
int clear_text(ImGuiInputTextCallbackData* data) {
  if (*static_cast<bool*>(data->UserData) && data->BufTextLen > 0) data->DeleteChars(0, data->BufTextLen);
  return 0;
}

// A name too long for the panel ends with "…" and shows whole on hover.
void hit_row(const SearchHit& hit, Rgb text, Rgb muted) {
  const std::string shown = elided(hit.name, ImGui::GetContentRegionAvail().x, ImGui::GetFont(), ImGui::GetFontSize());
  shell::label(shown, &text);
  if (shown != hit.name) hover_text(hit.name);
  shell::label(hit.model_display + " · " + hit.topic, &muted);
}

// The hits of a query; a click opens one.
void search_results(AppState& app, const Palette& p, const std::vector<SearchHit>& hits, bool keep_chosen_in_view) {
  if (hits.empty()) {
    shell::label("Nothing matches. Try fewer or shorter words.", &p.muted);
    return;
  }
  const ImU32 highlight = highlight_colour(p.accent, app.dark ? 0.22f : 0.10f);
  std::optional<size_t> clicked;
  for (size_t i = 0; i < hits.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    shell::FrameStyle style;
    style.margin = HIT_MARGIN;
    style.rounding = HIT_ROUNDING;
    if (i == app.chosen_hit) style.fill_u32 = highlight;
    const shell::FrameStart frame = shell::begin_frame(style, ImGui::GetContentRegionAvail().x);
    {
      shell::WidthScope width(frame.start.x + frame.width - HIT_MARGIN.x);
      hit_row(hits[i], p.text, p.muted);
    }
    const ImRect rect = shell::end_frame(frame);
    if (ImGui::InvisibleButton("##hit", rect.GetSize())) clicked = i;
    if (i == app.chosen_hit && hits.size() > 1 && keep_chosen_in_view)
      ImGui::ScrollToRect(ImGui::GetCurrentWindow(), rect, ImGuiScrollFlags_KeepVisibleEdgeY);
    ImGui::PopID();
  }
  if (clicked) {
    const SearchHit hit = hits[*clicked];
    app.chosen_hit = *clicked;
    open_capability(app, hit.model_id, hit.key, true);
  }
}

struct TreeChoice {
  std::optional<CapabilityRef> open;
  bool overview = false;
};

void topic_capability_links(const IndexTopic& topic, const std::optional<CapabilityRef>& shown,
                            const std::optional<CapabilityRef>& reveal, TreeChoice& choice, const FontSet& fonts) {
  shell::FontScope font(fonts.body, TREE_SIZE);
  for (const CatalogCap& cap : topic.caps) {
    const bool selected = shown && shown->model_id == MODEL_ID && shown->key == cap.key;
    ImGui::PushID(cap.key.c_str());
    // A name too long for the panel ends with "…" and shows whole on hover.
    const std::string name = elided(cap.name, ImGui::GetContentRegionAvail().x, ImGui::GetFont(), ImGui::GetFontSize());
    if (ImGui::Selectable((name + "##name").c_str(), selected)) choice.open = CapabilityRef{MODEL_ID, cap.key};
    if (name != cap.name) hover_text(cap.name);
    if (selected && reveal) ImGui::SetScrollHereY(0.5f);
    ImGui::PopID();
  }
}

void catalog_tree(AppState& app, const Palette& p) {
  const std::optional<CapabilityRef> reveal = std::exchange(app.current_capability, std::nullopt);
  std::optional<CapabilityRef> shown;
  if (const CapabilityPage* page = open_page(app)) shown = CapabilityRef{MODEL_ID, page->key};

  TreeChoice choice;
  if (const IndexModel* model = catalog_model(MODEL_ID)) {
    size_t count = 0;
    for (const IndexTopic& t : model->topics) count += t.caps.size();
    if (shell::link("Overview · " + std::to_string(count) + " capabilities", p.accent)) choice.overview = true;

    ImGui::PushID(model->id.c_str());
    for (const IndexTopic& topic : model->topics) {
      bool holds = false;
      if (reveal && reveal->model_id == model->id)
        for (const CatalogCap& cap : topic.caps) holds = holds || cap.key == reveal->key;
      if (holds) ImGui::SetNextItemOpen(true);
      bool open = false;
      float text_offset = 0;  // where the header's text starts, right of its arrow
      {
        shell::FontScope font(app.fonts.body, TREE_SIZE);
        ImGui::PushStyleColor(ImGuiCol_Text, shell::vec4(p.muted));
        open = ImGui::TreeNodeEx(topic.name.c_str(),
                                 ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_NoTreePushOnOpen);
        ImGui::PopStyleColor();
        text_offset = ImGui::GetTreeNodeToLabelSpacing();
      }
      if (open) {
        // The capabilities line up under the topic's text.
        ImGui::PushID(topic.name.c_str());
        ImGui::Indent(text_offset);
        topic_capability_links(topic, shown, reveal, choice, app.fonts);
        ImGui::Unindent(text_offset);
        ImGui::PopID();
      }
    }
    ImGui::PopID();
  }

  if (choice.open) {
    open_capability(app, choice.open->model_id, choice.open->key, true);
    app.current_capability.reset();  // shown selected already; nothing to reveal next frame
  }
  if (choice.overview) {
    app.view = ModelOverviewView{MODEL_ID};
    app.scroll_to_top = true;
  }
}

}  // namespace

void search_box(AppState& app, const Palette& p) {
  const ImGuiID field = ImGui::GetID(SEARCH_ID);
  const bool had_focus = ImGui::GetActiveID() == field;
  // Esc empties the field and leaves it the focus; the field itself would give the focus up and
  // bring the old text back.
  bool clear = had_focus && shell::take_key_press(ImGui::GetKeyIndex(ImGuiKey_Escape));

  if (app.focus_search) {
    ImGui::SetKeyboardFocusHere();
    app.focus_search = false;
  }
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, FIELD_PADDING);
  const bool edited =
      ImGui::InputTextWithHint(SEARCH_ID, SEARCH_HINT, &app.search_query, ImGuiInputTextFlags_CallbackAlways, clear_text, &clear);
  ImGui::PopStyleVar();
  const bool active = ImGui::IsItemActive();
  const bool confirmed = ImGui::IsItemDeactivated() && shell::enter_pressed();
  if (clear && !app.search_query.empty()) app.search_query.clear();  // the field was not drawn active
  if (edited && !clear) app.chosen_hit = 0;

  const std::vector<SearchHit> hits = search_hits(app.search_query, SEARCH_LIMIT);
  bool moved = false;
  if (active) {
    if (shell::key_pressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) && app.chosen_hit + 1 < hits.size()) {
      ++app.chosen_hit;
      moved = true;
    }
    if (shell::key_pressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) && app.chosen_hit > 0) {
      --app.chosen_hit;
      moved = true;
    }
  }
  if (confirmed && app.chosen_hit < hits.size()) {
    const SearchHit hit = hits[app.chosen_hit];
    open_capability(app, hit.model_id, hit.key, true);
  }

  shell::gap(6);
  ImGui::BeginChild("##results", ImVec2(0, 0), false);
  if (!ov::num::trim_white_space(app.search_query).empty())
    search_results(app, p, hits, moved);
  else
    catalog_tree(app, p);
  ImGui::EndChild();
}

std::optional<SearchHit> other_hits_next(OtherHits& hits) {
  auto other = [&](const SearchHit& h) { return h.model_id != hits.skip.model_id || h.key != hits.skip.key; };
  if (hits.first) {
    SearchHit first = std::move(*hits.first);
    hits.first.reset();
    if (other(first)) return first;
  }
  while (!hits.rest.empty()) {
    const SearchHit& h = hits.rest.front();
    hits.rest = hits.rest.subspan(1);
    if (other(h)) return h;
  }
  return std::nullopt;
}

}  // namespace desktop
