// The unit-text target's first step, shared with the seed cover test: the unit grammar's reading.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/refusal.h"
#include "ov/engine/units.h"

namespace ov::fuzzing::unit_parse {

inline std::expected<ov::engine::ParsedUnit, std::string> first_step(std::string_view text) {
  return ov::engine::parse_quantity(text);
}

inline std::optional<std::string> first_refusal(std::string_view text) { return refusal_of(first_step(text)); }

}  // namespace ov::fuzzing::unit_parse
