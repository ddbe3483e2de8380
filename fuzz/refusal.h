// How the fuzz targets' first steps name what refused an input: the error of a reading, or for
// the two compute targets a request that the engine does not take up.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ov/engine/compute.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::fuzzing {

// Nothing when the reading succeeded, else its error.
template <class T>
std::optional<std::string> refusal_of(const std::expected<T, std::string>& reading) {
  if (reading) return std::nullopt;
  return reading.error();
}

// Nothing when the engine got past reading the request and finding its procedure, else the
// answer's message (a request that is not JSON, or an unknown capability).
inline std::optional<std::string> compute_refusal(const ov::engine::Pack& pack, std::string_view request,
                                                  const std::string& answer) {
  auto read = ov::json::read(answer);
  const ov::json::Value* message = read ? read->find("message") : nullptr;
  std::string why = message && message->is_string() ? message->as_string() : answer;
  // The engine read the request within its depth before it answered, so this reading succeeds
  // for every request it took up.
  auto parsed = ov::json::read(request, {.max_depth = ov::engine::MAX_REQUEST_DEPTH});
  const ov::json::Value* key = parsed ? parsed->find_last("key") : nullptr;
  if (!key || !key->is_string() || !ov::engine::find_procedure(pack.procedures, key->as_string())) return why;
  return std::nullopt;
}

}  // namespace ov::fuzzing
