// The figure target's first step, shared with the seed cover test: the figure answer of the
// tests' capability whose answer reaches every figure kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "figures/every_kind_pack.h"
#include "ov/figures/planner.h"
#include "ov/json/json.h"

namespace ov::fuzzing::figure_request {

inline std::string first_step(std::string_view request) {
  return ov::figures::compute_figures_json(ov::figures::testing::every_kind_pack(), request);
}

// A request that does not read, or whose capability does not solve, plans no figure.
inline std::optional<std::string> first_refusal(std::string_view request) {
  auto figures = ov::json::read(first_step(request));
  if (figures && figures->is_array() && !figures->as_array().empty()) return std::nullopt;
  return std::string("no figure");
}

}  // namespace ov::fuzzing::figure_request
