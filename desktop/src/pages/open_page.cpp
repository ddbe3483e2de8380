// Opening a capability page, and prefilling it from a typed question's reading.
#include "desktop/pages/open_page.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "desktop/data/app_identity.h"
#include "desktop/data/capability_form.h"
#include "desktop/data/catalog_records.h"
#include "desktop/data/index_records.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

// Turns underscores into spaces; it names the page when the model index has no entry for the key.
std::string spaced_key(std::string_view key) {
  std::string name(key);
  for (char& c : name)
    if (c == '_') c = ' ';
  return name;
}

// Text made only of white space counts as missing.
bool blank(std::string_view text) { return ov::num::trim_white_space(text).empty(); }

// The first value the answer gives for `symbol`, or null when it gives none.
const AnswerValue* value_for(const AskAnswer& answer, std::string_view symbol) {
  for (const AnswerValue& v : answer.values)
    if (v.symbol == symbol) return &v;
  return nullptr;
}

}  // namespace

AskAnswer clone_ask_answer(const AskAnswer& answer) { return answer; }

void open_capability(AppState& app, std::string_view model_id, std::string_view key, bool compute_now) {
  // Each early return leaves the current view and the stale marker untouched.
  if (model_id != MODEL_ID) return;
  std::optional<CapabilityForm> form = build_form(key);
  if (!form) return;
  const std::optional<size_t> number = model_number(MODEL_ID);
  if (!number) return;

  auto page = std::make_unique<CapabilityPage>();
  page->key = std::string(key);
  page->cap_data = model_index(*number).find_cap(key);
  page->name = page->cap_data != nullptr ? page->cap_data->name : spaced_key(key);
  // The topic stays as it was constructed unless the catalog knows this capability.
  if (std::optional<CatalogCapHit> hit = catalog_capability(MODEL_ID, key)) page->topic = *hit->topic;
  page->form = std::move(*form);
  page->model = &builtin_models()[*number];
  page->figures_dark = app.dark;
  app.view = std::move(page);  // drops the page shown before, with its figures

  // Replies to requests numbered below the counter are treated as stale, so a compute finishing
  // for the old page cannot land on this one.
  app.stale_before = app.request_counter;
  app.current_capability = CapabilityRef{MODEL_ID, std::string(key)};
  // Cleared here; open_from_answer sets it again after opening.
  app.answer_capability.reset();
  app.scroll_to_top = true;
  if (compute_now) start_compute(app, open_page(app), app.repaint);
}

void open_from_answer(AppState& app, std::string_view model_id, std::string_view key) {
  if (!app.ask_answer) {
    open_capability(app, model_id, key, true);
    return;
  }
  if (model_id != MODEL_ID) return;  // no other model opens
  // Taken before open_capability replaces the view, so the values are read from a copy of their
  // own.
  const AskAnswer answer = clone_ask_answer(*app.ask_answer);
  // True when the page being opened is the capability the question was read as, not one of its
  // other readings.
  const bool own_reading = answer.hit.model_id == model_id && answer.hit.key == key;

  open_capability(app, model_id, key, false);
  app.answer_capability = CapabilityRef{MODEL_ID, std::string(key)};
  CapabilityPage* page = open_page(app);
  // The same key again can only mean the page was just opened: its form builds every time.
  if (page == nullptr || page->key != key) return;

  CapabilityForm& form = page->form;
  // The answer's target is adopted only when it names a row of this form.
  if (form.target_choosable && answer.target)
    for (const InputRow& row : form.rows)
      if (row.symbol == *answer.target) form.target = answer.target;
  const std::optional<std::string>& target = form.target;
  auto is_target = [&](const InputRow& row) { return target && row.symbol == *target; };

  // Counts the non-target rows the answer has a value for.
  size_t matched = 0;
  for (const InputRow& row : form.rows)
    if (!is_target(row) && value_for(answer, row.symbol) != nullptr) ++matched;
  // For another reading with nothing usable, the form keeps its worked example and computes it.
  if (!own_reading && (form.rows.empty() || answer.values.empty() || matched == 0)) {
    start_compute(app, page, app.repaint);  // the worked example, which takes none of the values
    return;
  }

  // Rows without a value from the answer are cleared, so worked-example values never mix with the
  // question's.
  for (InputRow& row : form.rows) {
    if (is_target(row)) continue;
    if (const AnswerValue* v = value_for(answer, row.symbol)) {
      row.value_text = v->value;
      // A dimensionless input keeps its unit field as it is.
      if (!row.default_unit.empty() && row.default_unit != "1") row.unit_text = v->unit;
    } else {
      row.value_text.clear();
    }
  }

  std::optional<std::string> missing;
  for (const InputRow& row : form.rows)
    if (row.required && !is_target(row) && blank(row.value_text)) {
      missing = row.symbol;
      break;
    }

  // For another reading: compute when nothing required is missing, else point the focus at the
  // gap.
  if (!own_reading) {
    if (!missing)
      start_compute(app, page, app.repaint);
    else
      app.focus_input = missing;
    return;
  }
  if (answer.answered)
    start_compute(app, page, app.repaint);
  else
    app.focus_input = !answer.needs.empty() ? std::optional<std::string>(answer.needs.front()) : missing;
}

}  // namespace desktop
