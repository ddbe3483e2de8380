// The capability-search target's first step, shared with the seed cover test: a search of the
// built-in model whose hit limit follows the query's length.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bms/lib/bundled_model.h"
#include "ov/ask/search.h"
#include "ov/json/json.h"

namespace ov::fuzzing::ask_search {

inline std::string first_step(std::string_view query) {
  return ov::ask::search_capabilities(bms::bundled_model(), query, query.size() % 70);
}

inline std::optional<std::string> first_refusal(std::string_view query) {
  auto hits = ov::json::read(first_step(query));
  if (hits && hits->is_array() && !hits->as_array().empty()) return std::nullopt;
  return std::string("no capability matches");
}

}  // namespace ov::fuzzing::ask_search
