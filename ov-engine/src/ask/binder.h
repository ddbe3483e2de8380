// The reading binder: how one procedure would read a typed question: the stated values placed
// into its inputs, the asked output, and every doubt about the reading in plain words. Also the
// value assignment by context words that it places values with.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ov/ask/question_index.h"
#include "ov/ask/reading.h"
#include "ov/ask/words.h"
#include "ov/engine/pack.h"

namespace ov::ask {

using WordSet = std::unordered_set<std::string>;

struct ContextEntry {
  std::string word;  // normalised
  float weight = 0;
};

// The words around the value at tokens[position .. position + span]: up to 6 word tokens before
// it (nearest first, 1.0 for two, then 0.8), then up to 3 after it (1.5, then 0.5); a number, a
// list, a clause mark or "and" ends each walk.
std::vector<ContextEntry> context_words(const TokenList& tokens, size_t position, size_t span);

// The sum over the context's distinct words (first occurrence) in the set of weight x the
// word's index weight, never less than 0.5 (1.0 for a word the weights lack).
float context_score(const std::vector<ContextEntry>& context, const WordSet& words,
                    const std::unordered_map<std::string, float>& weights);

struct Assignment {
  std::vector<std::pair<size_t, size_t>> pairs;  // (row, column) in the order chosen
  std::vector<size_t> rows_left;
  std::vector<size_t> columns_left;
};

// Pairs stated values (rows) with inputs (columns) by their scores, best first, leaving out a
// value or an input whose best rival comes within the dominance factor.
Assignment assign_values(const std::vector<std::vector<float>>& table, float dominance);

// The word set of an input: its meaning's content words and the normalised "_" pieces of its
// lower-cased symbol.
WordSet input_words(const engine::InputSpec& input);

// The subject words of a text: content words of 3 or more characters, without hyphens, that are
// not list nouns.
WordSet content_word_set(std::string_view text);

// One reading of the question by the procedure; its score is left 0 and its bonus is the fit of
// the asked words to the target output.
CandidateReading bind_reading(const engine::Pack& pack, const QuestionIndex& index, const engine::Procedure& procedure,
                              const TokenList& tokens);

}  // namespace ov::ask
