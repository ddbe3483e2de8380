// The ask result: a reading turned into the answer object (solved through the engine when the
// reading is complete), the result of a question that was not read, and the alternatives.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/ask/reading.h"
#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::ask {

// (name, kind) of a capability: relations first, then procedures; two empty texts for a key
// that names neither.
std::pair<std::string, std::string> find_capability(const engine::Pack& pack, std::string_view key);

// {"capability", "name"} per key, in order.
json::Value alternatives_list(const engine::Pack& pack, const std::vector<std::string>& keys);

// {outcome, capability: null, inputs: {}, target: null, message}.
json::Value no_reading_result(engine::OutcomeCode outcome, std::string message);

// The result of a reading: its capability, inputs, target, request, how it was read ("reader"
// or "form") and the alternatives when there are any; then NEEDS_INPUT with its needs for an
// incomplete reading, else the engine's outcome, message and answer.
json::Value build_answer(const engine::Pack& pack, const CandidateReading& reading, std::string_view reading_kind,
                         json::Value alternatives);

}  // namespace ov::ask
