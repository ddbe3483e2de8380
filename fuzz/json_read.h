// The JSON target's first step, shared with the seed cover test: the reader.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/refusal.h"
#include "ov/json/json.h"

namespace ov::fuzzing::json_read {

inline std::expected<ov::json::Value, std::string> first_step(std::string_view text) { return ov::json::read(text); }

inline std::optional<std::string> first_refusal(std::string_view text) { return refusal_of(first_step(text)); }

}  // namespace ov::fuzzing::json_read
