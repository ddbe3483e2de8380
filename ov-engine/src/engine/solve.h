// solve, the engine's one entry for computing a capability, and the procedure run behind it:
// input matching, SI conversion, coercion, the required and whole-number checks, the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/engine/coerce.h"
#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"

namespace ov::engine {

// The inputs as the caller states them: in order, duplicates allowed.
using InputList = std::vector<std::pair<std::string, InputValue>>;

// Computes the capability `key` (compared byte for byte) from `inputs`. Never fails otherwise
// than in the Outcome. A target given with a procedure's key changes nothing.
Outcome solve(const Pack& pack, std::string_view key, const InputList& inputs,
              const std::optional<std::string>& target);

// The procedure path of solve; the Outcome's target is always the procedure's primary output.
Outcome run_procedure(const Pack& pack, std::string_view key, const InputList& inputs);

// INVALID_INPUT "cannot read {name}={value}: give a number and a unit of {kind} (e.g. '3 {unit}')."
Outcome cannot_read_outcome(std::string_view name, const InputValue& value, const Kind& kind);

}  // namespace ov::engine
