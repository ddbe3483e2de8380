// The engine entries of engine_calls.h. Those the build does not hold yet answer as an engine
// that finds nothing would: no explanation, no formatted text, no figures, no hits.
#include "desktop/compute/engine_calls.h"

namespace desktop {

std::optional<std::string> fill_explanation_template(std::string_view, const ov::json::Value&) {
  return std::nullopt;
}

std::optional<std::string> format_answer_value(const ov::json::Value&) { return std::nullopt; }

std::string figure_answer_text(const ov::engine::Pack&, std::string_view) { return "[]"; }

std::string search_capabilities_text(std::string_view, size_t) { return "[]"; }

ov::json::Value read_question_value(std::string_view) { return ov::json::Value::from_object({}); }

}  // namespace desktop
