// Building the question index from a model definition, its fingerprint, and the bounded
// process-wide cache of built indexes.
#include "ov/ask/question_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ov/ask/search.h"
#include "ov/text/unicode.h"

namespace ov::ask {

using engine::input_type_name;

namespace {

// Turns keys, topics and families such as "heat_transfer" into separate words for content_words.
std::string blanks_for_underscores(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// One SipRound as SipHash defines it; compress and finish repeat it c and d times.
void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

IndexedCapability indexed_procedure(const engine::Procedure& p) {
  IndexedCapability c;
  c.key = p.key;
  c.name = p.name;
  // The empty-topic fallback only sets the displayed topic; the word group at weight 2.0 is still
  // built from the raw, possibly empty, topic.
  c.topic = p.topic.empty() ? "other" : blanks_for_underscores(p.topic);
  c.kind = "procedure";
  c.equation = p.method;
  std::vector<std::string> meanings;
  for (const engine::InputSpec& in : p.inputs) meanings.push_back(in.meaning);
  for (const engine::OutputSpec& out : p.outputs) meanings.push_back(out.meaning);
  std::vector<std::string> examples = p.templates;
  examples.insert(examples.end(), p.questions.begin(), p.questions.end());
  // The group weights rank where a word appears: name 4, key 3.5, keywords 3, topic 2, input and
  // output meanings 1.5, templates and questions 1, method 0.7.
  add_word_group(c.word_groups, {p.name}, 4.0f);
  add_word_group(c.word_groups, {blanks_for_underscores(p.key)}, 3.5f);
  add_word_group(c.word_groups, p.keywords, 3.0f);
  add_word_group(c.word_groups, {blanks_for_underscores(p.topic)}, 2.0f);
  add_word_group(c.word_groups, meanings, 1.5f);
  add_word_group(c.word_groups, examples, 1.0f);
  add_word_group(c.word_groups, {p.method}, 0.7f);
  // The sentence order (examples, then the method) fixes the order of sentence_words and hit_tails
  // built later.
  c.sentences = std::move(examples);
  c.sentences.push_back(p.method);
  return c;
}

IndexedCapability indexed_relation(const engine::Relation& r) {
  IndexedCapability c;
  c.key = r.key;
  c.name = r.name;
  c.topic = r.family.empty() ? "formulas" : blanks_for_underscores(r.family);
  c.kind = "formula";
  c.equation = r.equation;
  std::vector<std::string> symbols;
  for (const engine::RelationSymbol& s : r.symbols) symbols.push_back(blanks_for_underscores(s.kind) + " " + s.desc);
  add_word_group(c.word_groups, {r.name}, 4.0f);
  add_word_group(c.word_groups, {blanks_for_underscores(r.key)}, 3.5f);
  add_word_group(c.word_groups, {blanks_for_underscores(r.family)}, 2.0f);
  add_word_group(c.word_groups, symbols, 1.5f);
  add_word_group(c.word_groups, r.examples, 1.0f);
  add_word_group(c.word_groups, r.assumptions, 0.7f);
  // The equation is a sentence but belongs to no word group, so its words can be missing from the
  // vocabulary.
  c.sentences = r.examples;
  c.sentences.push_back(r.equation);
  return c;
}

InputSignature signature(const engine::Procedure& p, bool full) {
  InputSignature sig;
  for (const engine::InputSpec& in : p.inputs)
    if (full || in.required) sig.emplace_back(std::string(input_type_name(in.type)), in.kind);
  std::sort(sig.begin(), sig.end());
  // The "*" marker keeps the full signature distinct from the required-only one. Otherwise a
  // procedure whose inputs are all required would add its key twice under the same signature.
  if (full) sig.emplace_back("*", "all");
  return sig;
}

// An index is reused only when both the address and the fingerprint match, so a definition edited
// in place at the same address is rebuilt.
struct CacheEntry {
  const engine::Pack* identity;
  uint64_t fingerprint;
  std::shared_ptr<const QuestionIndex> index;
};

std::mutex& cache_mutex() {
  static std::mutex m;
  return m;
}

std::vector<CacheEntry>& cache() {
  static std::vector<CacheEntry> entries;
  return entries;
}

// SipHash fed piece by piece, so that a fingerprint needs no copy of the bytes it covers.
class SipHasher {
 public:
  // The keys are mixed with SipHash's four fixed initialization words.
  SipHasher(uint64_t k0, uint64_t k1, int c, int d)
      : v0_(k0 ^ 0x736f6d6570736575ULL),
        v1_(k1 ^ 0x646f72616e646f6dULL),
        v2_(k0 ^ 0x6c7967656e657261ULL),
        v3_(k1 ^ 0x7465646279746573ULL),
        c_(c),
        d_(d) {}

  void write(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    // The fill is the number of bytes already held in pending_. Example: writing 3 bytes and then
    // 7 leaves 3 pending; the second call completes the word with 5 bytes and keeps 2. Piecewise
    // writes therefore hash the same as one write of the joined bytes.
    size_t fill = length_ & 7;
    length_ += n;
    // Complete a partly filled word, then take whole words, then keep the rest pending.
    if (fill != 0) {
      for (; n > 0 && fill < 8; --n, ++fill) pending_ |= static_cast<uint64_t>(*p++) << (8 * fill);
      if (fill < 8) return;
      compress(pending_);
      pending_ = 0;
    }
    for (; n >= 8; n -= 8, p += 8) compress(load_le(p));
    for (size_t b = 0; b < n; ++b) pending_ |= static_cast<uint64_t>(p[b]) << (8 * b);
  }
  void write_byte(unsigned char b) { write(std::string_view(reinterpret_cast<const char*>(&b), 1)); }
  void write_u64_le(uint64_t x) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((x >> (8 * i)) & 0xFF);
    write(std::string_view(bytes, 8));
  }

  uint64_t finish() {
    // The last block holds the pending bytes plus the total length mod 256 in its top byte, as
    // SipHash pads.
    compress(pending_ | (static_cast<uint64_t>(length_ & 0xFF) << 56));
    v2_ ^= 0xFF;
    for (int r = 0; r < d_; ++r) sip_round(v0_, v1_, v2_, v3_);
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void compress(uint64_t m) {
    v3_ ^= m;
    for (int r = 0; r < c_; ++r) sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
  }
  static uint64_t load_le(const unsigned char* p) {
    uint64_t m = 0;
    // Message words are always read little-endian, so the hash does not depend on the host's byte
    // order.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&m, p, 8);
    } else {
      for (int b = 0; b < 8; ++b) m |= static_cast<uint64_t>(p[b]) << (8 * b);
    }
    return m;
  }
  uint64_t v0_, v1_, v2_, v3_;
  int c_, d_;
  uint64_t pending_ = 0;
  uint64_t length_ = 0;
};

}  // namespace

uint64_t siphash(std::string_view bytes, uint64_t k0, uint64_t k1, int compression_rounds, int final_rounds) {
  SipHasher h(k0, k1, compression_rounds, final_rounds);
  h.write(bytes);
  return h.finish();
}

uint64_t model_fingerprint(const engine::Pack& pack) {
  SipHasher h(0, 0, 1, 3);
  h.write(pack.model);
  // The 0xFF byte between texts keeps adjacent texts from running together, unless a text itself
  // holds that byte.
  h.write_byte(0xFF);
  h.write(pack.distribution);
  h.write_byte(0xFF);
  // Only these members are hashed. A change to any other member, such as keywords or a relation's
  // examples, leaves the fingerprint unchanged, so the cached index stays in use.
  h.write_u64_le(pack.forms.size());
  for (const engine::Relation& r : pack.relations) {
    h.write(r.key);
    h.write_byte(0xFF);
  }
  for (const engine::Procedure& p : pack.procedures) {
    h.write(p.key);
    h.write_byte(0xFF);
    h.write(p.name);
    h.write_byte(0xFF);
    h.write_u64_le(p.templates.size());
    h.write_u64_le(p.inputs.size());
  }
  return h.finish();
}

// Duplicate words collapse in the set. Empty texts still append a group with no words.
void add_word_group(std::vector<WordGroup>& groups, const std::vector<std::string>& texts, float weight) {
  WordGroup g;
  g.weight = weight;
  for (const std::string& t : texts)
    for (std::string& w : content_words(t)) g.words.insert(std::move(w));
  groups.push_back(std::move(g));
}

std::optional<size_t> QuestionIndex::vocabulary_position(std::string_view word) const {
  // An index built here finds its words by hash; one assembled by hand by search.
  if (vocabulary_positions.size() == vocabulary.size()) {
    auto found = vocabulary_positions.find(word);
    if (found == vocabulary_positions.end()) return std::nullopt;
    return found->second;
  }
  auto it = std::lower_bound(vocabulary.begin(), vocabulary.end(), word);
  if (it == vocabulary.end() || *it != word) return std::nullopt;
  return static_cast<size_t>(it - vocabulary.begin());
}

float QuestionIndex::weight_of(std::string_view word) const {
  std::optional<size_t> k = vocabulary_position(word);
  return k ? vocabulary_weights[*k] : 0.0f;
}

std::shared_ptr<const QuestionIndex> build_question_index(const engine::Pack& pack) {
  auto index = std::make_shared<QuestionIndex>();
  for (const engine::Relation& r : pack.relations) index->capabilities.push_back(indexed_relation(r));
  for (const engine::Procedure& p : pack.procedures) index->capabilities.push_back(indexed_procedure(p));

  // Each capability's distinct words with the largest weight of the groups that hold them.
  std::vector<std::unordered_map<std::string, float>> best_group(index->capabilities.size());
  // For each word, the number of capabilities holding it, counted once per capability.
  std::unordered_map<std::string, uint32_t> counts;
  for (size_t c = 0; c < index->capabilities.size(); ++c) {
    IndexedCapability& cap = index->capabilities[c];
    for (const WordGroup& g : cap.word_groups)
      for (const std::string& w : g.words) {
        auto [it, fresh] = best_group[c].try_emplace(w, g.weight);
        if (!fresh) it->second = std::max(it->second, g.weight);
      }
    for (const auto& entry : best_group[c]) ++counts[entry.first];
    cap.lower_key = text::to_lower(cap.key);
    cap.lower_name = text::to_lower(cap.name);
  }
  const float n_caps = index->capabilities.empty() ? 1.0f : static_cast<float>(index->capabilities.size());
  // The weight is log(N / n + 1), where n capabilities out of N hold the word. With N = 10, a word
  // in 1 capability weighs log 11 ≈ 2.40 and a word in all 10 weighs log 2 ≈ 0.69.
  for (const auto& [word, n] : counts) index->word_weights[word] = std::log(n_caps / static_cast<float>(n) + 1.0f);

  for (const auto& entry : index->word_weights) index->vocabulary.push_back(entry.first);
  // Positions are assigned in this sorted order, so each emplace below records the word's index in
  // `vocabulary`.
  std::sort(index->vocabulary.begin(), index->vocabulary.end());
  index->postings.resize(index->vocabulary.size());
  for (const std::string& w : index->vocabulary) {
    std::u32string chars;
    for (char32_t cp : text::code_points(w)) {
      // Only the first 40 characters are kept, so vocabulary_by_length has at most 41 rows.
      if (chars.size() == 40) break;
      chars.push_back(cp);
    }
    if (index->vocabulary_by_length.size() <= chars.size()) index->vocabulary_by_length.resize(chars.size() + 1);
    // The current size of vocabulary_chars, read before the push, is this word's position.
    index->vocabulary_by_length[chars.size()].push_back(static_cast<uint32_t>(index->vocabulary_chars.size()));
    index->vocabulary_chars.push_back(std::move(chars));
    index->vocabulary_weights.push_back(index->word_weights.at(w));
    index->vocabulary_char_sets.push_back(char_set_of(index->vocabulary_chars.back()));
    index->vocabulary_positions.emplace(w, static_cast<uint32_t>(index->vocabulary_positions.size()));
  }
  for (size_t c = 0; c < best_group.size(); ++c)
    for (const auto& [word, weight] : best_group[c])
      index->postings[*index->vocabulary_position(word)].push_back({static_cast<uint32_t>(c), weight});
  for (auto& list : index->postings)
    std::sort(list.begin(), list.end(),
              [](const Posting& a, const Posting& b) { return a.capability_index < b.capability_index; });

  for (IndexedCapability& cap : index->capabilities)
    for (const std::string& sentence : cap.sentences) {
      std::vector<uint32_t> ids;
      // Words outside every group, such as those only in a relation's equation, are dropped from
      // sentence_words.
      for (const std::string& w : content_words(sentence))
        if (std::optional<size_t> k = index->vocabulary_position(w)) ids.push_back(static_cast<uint32_t>(*k));
      cap.sentence_words.push_back(std::move(ids));
    }
  for (IndexedCapability& cap : index->capabilities) {
    append_hit_head(cap.hit_head, cap);
    // One tail per sentence and one last tail for the equation, so hit_tails has one more entry
    // than sentences.
    for (const std::string& sentence : cap.sentences) append_hit_tail(cap.hit_tails.emplace_back(), sentence);
    append_hit_tail(cap.hit_tails.emplace_back(), cap.equation);
  }

  for (const json::Value& entry : pack.forms)
    if (std::optional<DocumentedForm> form = read_forms(pack, entry)) index->forms.push_back(std::move(*form));

  for (const engine::Relation& r : pack.relations)
    for (const engine::RelationSymbol& s : r.symbols) index->input_symbols.insert(text::to_lower(s.name));
  for (const engine::Procedure& p : pack.procedures)
    for (const engine::InputSpec& in : p.inputs) index->input_symbols.insert(text::to_lower(in.symbol));

  for (const IndexedCapability& cap : index->capabilities) {
    NameWords nw;
    nw.words = content_words(cap.name);
    std::sort(nw.words.begin(), nw.words.end());
    nw.words.erase(std::unique(nw.words.begin(), nw.words.end()), nw.words.end());
    for (const std::string& w : nw.words) {
      nw.weight += index->weight_of(w);
      // A name's words are words of its capability's groups, so the vocabulary holds them.
      if (std::optional<size_t> k = index->vocabulary_position(w)) nw.positions.push_back(static_cast<uint32_t>(*k));
    }
    index->name_words.push_back(std::move(nw));
  }

  for (const engine::Procedure& p : pack.procedures) {
    // Each procedure is listed under both its required-only and its full signature.
    index->input_signatures[signature(p, false)].push_back(p.key);
    index->input_signatures[signature(p, true)].push_back(p.key);
  }
  return index;
}

std::shared_ptr<const QuestionIndex> question_index(const engine::Pack& pack) {
  const uint64_t fingerprint = model_fingerprint(pack);
  {
    // The lock covers only the lookup. The index is built outside it, so other lookups are not
    // blocked by a build.
    std::lock_guard<std::mutex> lock(cache_mutex());
    for (const CacheEntry& e : cache())
      if (e.identity == &pack && e.fingerprint == fingerprint) return e.index;
  }
  std::shared_ptr<const QuestionIndex> built = build_question_index(pack);
  std::lock_guard<std::mutex> lock(cache_mutex());
  std::vector<CacheEntry>& entries = cache();
  // The oldest inserted entry is dropped first. A hit does not move an entry, so the order is
  // insertion order. An old entry for the same address stays until it is evicted.
  if (entries.size() >= INDEX_CACHE_CAPACITY) entries.erase(entries.begin());
  entries.push_back({&pack, fingerprint, built});
  return built;
}

}  // namespace ov::ask
