// The side panel: search field, hit rows and the catalog tree.
#include "desktop/pages/side_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/app_identity.h"
#include "desktop/data/catalog_records.h"
#include "desktop/pages/open_page.h"
#include "desktop/ui/frame_pacing.h"
#include "desktop/ui/page_widgets.h"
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

// A hit as a capability to open. Only this application's model opens; the reference names its
// model by the static id, so it outlives the hit list.
CapabilityRef hit_ref(const SearchHit& hit) {
  return CapabilityRef{hit.model_id == MODEL_ID ? MODEL_ID : std::string_view(), hit.key};
}

// One line of a name: too long for the panel, it ends with "…" and shows whole on hover.
void name_line(const ImFont* font, float size, ImU32 colour, std::string_view name) {
  const std::string shown = elided(name, ImGui::GetContentRegionAvail().x, font, size);
  label(font, size, colour, shown, false);
  if (shown != name) hover_text(name);
}

void hit_row(const SearchHit& hit, Rgb text, Rgb muted, const FontSet& fonts) {
  name_line(fonts.body, BODY_SIZE, u32(text), hit.name);
  label(fonts.body, BODY_SIZE, u32(muted), hit.model_display + " · " + hit.topic);
}

// The hits of a query; a click asks for one.
void search_results(SearchPanelState& state, const Palette& p, const FontSet& fonts, const std::vector<SearchHit>& hits,
                    bool keep_chosen_in_view, SearchPanelRequests& requests) {
  if (hits.empty()) {
    label(fonts.body, BODY_SIZE, u32(p.muted), "Nothing matches. Try fewer or shorter words.");
    return;
  }
  const ImU32 highlight = highlight_colour(p.accent, state.dark ? 0.22f : 0.10f);
  std::optional<size_t> clicked;
  for (size_t i = 0; i < hits.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    {
      Framed row(FrameStyle{i == state.chosen_hit ? highlight : 0, 0, 0, HIT_ROUNDING, HIT_MARGIN},
                 ImGui::GetContentRegionAvail().x);
      hit_row(hits[i], p.text, p.muted, fonts);
    }
    const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (clickable_item("##hit")) clicked = i;
    note_widget("hit:", hits[i].key);
    if (i == state.chosen_hit && hits.size() > 1 && keep_chosen_in_view)
      ImGui::ScrollToRect(ImGui::GetCurrentWindow(), rect, ImGuiScrollFlags_KeepVisibleEdgeY);
    ImGui::PopID();
  }
  if (clicked) {
    state.chosen_hit = *clicked;
    requests.open = hit_ref(hits[*clicked]);
  }
}

void topic_capability_links(const IndexTopic& topic, const std::optional<CapabilityRef>& shown,
                            const std::optional<CapabilityRef>& reveal, SearchPanelRequests& requests,
                            const FontSet& fonts) {
  FontScope font(fonts.body, TREE_SIZE);
  for (const CatalogCap& cap : topic.caps) {
    const bool selected = shown && shown->model_id == MODEL_ID && shown->key == cap.key;
    ImGui::PushID(cap.key.c_str());
    // A name too long for the panel ends with "…" and shows whole on hover.
    const std::string name = elided(cap.name, ImGui::GetContentRegionAvail().x, ImGui::GetFont(), ImGui::GetFontSize());
    if (ImGui::Selectable((name + "##name").c_str(), selected)) {
      requests.open = CapabilityRef{MODEL_ID, cap.key};
      requests.from_tree = true;
    }
    if (name != cap.name) hover_text(cap.name);
    note_widget("tree:", cap.key);
    if (selected && reveal) ImGui::SetScrollHereY(0.5f);
    ImGui::PopID();
  }
}

void catalog_tree(SearchPanelState& state, const Palette& p, const FontSet& fonts, SearchPanelRequests& requests) {
  const std::optional<CapabilityRef> reveal = std::exchange(state.reveal, std::nullopt);
  const IndexModel* model = catalog_model(MODEL_ID);
  if (model == nullptr) return;
  size_t count = 0;
  for (const IndexTopic& t : model->topics) count += t.caps.size();
  if (link(fonts.body, BODY_SIZE, u32(p.accent), "Overview · " + std::to_string(count) + " capabilities", "overview"))
    requests.overview = true;

  ImGui::PushID(model->id.c_str());
  for (const IndexTopic& topic : model->topics) {
    bool holds = false;
    if (reveal && reveal->model_id == model->id)
      for (const CatalogCap& cap : topic.caps) holds = holds || cap.key == reveal->key;
    if (holds) ImGui::SetNextItemOpen(true);
    bool open = false;
    float text_offset = 0;  // where the header's text starts, right of its arrow
    {
      FontScope font(fonts.body, TREE_SIZE);
      ImGui::PushStyleColor(ImGuiCol_Text, u32(p.muted));
      open = ImGui::TreeNodeEx(topic.name.c_str(),
                               ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_NoTreePushOnOpen);
      ImGui::PopStyleColor();
      note_widget("topic:", topic.name);
      text_offset = ImGui::GetTreeNodeToLabelSpacing();
    }
    if (!open) continue;
    // The capabilities line up under the topic's text.
    ImGui::PushID(topic.name.c_str());
    ImGui::Indent(text_offset);
    topic_capability_links(topic, state.shown, reveal, requests, fonts);
    ImGui::Unindent(text_offset);
    ImGui::PopID();
  }
  ImGui::PopID();
}

}  // namespace

SearchPanelRequests search_box(SearchPanelState& state, const Palette& p, const FontSet& fonts) {
  const ImGuiID field = ImGui::GetID(SEARCH_ID);
  const bool had_focus = ImGui::GetActiveID() == field;
  // Esc empties the field and leaves it the focus; the field itself would give the focus up and
  // bring the old text back.
  bool clear = had_focus && take_key_press(ImGui::GetKeyIndex(ImGuiKey_Escape));

  if (state.focus) focus_selecting_all(SEARCH_ID);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, FIELD_PADDING);
  const bool edited =
      text_input(SEARCH_ID, SEARCH_HINT, state.query, -FLT_MIN, ImGuiInputTextFlags_CallbackAlways, clear_text, &clear);
  if (clear) forget_typed_text();  // emptied, it holds nothing typed for Esc to take back
  note_text_field();
  ImGui::PopStyleVar();
  note_widget("search");
  const bool active = ImGui::IsItemActive();
  const bool confirmed = ImGui::IsItemDeactivated() && enter_pressed();
  if (clear && !state.query.empty()) state.query.clear();  // the field was not drawn active
  if (edited && !clear) state.chosen_hit = 0;

  SearchPanelRequests requests;
  const std::vector<SearchHit> hits = search_hits(state.query, SEARCH_LIMIT);
  bool moved = false;
  if (active) {
    if (key_pressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) && state.chosen_hit + 1 < hits.size()) {
      ++state.chosen_hit;
      moved = true;
    }
    if (key_pressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) && state.chosen_hit > 0) {
      --state.chosen_hit;
      moved = true;
    }
  }
  if (confirmed && state.chosen_hit < hits.size()) requests.open = hit_ref(hits[state.chosen_hit]);

  gap(6);
  ImGui::BeginChild("##results", ImVec2(0, 0), false);
  if (!ov::num::trim_white_space(state.query).empty())
    search_results(state, p, fonts, hits, moved, requests);
  else
    catalog_tree(state, p, fonts, requests);
  ImGui::EndChild();
  return requests;
}

void apply_search_panel(AppState& app, const SearchPanelRequests& requests) {
  if (requests.open) {
    open_capability(app, requests.open->model_id, requests.open->key, true);
    if (requests.from_tree) app.current_capability.reset();
  }
  if (requests.overview) {
    app.view = ModelOverviewView{MODEL_ID};
    app.scroll_to_top = true;
  }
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
