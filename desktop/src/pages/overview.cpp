// The central panel, the home page and the model overview.
#include "desktop/pages/overview.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "desktop/data/catalog_records.h"
#include "desktop/pages/capability_page.h"
#include "desktop/ui/page_widgets.h"
#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

// Upper bound on the central column's width, however wide the window.
constexpr float MAX_COLUMN = 1180.0f;
constexpr float COLUMN_WIDTH_PER_TOPIC = 360.0f;

// Sums the capabilities of every topic for the header line.
size_t capability_count(const IndexModel& model) {
  size_t n = 0;
  for (const IndexTopic& t : model.topics) n += t.caps.size();
  return n;
}

void overview_header(const FontSet& fonts, const Palette& p, const IndexModel& model) {
  label(fonts.heading, LABEL_HEADING_SIZE, u32(p.muted), ov::text::to_upper(model.field));
  label(fonts.heading, 26.0f, ImGui::GetColorU32(ImGuiCol_Text), model.display);
  label(fonts.body, BODY_SIZE, u32(p.muted), model.summary);
  label(fonts.body, BODY_SIZE, u32(p.accent),
        std::to_string(capability_count(model)) + " capabilities in " + std::to_string(model.topics.size()) +
            " topics · version " + model.version);
}

// One topic card's content; a clicked capability becomes `chosen`.
void overview_topic(const FontSet& fonts, const Palette& p, const IndexTopic& topic,
                    std::optional<std::string>& chosen) {
  label(fonts.heading, 15.0f, ImGui::GetColorU32(ImGuiCol_Text), topic.name);
  gap(2);
  for (const CatalogCap& cap : topic.caps) {
    // A click makes this key `chosen`, which model_overview turns into the page to open.
    if (link(fonts.body, BODY_SIZE, u32(p.accent), cap.name, cap.key)) chosen = cap.key;
    note_widget("overview:", cap.key);
  }
}

// One row of topic cards, each in its column of n equal columns.
void overview_topics(const FontSet& fonts, const Palette& p, std::span<const IndexTopic> group, int n,
                     std::optional<std::string>& chosen) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float available = ImGui::GetContentRegionAvail().x;
  // Equal columns after the gaps, never negative.
  const float column = std::max(0.0f, (available - spacing * static_cast<float>(n - 1)) / static_cast<float>(n));
  float bottom = start.y;
  for (size_t i = 0; i < group.size(); ++i) {
    // Each card starts at the row's top, side by side.
    ImGui::SetCursorScreenPos(ImVec2(start.x + static_cast<float>(i) * (column + spacing), start.y));
    {
      Card card(p, column);
      overview_topic(fonts, p, group[i], chosen);
    }
    // Keeps the lowest card bottom, so the next row clears every card.
    bottom = std::max(bottom, ImGui::GetCursorScreenPos().y);
  }
  ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
}

// The column of width `w`: the capability page's body draws every view, the overview too.
void page_by_view(AppState& app, const Palette& p, float w) { capability_page(app, p, w); }

void central_column(AppState& app, const Palette& p) {
  const float available = ImGui::GetContentRegionAvail().x;
  // The column is the available width less 14, capped at 1180.
  const float w = std::min(available - 14.0f, MAX_COLUMN);
  // Centres the column, rounded to 1/32 point; 1400 available gives a 1180 column and a 110
  // margin.
  const float margin = std::round(std::max((available - w) / 2.0f, 0.0f) * 32.0f) / 32.0f;
  if (margin > 0.0f) ImGui::Indent(margin);
  page_by_view(app, p, std::max(w, 0.0f));
  if (margin > 0.0f) ImGui::Unindent(margin);
}

}  // namespace

int overview_columns(float available) {
  // 800 points fits 2.2 topic widths, giving 2 columns.
  const float n = std::floor(available / COLUMN_WIDTH_PER_TOPIC);
  if (!(n >= 1.0f)) return 1;  // negative or undefined included
  return n > 3.0f ? 3 : static_cast<int>(n);
}

void central_panel_body(AppState& app, const Palette& p) {
  if (app.scroll_to_top) {
    // Set before BeginChild so the page's child window is the one scrolled; clearing the flag
    // makes it happen once per request.
    ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f));
    app.scroll_to_top = false;
  }
  ImGui::BeginChild("##page", ImVec2(0.0f, 0.0f), false);
  central_column(app, p);
  ImGui::EndChild();
}

std::optional<CapabilityRef> model_overview(const FontSet& fonts, const Palette& p, std::string_view model_id) {
  const IndexModel* model = catalog_model(model_id);
  if (model == nullptr) return std::nullopt;
  {
    Card card(p, ImGui::GetContentRegionAvail().x);
    overview_header(fonts, p, *model);
  }
  const int n = overview_columns(ImGui::GetContentRegionAvail().x);
  std::optional<std::string> chosen;
  std::span<const IndexTopic> topics(model->topics);
  // Topics go in rows of n cards, the last row possibly shorter.
  for (size_t i = 0; i < topics.size(); i += static_cast<size_t>(n)) {
    overview_topics(fonts, p, topics.subspan(i, std::min<size_t>(static_cast<size_t>(n), topics.size() - i)), n,
                    chosen);
    gap(6);
  }
  if (!chosen) return std::nullopt;
  return CapabilityRef{model->id, *chosen};  // the catalog lives as long as the program
}

}  // namespace desktop
