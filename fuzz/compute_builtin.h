// The built-in model's compute target's first step, shared with the seed cover test: the
// engine's answer to a request to the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bms/lib/bundled_model.h"
#include "fuzz/refusal.h"
#include "ov/engine/compute.h"

namespace ov::fuzzing::compute_builtin {

inline std::string first_step(std::string_view request) {
  return ov::engine::compute_json(bms::bundled_model(), request);
}

inline std::optional<std::string> first_refusal(std::string_view request) {
  return compute_refusal(first_step(request));
}

}  // namespace ov::fuzzing::compute_builtin
