// The question index: the per-model words, weights, sentences, documented forms and input
// signatures that capability search and the question reader work on, built once per model
// definition and shared read-only from a bounded process-wide cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ov/ask/forms.h"
#include "ov/engine/pack.h"

namespace ov::ask {

// Hashes a word as its bytes, so that a map of words is asked with a view and no copy.
struct WordHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct WordGroup {
  float weight = 0;
  std::unordered_set<std::string> words;
};

struct IndexedCapability {
  std::string key;
  std::string name;
  std::string topic;  // underscores as blanks; "other" or "formulas" when the model states none
  std::vector<WordGroup> word_groups;
  std::vector<std::string> sentences;  // templates, questions, then the method text
  std::string equation;
  std::string kind;  // "procedure" or "formula"
  // Derived once for search: the lower-cased key and name, and each sentence's content words.
  std::string lower_key;
  std::string lower_name;
  std::vector<std::vector<uint32_t>> sentence_words;  // vocabulary positions
  // A search hit's JSON text up to its score ({"key":...,"score":), and from its snippet on
  // (,"snippet":...}) per sentence and last for the equation: written once per index.
  std::string hit_head;
  std::vector<std::string> hit_tails;
};

struct NameWords {
  std::vector<std::string> words;   // distinct, ascending by bytes
  float weight = 0;                 // sum of the words' weights
  std::vector<uint32_t> positions;  // the words' vocabulary positions, in the same order
};

// (type, kind) pairs sorted ascending; "number" stands for an input without a type.
using InputSignature = std::vector<std::pair<std::string, std::string>>;

// One capability holding a vocabulary word, with the largest weight of its groups that hold it.
struct Posting {
  uint32_t capability_index;
  float group_weight;
};

struct QuestionIndex {
  std::vector<IndexedCapability> capabilities;  // relations first, then procedures, model order
  std::vector<std::string> vocabulary;          // ascending by bytes
  std::vector<DocumentedForm> forms;
  std::vector<NameWords> name_words;
  std::unordered_map<std::string, float> word_weights;
  std::unordered_set<std::string> input_symbols;  // lower-cased
  std::map<InputSignature, std::vector<std::string>> input_signatures;
  // Parallel to `vocabulary`: each word's characters (first 40), weight and postings; and the
  // vocabulary's positions by the length of those characters (0 to 40).
  std::vector<std::u32string> vocabulary_chars;
  std::vector<std::vector<uint32_t>> vocabulary_by_length;
  std::vector<float> vocabulary_weights;
  std::vector<std::vector<Posting>> postings;
  std::vector<uint64_t> vocabulary_char_sets;  // char_set_of each word's characters
  std::unordered_map<std::string, uint32_t, WordHash, std::equal_to<>> vocabulary_positions;  // each word's position

  // The position of a vocabulary word, or nothing.
  std::optional<size_t> vocabulary_position(std::string_view word) const;
  // The weight of a word, 0 for a word the index does not hold.
  float weight_of(std::string_view word) const;
};

// The index of `pack` from the process-wide cache, built on a miss. The model definition's
// identity is its address; `pack` must outlive every index built from it.
std::shared_ptr<const QuestionIndex> question_index(const engine::Pack& pack);

// A new index of `pack`, not cached.
std::shared_ptr<const QuestionIndex> build_question_index(const engine::Pack& pack);

// Appends one group: the union of the texts' content words, with the given weight.
void add_word_group(std::vector<WordGroup>& groups, const std::vector<std::string>& texts, float weight);

// SipHash-1-3 (both keys zero) over the model id, distribution, forms count, relation keys and
// each procedure's key, name, template count and input count.
uint64_t model_fingerprint(const engine::Pack& pack);

// SipHash-c-d of bytes with the two 64-bit keys; the fingerprint uses c = 1, d = 3.
uint64_t siphash(std::string_view bytes, uint64_t k0, uint64_t k1, int compression_rounds, int final_rounds);

// The index cache holds at most this many model definitions.
inline constexpr size_t INDEX_CACHE_CAPACITY = 64;

}  // namespace ov::ask
