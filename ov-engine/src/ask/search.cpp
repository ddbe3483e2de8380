// Capability search: expansions of the query words, the scores with the name coverage, key and
// name bonuses, and the hits with their snippets.
#include "ov/ask/search.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "ov/ask/question_index.h"
#include "ov/ask/scoring.h"
#include "ov/ask/words.h"
#include "ov/json/json.h"
#include "ov/num/number_text.h"
#include "ov/py/error.h"
#include "ov/text/unicode.h"

namespace ov::ask {

namespace {

constexpr size_t HEAD_CHARS = 200;
constexpr size_t MAX_QUERY_WORDS = 12;
constexpr size_t SNIPPET_CHARS = 160;

bool ends_in_white_space(std::string_view s) {
  if (s.empty()) return false;
  size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::optional<text::Decoded> d = text::decode_utf8(s, start);
  return d && d->next == s.size() && text::is_white_space(d->cp);
}

std::string without_apostrophes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\'') out.push_back(c);
  return out;
}

}  // namespace

std::string first_chars(std::string_view text, size_t n) {
  return std::string(text.substr(0, text::byte_offset(text, n)));
}

std::string search_capabilities(const engine::Pack& pack, std::string_view text, size_t limit) {
  std::shared_ptr<const QuestionIndex> held = question_index(pack);
  const QuestionIndex& index = *held;
  const std::string head = first_chars(text, HEAD_CHARS);
  const bool open_end = !ends_in_white_space(head);

  std::vector<std::string> words;
  for (const QuestionToken& t : tokenize_question(head)) {
    if (t.token_kind != TokenKind::Word) continue;
    words.push_back(without_apostrophes(t.lower_text));
    if (words.size() == MAX_QUERY_WORDS) break;
  }
  std::vector<std::vector<WordExpansion>> lists;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool last_open = open_end && i + 1 == words.size();
    if (is_stop_word(w) && !last_open) continue;
    lists.push_back(expand_word(index.vocabulary, index.vocabulary_chars, index.vocabulary_by_length, normalize_word(w), last_open));
    if (w.find('-') == std::string::npos) continue;
    size_t start = 0;
    while (true) {
      size_t dash = w.find('-', start);
      std::string_view piece = std::string_view(w).substr(start, dash == std::string::npos ? w.npos : dash - start);
      if (piece.size() >= 2)
        lists.push_back(expand_word(index.vocabulary, index.vocabulary_chars, index.vocabulary_by_length,
                                      normalize_word(piece), false));
      if (dash == std::string::npos) break;
      start = dash + 1;
    }
  }
  const std::string query(num::trim_white_space(text::to_lower(head)));

  std::vector<CapabilityMatch> matches = score_candidates(index, lists);
  // The best weight of each expanded word over all lists, for the name coverage.
  std::unordered_map<std::string_view, float> best_weight;
  for (const auto& list : lists)
    for (const WordExpansion& e : list) {
      auto [it, fresh] = best_weight.try_emplace(e.word, 0.0f);
      if (e.weight > it->second) it->second = e.weight;
    }
  std::string as_key = query;
  std::replace(as_key.begin(), as_key.end(), ' ', '_');
  const bool name_bonus = char_length(query) >= 3;
  for (CapabilityMatch& m : matches) {
    if (m.capability_index >= index.capabilities.size() || m.capability_index >= index.name_words.size())
      py::internal_failure("capability match outside the question index");
    const IndexedCapability& cap = index.capabilities[m.capability_index];
    const NameWords& nm = index.name_words[m.capability_index];
    if (!nm.words.empty()) {
      float s = 0.0f;
      if (!lists.empty()) {
        for (const std::string& v : nm.words) {
          auto it = best_weight.find(v);
          s = s + (it == best_weight.end() ? 0.0f : it->second);
        }
        s = s * 3.0f;
      }
      m.score = m.score + s / static_cast<float>(nm.words.size());
    }
    if (!query.empty()) {
      if (as_key == cap.lower_key) m.score = m.score + 10.0f;
      else if (name_bonus && cap.lower_name.find(query) != std::string::npos) m.score = m.score + 3.0f;
    }
  }
  sort_matches(index, matches);

  // Expanded words are vocabulary words, marked by position.
  std::vector<char> expanded(index.vocabulary.size(), 0);
  bool any_expansion = false;
  for (const auto& list : lists)
    for (const WordExpansion& e : list)
      if (std::optional<size_t> k = index.vocabulary_position(e.word)) expanded[*k] = 1, any_expansion = true;

  std::string out = "[";
  const size_t count = std::min(limit, matches.size());
  for (size_t h = 0; h < count; ++h) {
    const IndexedCapability& cap = index.capabilities[matches[h].capability_index];
    const std::string* source = &cap.equation;
    if (any_expansion) {
      for (size_t s = 0; s < cap.sentences.size(); ++s) {
        const auto& sw = cap.sentence_words[s];
        if (std::any_of(sw.begin(), sw.end(), [&](uint32_t w) { return expanded[w] != 0; })) {
          source = &cap.sentences[s];
          break;
        }
      }
    }
    std::string snippet = first_chars(*source, SNIPPET_CHARS);
    if (snippet.size() < source->size()) snippet += "\u2026";
    const double score = std::round(static_cast<double>(matches[h].score) * 1000.0) / 1000.0;
    if (h > 0) out.push_back(',');
    out += "{\"key\":";
    json::append_string(out, cap.key);
    out += ",\"name\":";
    json::append_string(out, cap.name);
    out += ",\"kind\":";
    json::append_string(out, cap.kind);
    out += ",\"topic\":";
    json::append_string(out, cap.topic);
    out += ",\"score\":";
    json::append_f64(out, score);
    out += ",\"snippet\":";
    json::append_string(out, snippet);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

}  // namespace ov::ask
