// Capability scoring over the index's postings: the same sums as a pass over every word group,
// since the product with the largest group weight is the largest product.
#include "ov/ask/scoring.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "ov/py/error.h"

namespace ov::ask {

void sort_matches(const QuestionIndex& index, std::vector<CapabilityMatch>& matches) {
  for (const CapabilityMatch& m : matches) {
    if (m.capability_index >= index.capabilities.size() || m.capability_index >= index.name_words.size())
      py::internal_failure("capability match outside the question index");
    if (std::isnan(m.score)) py::internal_failure("capability score is not a number");
  }
  std::stable_sort(matches.begin(), matches.end(), [&](const CapabilityMatch& a, const CapabilityMatch& b) {
    if (a.score != b.score) return a.score > b.score;
    return index.capabilities[a.capability_index].key < index.capabilities[b.capability_index].key;
  });
}

std::vector<CapabilityMatch> score_candidates(const QuestionIndex& index,
                                              const std::vector<std::vector<WordExpansion>>& query) {
  const size_t n = index.capabilities.size();
  std::vector<CapabilityMatch> matches;
  if (n == 0 || query.empty()) return matches;
  std::vector<float> total(n, 0.0f), best(n, 0.0f);
  std::vector<uint32_t> touched;
  for (const std::vector<WordExpansion>& expansions : query) {
    touched.clear();
    for (const WordExpansion& e : expansions) {
      std::optional<size_t> k = index.vocabulary_position(e.word);
      if (!k) continue;
      const float ww = index.vocabulary_weights[*k];
      for (const Posting& p : index.postings[*k]) {
        const float product = (p.group_weight * e.weight) * ww;
        if (best[p.capability_index] == 0.0f) touched.push_back(p.capability_index);
        best[p.capability_index] = std::max(best[p.capability_index], product);
      }
    }
    for (uint32_t c : touched) {
      total[c] += best[c];
      best[c] = 0.0f;
    }
  }
  std::unordered_set<std::string_view> exact;
  for (const auto& expansions : query)
    for (const WordExpansion& e : expansions)
      if (e.weight >= 1.0f) exact.insert(e.word);
  for (size_t c = 0; c < n; ++c) {
    if (!(total[c] > 0.0f)) continue;
    float score = total[c];
    const NameWords& nw = index.name_words[c];
    if (nw.weight > 0.0f) {
      float g = 0.0f;
      for (const std::string& w : nw.words)
        if (exact.contains(w)) g += index.weight_of(w);
      score = score + (g * 4.0f) / nw.weight;
    }
    matches.push_back({c, score});
  }
  sort_matches(index, matches);
  return matches;
}

}  // namespace ov::ask
