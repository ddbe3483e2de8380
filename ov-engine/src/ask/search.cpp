// Capability search: expansions of the query words, the scores with the name coverage, key and
// name bonuses, and the hits with their snippets.
#include "ov/ask/search.h"

#include <algorithm>
#include <cmath>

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

// Steps back over UTF-8 continuation bytes to the last character's first byte, and requires that
// character to decode exactly to the end.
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

// The score rounded to thousandths, as the number k / 1000.
void append_score(std::string& out, double thousandths) {
  // Nonzero scores below 1e15 in magnitude are written from the integer; zero, NaN, infinities and
  // larger values go through the double path.
  if (thousandths != 0 && std::fabs(thousandths) < 1e15)
    json::append_thousandths(out, static_cast<int64_t>(thousandths));
  else
    json::append_f64(out, thousandths / 1000.0);
}

void append_hit(std::string& out, const IndexedCapability& cap, std::string_view source, double thousandths) {
  append_hit_head(out, cap);
  append_score(out, thousandths);
  append_hit_tail(out, source);
}

}  // namespace

// The count of characters is turned into a byte offset before cutting.
std::string first_chars(std::string_view text, size_t n) {
  return std::string(text.substr(0, text::byte_offset(text, n)));
}

std::string search_capabilities(const engine::Pack& pack, std::string_view text, size_t limit) {
  // Holding the shared pointer keeps the index alive while `index` refers into it.
  std::shared_ptr<const QuestionIndex> held = question_index(pack);
  const QuestionIndex& index = *held;
  const std::string head = first_chars(text, HEAD_CHARS);
  // A head that does not end in white space may end in a word still being typed. That last word
  // keeps its place even when it is a stop word, and it is expanded as an open prefix.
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
    lists.push_back(expand_word(index.vocabulary, index.vocabulary_chars, index.vocabulary_by_length,
                                index.vocabulary_char_sets, normalize_word(w), last_open));
    // A hyphenated word also contributes each piece of two or more bytes as its own closed list:
    // "x-ray" adds "ray" but not "x".
    if (w.find('-') == std::string::npos) continue;
    size_t start = 0;
    while (true) {
      size_t dash = w.find('-', start);
      std::string_view piece = std::string_view(w).substr(start, dash == std::string::npos ? w.npos : dash - start);
      if (piece.size() >= 2)
        lists.push_back(expand_word(index.vocabulary, index.vocabulary_chars, index.vocabulary_by_length,
                                    index.vocabulary_char_sets, normalize_word(piece), false));
      if (dash == std::string::npos) break;
      start = dash + 1;
    }
  }
  // The lowered, trimmed head is what the key and name bonuses compare against.
  const std::string query(num::trim_white_space(text::to_lower(head)));

  std::vector<CapabilityMatch> matches = score_candidates(index, lists);
  // The best weight of each expanded word over all lists, for the name coverage; expanded
  // words are vocabulary words, so it is kept by vocabulary position.
  std::vector<float> best_weight(index.vocabulary.size(), 0.0f);
  bool any_expansion = false;
  for (const auto& list : lists)
    for (const WordExpansion& e : list)
      if (std::optional<size_t> k = index.vocabulary_position(e.word)) {
        any_expansion = true;
        best_weight[*k] = std::max(best_weight[*k], e.weight);
      }
  std::string as_key = query;
  std::replace(as_key.begin(), as_key.end(), ' ', '_');
  // A query shorter than 3 characters earns no substring bonus, though it can still equal a key.
  const bool name_bonus = char_length(query) >= 3;
  for (CapabilityMatch& m : matches) {
    if (m.capability_index >= index.capabilities.size() || m.capability_index >= index.name_words.size())
      py::internal_failure("capability match outside the question index");
    const IndexedCapability& cap = index.capabilities[m.capability_index];
    const NameWords& nm = index.name_words[m.capability_index];
    if (!nm.words.empty()) {
      float s = 0.0f;
      if (!lists.empty()) {
        // Coverage adds 3 times the summed best weights of the name words, divided by their count.
        // For name words kinetic and energy with expansions kinetic 0.85 and energy 1.0, that is
        // (0.85 + 1.0) x 3 / 2 = 2.775.
        if (nm.positions.size() == nm.words.size()) {
          for (uint32_t k : nm.positions) s = s + best_weight[k];
        } else {
          for (const std::string& v : nm.words) {
            const std::optional<size_t> k = index.vocabulary_position(v);
            s = s + (k ? best_weight[*k] : 0.0f);
          }
        }
        s = s * 3.0f;
      }
      m.score = m.score + s / static_cast<float>(nm.words.size());
    }
    // A query equal to the key once blanks become underscores ("kinetic energy" to
    // "kinetic_energy") adds 10; otherwise a query found inside the lower-cased name adds 3.
    if (!query.empty()) {
      if (as_key == cap.lower_key)
        m.score = m.score + 10.0f;
      else if (name_bonus && cap.lower_name.find(query) != std::string::npos)
        m.score = m.score + 3.0f;
    }
  }
  // Re-sorted because the bonuses can change the order score_candidates produced.
  sort_matches(index, matches);

  std::string out = "[";
  const size_t count = std::min(limit, matches.size());
  for (size_t h = 0; h < count; ++h) {
    const IndexedCapability& cap = index.capabilities[matches[h].capability_index];
    // The first sentence holding an expanded word, else the equation (the last tail).
    size_t source = cap.sentences.size();
    if (any_expansion) {
      for (size_t s = 0; s < cap.sentences.size() && s < cap.sentence_words.size(); ++s) {
        const auto& sw = cap.sentence_words[s];
        if (std::any_of(sw.begin(), sw.end(), [&](uint32_t w) { return best_weight[w] > 0.0f; })) {
          source = s;
          break;
        }
      }
    }
    if (h > 0) out.push_back(',');
    // A score of 2.7754 becomes 2775 thousandths.
    const double thousandths = std::round(static_cast<double>(matches[h].score) * 1000.0);
    // The precomputed head and tails are used only when there is one tail per sentence plus one
    // for the equation; otherwise the hit is written from its fields.
    if (!cap.hit_head.empty() && cap.hit_tails.size() == cap.sentences.size() + 1) {
      out += cap.hit_head;
      append_score(out, thousandths);
      out += cap.hit_tails[source];
    } else {
      append_hit(out, cap, source < cap.sentences.size() ? cap.sentences[source] : cap.equation, thousandths);
    }
  }
  out.push_back(']');
  return out;
}

void append_hit_head(std::string& out, const IndexedCapability& cap) {
  out += "{\"key\":";
  json::append_string(out, cap.key);
  out += ",\"name\":";
  json::append_string(out, cap.name);
  out += ",\"kind\":";
  json::append_string(out, cap.kind);
  out += ",\"topic\":";
  json::append_string(out, cap.topic);
  out += ",\"score\":";
}

void append_hit_tail(std::string& out, std::string_view source) {
  std::string snippet = first_chars(source, SNIPPET_CHARS);
  // The snippet is shorter in bytes only when the source was cut, and that is when the ellipsis is
  // added.
  if (snippet.size() < source.size()) snippet += "\u2026";
  out += ",\"snippet\":";
  json::append_string(out, snippet);
  out.push_back('}');
}

}  // namespace ov::ask
