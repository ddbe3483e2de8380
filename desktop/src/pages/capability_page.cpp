// The capability page in the central column: cards stacked in order, each drawn only when it
// has something to show, and the actions the widgets noted, run once the column is drawn.
#include "desktop/pages/capability_page.h"

#include <imgui.h>

#include <optional>
#include <string>
#include <utility>

#include "desktop/data/catalog_records.h"
#include "desktop/math/formula.h"
#include "desktop/pages/ask_panels.h"
#include "desktop/pages/input_form.h"
#include "desktop/pages/open_page.h"
#include "desktop/pages/overview.h"
#include "desktop/pages/result_panel.h"
#include "desktop/ui/page_widgets.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

constexpr std::string_view HOME_MODEL = "biomedical_science";
constexpr std::string_view HOLDS_WHEN = "Holds when";
constexpr std::string_view FIGURES_HEADING = "Figures for these inputs";
constexpr std::string_view NO_FIGURE = "No figure is drawn for these inputs.";

constexpr float TOPIC_SIZE = 11.5f;
constexpr float NAME_SIZE = 24.0f;

bool same_capability(const SearchHit& hit, std::string_view model_id, std::string_view key) {
  return hit.model_id == model_id && hit.key == key;
}

// A page with a model entry takes the id from it, else from its form.
std::string_view page_model_id(const CapabilityPage& page) {
  return page.model != nullptr ? page.model->model_id : page.form.model_id;
}

const ModelEntry& page_model(const CapabilityPage& page) {
  // Without a model entry, the first built-in model is used.
  return page.model != nullptr ? *page.model : builtin_models()[0];
}

// Puts each input row back to its example value and unit, and the target back to its initial one.
void reset_form(CapabilityForm& form) {
  for (InputRow& row : form.rows) {
    row.value_text = row.example_value;
    row.unit_text = row.example_unit;
  }
  form.target = form.initial_target;
}

// The notice card; opens the closest capability clicked.
void notice_card(AppState& app, const Palette& palette, float width) {
  std::optional<SearchHit> clicked;
  {
    // The card closes with this scope before the clicked capability opens, so the card is finished
    // before the view changes.
    Card card(palette, width);
    clicked = ask_notice_panel(app.ask_text, *app.ask_notice, palette, app.fonts);
  }
  if (!clicked) return;
  // The notice is cleared so it is not drawn again above the newly opened page.
  app.ask_notice.reset();
  open_capability(app, clicked->model_id, clicked->key, true);
}

// The reading card, when the question's answer was opened on this page; the other reading
// clicked, if any.
std::optional<SearchHit> reading_card(AppState& app, const CapabilityPage& page, const Palette& palette, float width) {
  const std::string_view model_id = page_model_id(page);
  // The card shows only when the answer was opened on this very page (same model and key) and an
  // answer is still held.
  if (!app.answer_capability || app.answer_capability->model_id != model_id || app.answer_capability->key != page.key ||
      !app.ask_answer) {
    return std::nullopt;
  }
  const AskAnswer& answer = *app.ask_answer;
  const bool own = same_capability(answer.hit, model_id, page.key);
  bool listed = own;
  // The page must also be the answer's own hit or one of its other readings.
  for (const SearchHit& other : answer.others) listed = listed || same_capability(other, model_id, page.key);
  if (!listed) return std::nullopt;
  Card card(palette, width);
  return ask_reading_panel(page_model(page), page, palette, app.fonts, own, app.ask_text, answer);
}

void figures_section(const CapabilityPage& page, const Palette& palette, const FontSet& fonts) {
  if (!page.figures.empty()) {
    section_label(fonts, palette.muted, FIGURES_HEADING);
    // Figures are laid out in rows of as many columns as the width allows. Each row's ids are
    // scoped by its starting index, so equal figures in different rows do not clash.
    const int columns = figure_columns(ImGui::GetContentRegionAvail().x);
    const std::span<const FigureEntry> all(page.figures);
    for (size_t start = 0; start < all.size(); start += static_cast<size_t>(columns)) {
      const size_t n = std::min(static_cast<size_t>(columns), all.size() - start);
      ImGui::PushID(static_cast<int>(start));
      figure_grid(all.subspan(start, n), columns, palette, fonts);
      ImGui::PopID();
      gap(8);
    }
  } else if (page.result && page.result->solved && !page.busy) {
    label(fonts.small, SMALL_SIZE, u32(palette.muted), NO_FIGURE);
  }
}

}  // namespace

std::string topic_line(std::string_view model_id, std::string_view topic) {
  const IndexModel* model = catalog_model(model_id);
  std::string line(model != nullptr ? std::string_view(model->display) : model_id);
  line += " · ";
  line += topic;
  // Example: a model displayed as "Physics" with topic "Waves" gives "PHYSICS · WAVES". An unknown
  // model shows its id instead.
  return ov::text::to_upper(line);
}

void capability_header(std::string_view model_id, const CapData* cap, std::string_view name, std::string_view topic,
                       const Palette& palette, const FontSet& fonts) {
  label(fonts.heading, TOPIC_SIZE, u32(palette.muted), topic_line(model_id, topic));
  label(fonts.heading, NAME_SIZE, ImGui::GetColorU32(ImGuiCol_Text), name);
  if (cap == nullptr) return;
  // The framed equation appears when the entry has equation text or a formula tree.
  if (!cap->eq.empty() || cap->math) {
    gap(4);
    Framed box(FrameStyle{u32(palette.inset), u32(palette.border), 1.0f, 8.0f, ImVec2(14, 10)},
               ImGui::GetContentRegionAvail().x);
    equation_block(fonts, *cap, palette);
  }
  if (!cap->purpose.empty()) {
    gap(4);
    label(fonts.body, BODY_SIZE, ImGui::GetColorU32(ImGuiCol_Text), cap->purpose);
  }
  if (!cap->conditions.empty()) {
    gap(4);
    section_label(fonts, palette.muted, HOLDS_WHEN);
    for (size_t i = 0; i < cap->conditions.size(); ++i) {
      const MathNode* tree = nullptr;
      // A condition gets its formula tree only when one is given, is not null and check_formula
      // returns false for it. Otherwise condition_row gets null beside the condition's text.
      if (i < cap->cond_math.size() && cap->cond_math[i] && !cap->cond_math[i]->is_null() &&
          !check_formula(*cap->cond_math[i])) {
        tree = &*cap->cond_math[i];
      }
      ImGui::PushID(static_cast<int>(i));
      condition_row(fonts, palette.accent, palette.text, tree, cap->conditions[i]);
      ImGui::PopID();
    }
  }
}

void capability_page(AppState& app, const Palette& palette, float column_width) {
  // The comparison is false for NaN as well, so such a width becomes 1.
  const float width = column_width > 1 ? column_width : 1.0f;  // also for a width that is not a number
  claim_width(width);
  Region column(width);

  // The notice card comes first, above whichever view follows.
  if (app.ask_notice) notice_card(app, palette, width);

  const auto* overview = std::get_if<ModelOverviewView>(&app.view);
  // The home view shows the overview of HOME_MODEL; a capability chosen there opens at once.
  if (overview != nullptr || std::holds_alternative<HomeView>(app.view)) {
    const std::optional<CapabilityRef> chosen =
        model_overview(app.fonts, palette, overview != nullptr ? overview->model_id : HOME_MODEL);
    if (chosen) open_capability(app, chosen->model_id, chosen->key, true);
    gap(24);
    return;
  }
  CapabilityPage* page = open_page(app);
  if (page == nullptr) return;
  // The focus request is taken once: exchange clears it, so it does not repeat next frame.
  const std::optional<std::string> focus = std::exchange(app.focus_input, std::nullopt);
  const std::string id = page->key;
  // The page key scopes every widget id below, so widgets of different pages get different ids.
  ImGui::PushID(id.c_str());

  // The reading card is drawn above the header, but its click is acted on only after the whole
  // column is drawn.
  const std::optional<SearchHit> other_reading = reading_card(app, *page, palette, width);
  {
    Card card(palette, width);
    capability_header(page_model_id(*page), page->cap_data, page->name, page->topic, palette, app.fonts);
  }
  FormRequests requests;
  {
    Card card(palette, width);
    input_form(*page, FormLook{palette, app.fonts, app.repaint}, focus, requests);
  }
  if (page->result) {
    Card card(palette, width);
    result_panel(*page->result, palette, app.fonts);
  }
  if (page->result && page->result->solved && page->result->explanation) {
    Card card(palette, width);
    explanation_panel(*page->result->explanation, palette, app.fonts);
  }
  figures_section(*page, palette, app.fonts);
  ImGui::PopID();

  // The actions the widgets noted run after the column is drawn. A reset comes before the compute,
  // so the compute reads the example values, and a reset also starts one.
  if (requests.reset) reset_form(page->form);
  if (requests.compute || requests.reset) start_compute(app, page, app.repaint);
  // Opening another reading comes last, after start_compute has used page, since replacing the
  // view releases the page.
  if (other_reading) open_from_answer(app, other_reading->model_id, other_reading->key);
  gap(24);
}

}  // namespace desktop
