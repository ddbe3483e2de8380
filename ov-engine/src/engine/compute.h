// The JSON compute entry: a request as JSON text in, the Outcome as one compact JSON answer out,
// and the per-thread last solved answer that the figure planner reuses for the same request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"
#include "ov/engine/solve.h"
#include "ov/json/json.h"

namespace ov::engine {

// Requests past these are refused unread, so no text can make the reader allocate or recurse
// without end. A real request is a few hundred bytes and three levels deep.
inline constexpr size_t MAX_REQUEST_BYTES = size_t{4} << 20;
inline constexpr size_t MAX_REQUEST_DEPTH = 32;

// The last SOLVED Outcome of this thread with its request's fingerprint and the runtime work
// that solve used for it.
struct LastSolved {
  Outcome outcome;
  std::string fingerprint;
  uint64_t work = 0;
};

// Runs one request and returns its answer; never fails otherwise than in the answer. Text that
// is not one JSON value answers UNRECOGNIZED_FORMAT and leaves last_solved as it was; any other
// request replaces it (with nothing unless SOLVED).
std::string compute_json(const Pack& pack, std::string_view request_text);

// This thread's entry, empty before the first SOLVED compute and after a compute that was not.
const std::optional<LastSolved>& last_solved();

// The request's "inputs": an object's members (a repeated name at its first place with its
// last value), or an array of [name, value] pairs; anything else is no inputs.
InputList request_inputs(const json::Value& request);

// The answer JSON object of an Outcome, compact, members in the answer's fixed order.
std::string write_answer(const Outcome& outcome);

}  // namespace ov::engine
