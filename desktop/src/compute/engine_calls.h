// The engine entries that the bridge reaches beyond the compute entry: the explanation filler,
// the value formatter, the figure entry, the capability search and the question reader. Each is
// called from this one place, so linking an entry changes one function body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace desktop {

// The template filled from the context {"inputs": {...}, "outputs": {...}}, or nothing when a
// placeholder cannot be filled.
std::optional<std::string> fill_explanation_template(std::string_view template_text, const ov::json::Value& context);

// The display text of one answer value (whole numbers in all their digits, others to six
// significant digits), or nothing.
std::optional<std::string> format_answer_value(const ov::json::Value& value);

// The engine's figure entry: a figure request in, the compact JSON array of {"slug", "title",
// "svg", "caption"} out, reusing this thread's last solved answer for the same request.
std::string figure_answer_text(const ov::engine::Pack& pack, std::string_view request_text);

// The engine's capability search: a JSON array text of at most `limit` hits, best first.
std::string search_capabilities_text(std::string_view query, size_t limit);

// The engine's question reader on a trimmed, non-empty question: one JSON object with the
// reading, its outcome and its answer.
ov::json::Value read_question_value(std::string_view question);

}  // namespace desktop
