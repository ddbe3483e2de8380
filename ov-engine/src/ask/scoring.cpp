// Capability scoring over the index's postings: the same sums as a pass over every word group,
// since the product with the largest group weight is the largest product.
#include "ov/ask/scoring.h"

#include <algorithm>
#include <cmath>

#include "ov/py/error.h"

namespace ov::ask {

// Both checks run before sorting: the comparator reads the capability table by index, and a NaN
// score breaks the ordering the sort needs.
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
  // Per query word, a capability's best product over all expansions and postings is collected in
  // `best`, then added once to `total`. With expansions speed (1.0) and speedup (0.7), a
  // capability posted under both with group weight 2 and word weights 0.5 and 0.4 earns max(1.0,
  // 0.56) = 1.0 for this word.
  for (const std::vector<WordExpansion>& expansions : query) {
    touched.clear();
    for (const WordExpansion& e : expansions) {
      std::optional<size_t> k = index.vocabulary_position(e.word);
      if (!k) continue;
      const float ww = index.vocabulary_weights[*k];
      for (const Posting& p : index.postings[*k]) {
        const float product = (p.group_weight * e.weight) * ww;
        // A zero best marks a capability not yet touched by this word; resetting it after the sum
        // keeps `best` all zero for the next word.
        if (best[p.capability_index] == 0.0f) touched.push_back(p.capability_index);
        best[p.capability_index] = std::max(best[p.capability_index], product);
      }
    }
    for (uint32_t c : touched) {
      total[c] += best[c];
      best[c] = 0.0f;
    }
  }
  // The words the query holds exactly: a few, each a vocabulary word or none.
  std::vector<std::string_view> exact;
  std::vector<uint32_t> exact_positions;
  for (const auto& expansions : query)
    for (const WordExpansion& e : expansions)
      if (e.weight >= 1.0f) {
        exact.push_back(e.word);
        if (std::optional<size_t> k = index.vocabulary_position(e.word))
          exact_positions.push_back(static_cast<uint32_t>(*k));
      }
  auto is_exact = [&](const std::string& w) { return std::find(exact.begin(), exact.end(), w) != exact.end(); };
  for (size_t c = 0; c < n; ++c) {
    // The negated test also skips a NaN total.
    if (!(total[c] > 0.0f)) continue;
    float score = total[c];
    const NameWords& nw = index.name_words[c];
    if (nw.weight > 0.0f) {
      float g = 0.0f;
      // When every name word has a vocabulary position, the positions are compared; otherwise the
      // words themselves are.
      if (nw.positions.size() == nw.words.size()) {
        for (uint32_t k : nw.positions)
          if (std::find(exact_positions.begin(), exact_positions.end(), k) != exact_positions.end())
            g += index.vocabulary_weights[k];
      } else {
        for (const std::string& w : nw.words)
          if (is_exact(w)) g += index.weight_of(w);
      }
      // The bonus is the exact name-word weight as a share of the name's weight, times 4: a g of
      // 0.6 over a weight of 1.2 adds 2.0.
      score = score + (g * 4.0f) / nw.weight;
    }
    matches.push_back({c, score});
  }
  sort_matches(index, matches);
  return matches;
}

}  // namespace ov::ask
