// The engine entries of engine_calls.h, on the built-in model.
#include "desktop/compute/engine_calls.h"

#include "bms/lib/bundled_model.h"
#include "ov/ask/read_question.h"
#include "ov/ask/search.h"
#include "ov/explain/explain.h"
#include "ov/figures/planner.h"

namespace desktop {

// Each function here only forwards to one engine entry.
std::optional<std::string> fill_explanation_template(std::string_view template_text, const ov::json::Value& context) {
  return ov::explain::fill_template(template_text, context);
}

std::optional<std::string> format_answer_value(const ov::json::Value& value) {
  return ov::explain::format_value(value);
}

std::string figure_answer_text(const ov::engine::Pack& pack, std::string_view request_text) {
  return ov::figures::compute_figures_json(pack, request_text);
}

// The search and the question reader always use bms::bundled_model(), while the figure entry draws
// on whichever pack its caller passes. Calling the search, or the question reader, therefore loads
// the built-in model if nothing has loaded it yet.
std::string search_capabilities_text(std::string_view query, size_t limit) {
  return ov::ask::search_capabilities(bms::bundled_model(), query, limit);
}

ov::json::Value read_question_value(std::string_view question) {
  return ov::ask::read_question(bms::bundled_model(), question);
}

}  // namespace desktop
