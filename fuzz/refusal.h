// How the fuzz targets' first steps name what refused an input: the error of a reading, or for
// the two compute targets an engine answer that did not take the request up.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ov/engine/outcome.h"
#include "ov/engine/solve.h"
#include "ov/json/json.h"

namespace ov::fuzzing {

// Nothing when the reading succeeded, else its error.
template <class T>
std::optional<std::string> refusal_of(const std::expected<T, std::string>& reading) {
  if (reading) return std::nullopt;
  return reading.error();
}

// Whether the text is the pattern with anything in place of its one "{}".
inline bool fills_pattern(std::string_view pattern, std::string_view text) {
  const size_t hole = pattern.find("{}");
  const std::string_view before = pattern.substr(0, hole), after = pattern.substr(hole + 2);
  return text.size() >= before.size() + after.size() && text.starts_with(before) && text.ends_with(after);
}

// Nothing when the engine's answer shows that it read the request and found its capability,
// whatever it answered then; else the answer's message: UNRECOGNIZED_FORMAT (a request that is
// not JSON, or too large or deep) or the unknown capability. Judged by the answer alone, so a
// first step that hands the engine some other valid request passes here; the seed cover catches
// it by the seeds' twins with a byte changed, which such a step answers as the seed.
inline std::optional<std::string> compute_refusal(const std::string& answer) {
  auto read = ov::json::read(answer);
  const ov::json::Value* outcome = read ? read->find("outcome") : nullptr;
  const ov::json::Value* message = read ? read->find("message") : nullptr;
  if (!outcome || !outcome->is_string() || !message || !message->is_string()) return "not an answer: " + answer;
  const std::string& code = outcome->as_string();
  const std::string& why = message->as_string();
  if (code == ov::engine::outcome_code_name(ov::engine::UNRECOGNIZED_FORMAT)) return why;
  if (code == ov::engine::outcome_code_name(ov::engine::INVALID_INPUT) &&
      fills_pattern(ov::engine::MSG_UNKNOWN_CAPABILITY, why))
    return why;
  return std::nullopt;
}

}  // namespace ov::fuzzing
