// One reading of a typed question by one capability, and the words that say which output a
// question asks for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ov/ask/words.h"
#include "ov/engine/pack.h"
#include "ov/engine/solve.h"

namespace ov::ask {

struct CandidateReading {
  std::string key;
  engine::InputList values;  // in the order placed
  std::vector<std::string> needs;
  std::vector<std::string> doubts;  // phrases without a final stop
  std::optional<std::string> target;
  uint64_t unread = 0;
  float score = 0;
  float bonus = 0;

  // Solved only when complete: nothing needed, nothing doubtful, every stated value placed.
  bool complete() const { return needs.empty() && doubts.empty() && unread == 0; }
};

// Words that describe data rather than name an output.
inline constexpr std::array<std::string_view, 26> DATASET_WORDS = {
    "set",    "data",   "list",    "item",    "value",     "given",      "score",       "point",      "these",
    "those",  "above",  "below",   "entry",   "group",     "sample",     "number",      "series",     "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement"};

// The symbol of the procedure's output that the question's wording asks for, or nothing when
// the wording does not single one out.
std::optional<std::string> dataset_wording(const engine::Procedure& procedure, const TokenList& tokens);

}  // namespace ov::ask
