// Capability scoring: the capabilities of a question index that a list of expanded query
// words touches, each with its single-precision score, best first.
#pragma once

#include <cstddef>
#include <vector>

#include "ov/ask/question_index.h"
#include "ov/ask/words.h"

namespace ov::ask {

struct CapabilityMatch {
  size_t capability_index = 0;
  float score = 0;
};

// One entry per query word, each the word's expansions. Per query word a capability earns its
// best (group weight x expansion weight) x word weight; the words the query holds exactly add a
// name bonus of up to 4. Equal scores go by key.
std::vector<CapabilityMatch> score_candidates(const QuestionIndex& index,
                                              const std::vector<std::vector<WordExpansion>>& query);

// Sorts matches by score descending, equal scores by key ascending; stable.
void sort_matches(const QuestionIndex& index, std::vector<CapabilityMatch>& matches);

}  // namespace ov::ask
