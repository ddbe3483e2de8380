// The question target's first step, shared with the seed cover test: the built-in model's
// reading of a typed question.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bms/lib/bundled_model.h"
#include "ov/ask/read_question.h"
#include "ov/engine/outcome.h"
#include "ov/json/json.h"

namespace ov::fuzzing::ask_question {

inline ov::json::Value first_step(std::string_view question) {
  return ov::ask::read_question(bms::bundled_model(), question);
}

// A question that matches no capability at all is UNRECOGNIZED_FORMAT; anything else was read
// against the model, whatever it then answers.
inline std::optional<std::string> first_refusal(std::string_view question) {
  const ov::json::Value result = first_step(question);
  const ov::json::Value* outcome = result.find("outcome");
  if (outcome && outcome->is_string() &&
      outcome->as_string() != ov::engine::outcome_code_name(ov::engine::UNRECOGNIZED_FORMAT))
    return std::nullopt;
  const ov::json::Value* message = result.find("message");
  return message && message->is_string() ? message->as_string() : ov::json::write(result);
}

}  // namespace ov::fuzzing::ask_question
