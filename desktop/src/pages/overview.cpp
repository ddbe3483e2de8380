// The central panel, the home page and the model overview.
#include "desktop/pages/overview.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "desktop/data/catalog_records.h"
#include "desktop/pages/capability_page.h"
#include "desktop/pages/open_page.h"
#include "desktop/pages/shell_widgets.h"
#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

constexpr float MAX_COLUMN = 1180.0f;
constexpr float COLUMN_WIDTH_PER_TOPIC = 360.0f;
constexpr float PAGE_END = 24.0f;

size_t capability_count(const IndexModel& model) {
  size_t n = 0;
  for (const IndexTopic& t : model.topics) n += t.caps.size();
  return n;
}

void overview_header(const FontSet& fonts, const Palette& p, const IndexModel& model) {
  shell::label(fonts.heading, 11.5f, ov::text::to_upper(model.field), &p.muted);
  shell::label(fonts.heading, 26.0f, model.display);
  shell::label(model.summary, &p.muted);
  shell::label(std::to_string(capability_count(model)) + " capabilities in " + std::to_string(model.topics.size()) +
                   " topics · version " + model.version,
               &p.accent);
}

// One topic card's content; a clicked capability becomes `chosen`.
void overview_topic(const FontSet& fonts, const Palette& p, const IndexTopic& topic,
                    std::optional<std::string>& chosen) {
  shell::label(fonts.heading, 15.0f, topic.name);
  shell::gap(2);
  for (const CatalogCap& cap : topic.caps) {
    ImGui::PushID(cap.key.c_str());
    ImGui::PushTextWrapPos(0.0f);
    if (shell::link(cap.name, p.accent)) chosen = cap.key;
    ImGui::PopTextWrapPos();
    ImGui::PopID();
  }
}

// One row of topic cards, each in its column of n equal columns.
void overview_topics(const FontSet& fonts, const Palette& p, std::span<const IndexTopic> group, int n,
                     std::optional<std::string>& chosen) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float available = ImGui::GetContentRegionAvail().x;
  const float column = std::max(0.0f, (available - spacing * static_cast<float>(n - 1)) / static_cast<float>(n));
  float bottom = start.y;
  for (size_t i = 0; i < group.size(); ++i) {
    ImGui::SetCursorScreenPos(ImVec2(start.x + static_cast<float>(i) * (column + spacing), start.y));
    {
      shell::Card card(p, column);
      overview_topic(fonts, p, group[i], chosen);
    }
    bottom = std::max(bottom, ImGui::GetCursorScreenPos().y);
  }
  ImGui::SetCursorScreenPos(ImVec2(start.x, bottom));
}

// The question as the notice repeats it: trimmed, and cut after a few lines' worth, since a
// pasted text of any length would be wrapped and drawn in full every frame.
constexpr size_t MAX_SHOWN_QUESTION = 400;

std::string shown_question(std::string_view text) {
  std::string_view q = ov::num::trim_white_space(text);
  if (q.size() <= MAX_SHOWN_QUESTION) return std::string(q);
  size_t cut = MAX_SHOWN_QUESTION;
  while (cut > 0 && (static_cast<unsigned char>(q[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return std::string(q.substr(0, cut)) + "…";
}

// The notice of a question no capability reads; a clicked closest capability opens.
void notice_card(AppState& app, const Palette& p) {
  const AskNotice& notice = *app.ask_notice;
  std::optional<SearchHit> chosen;
  {
    shell::Card card(p, ImGui::GetContentRegionAvail().x);
    shell::label(app.fonts.heading, app.fonts.body ? app.fonts.body->FontSize : 14.5f, "Not read");
    shell::label(app.fonts.math_it, app.fonts.body ? app.fonts.body->FontSize : 14.5f,
                 "Your question: " + shown_question(app.ask_text), &p.muted);
    shell::label(notice.message, &p.error);
    if (!notice.closest.empty()) {
      shell::FontScope small(app.fonts.small, 12.0f);
      const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
      ImGui::PushStyleColor(ImGuiCol_Text, shell::vec4(p.muted));
      ImGui::TextUnformatted("Closest capabilities:");
      ImGui::PopStyleColor();
      for (size_t i = 0; i < notice.closest.size(); ++i) {
        const SearchHit& hit = notice.closest[i];
        const std::string text = hit.name + " (" + hit.model_display + ")";
        shell::flow(ImGui::CalcTextSize(text.c_str()).x, right);
        ImGui::PushID(static_cast<int>(i));
        if (shell::link(text, p.accent)) chosen = hit;
        ImGui::PopID();
      }
    }
  }
  if (chosen) {
    app.ask_notice.reset();
    open_capability(app, chosen->model_id, chosen->key, true);
  }
}

// The page of the view in the column of width `w`.
void page_by_view(AppState& app, const Palette& p, float w) {
  if (!std::holds_alternative<PageView>(app.view)) {
    ImGui::Dummy(ImVec2(w, 0.0f));
    if (app.ask_notice) notice_card(app, p);
  }
  // The notice may have opened a page: the column goes on with the new view.
  if (std::holds_alternative<PageView>(app.view)) {
    capability_page(app, p, w);
    return;
  }
  const std::string_view model_id = std::holds_alternative<ModelOverviewView>(app.view)
                                        ? std::get<ModelOverviewView>(app.view).model_id
                                        : std::string_view("biomedical_science");
  model_overview(app, p, model_id);
  ImGui::Dummy(ImVec2(0.0f, PAGE_END));
}

void central_column(AppState& app, const Palette& p) {
  const float available = ImGui::GetContentRegionAvail().x;
  const float w = std::min(available - 14.0f, MAX_COLUMN);
  const float margin = std::round(std::max((available - w) / 2.0f, 0.0f) * 32.0f) / 32.0f;
  if (margin > 0.0f) ImGui::Indent(margin);
  {
    shell::WidthScope width(ImGui::GetCursorScreenPos().x + std::max(w, 0.0f));
    page_by_view(app, p, std::max(w, 0.0f));
  }
  if (margin > 0.0f) ImGui::Unindent(margin);
}

}  // namespace

int overview_columns(float available) {
  const float n = std::floor(available / COLUMN_WIDTH_PER_TOPIC);
  if (!(n >= 1.0f)) return 1;  // negative or undefined included
  return n > 3.0f ? 3 : static_cast<int>(n);
}

void central_panel_body(AppState& app, const Palette& p) {
  if (app.scroll_to_top) {
    ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f));
    app.scroll_to_top = false;
  }
  ImGui::BeginChild("##page", ImVec2(0.0f, 0.0f), false);
  central_column(app, p);
  ImGui::EndChild();
}

void model_overview(AppState& app, const Palette& p, std::string_view model_id) {
  const IndexModel* model = catalog_model(model_id);
  if (model == nullptr) return;
  const std::string id = model->id;  // the model stays; a page opened below replaces only the view
  {
    shell::Card card(p, ImGui::GetContentRegionAvail().x);
    overview_header(app.fonts, p, *model);
  }
  const int n = overview_columns(ImGui::GetContentRegionAvail().x);
  std::optional<std::string> chosen;
  std::span<const IndexTopic> topics(model->topics);
  for (size_t i = 0; i < topics.size(); i += static_cast<size_t>(n)) {
    overview_topics(app.fonts, p, topics.subspan(i, std::min<size_t>(static_cast<size_t>(n), topics.size() - i)), n,
                    chosen);
    shell::gap(6);
  }
  if (chosen) open_capability(app, id, *chosen, true);
}

}  // namespace desktop
