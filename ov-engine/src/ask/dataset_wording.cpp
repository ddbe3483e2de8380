// The asked output of a procedure from the question's asked phrase, or from the words of its
// asked clause when the phrase names nothing.
#include <algorithm>
#include <unordered_set>

#include "ov/ask/reader_words.h"
#include "ov/ask/reading.h"
#include "ov/ask/words.h"
#include "ov/text/unicode.h"

namespace ov::ask {

namespace {

// Content words of the meaning, the symbol's "_" pieces and the whole symbol, normalised.
std::unordered_set<std::string> output_word_set(const engine::OutputSpec& o, bool with_pieces) {
  std::unordered_set<std::string> set;
  for (std::string& w : content_words(o.meaning)) set.insert(std::move(w));
  const std::string lower = text::to_lower(o.symbol);
  // Pieces are optional: by_clause_words scores against meaning words and the whole symbol only,
  // while dataset_wording also adds the symbol's pieces.
  if (with_pieces)
    for (const std::string& piece : split_pieces(lower, '_')) set.insert(normalize_word(piece));
  set.insert(normalize_word(lower));
  return set;
}

// Reads the text as a question and takes the normalised last word of its asked phrase's head, or
// nothing when that head is empty.
std::optional<std::string> last_head_word(std::string_view text) {
  TokenList t = tokenize_question(text);
  AskedPhrase phrase = asked_phrase(t, 0, t.size());
  if (phrase.head.empty()) return std::nullopt;
  return normalize_word(phrase.head.back());
}

// An output is named when its meaning's last head word, or a normalised "_" piece of its
// lower-cased symbol, is w.
bool named_by(const engine::OutputSpec& o, const std::string& w) {
  if (last_head_word(o.meaning) == w) return true;
  for (const std::string& piece : split_pieces(text::to_lower(o.symbol), '_'))
    if (normalize_word(piece) == w) return true;
  return false;
}

// Collects the verb clause's words, with apostrophes dropped and stop and dataset words skipped,
// then picks the output holding most of them only with a strict lead: scores 2, 2, 1 give nothing,
// and a single output needs just one.
std::optional<std::string> by_clause_words(const engine::Procedure& p, const TokenList& tokens) {
  auto [start, end] = find_question_verb(tokens);
  std::unordered_set<std::string> clause;
  for (size_t i = start; i < end && i < tokens.size(); ++i) {
    if (tokens[i].token_kind != TokenKind::Word) continue;
    std::string w;
    for (char c : tokens[i].lower_text)
      if (c != '\'') w.push_back(c);
    w = normalize_word(w);
    if (is_stop_word(w) || in_list(DATASET_WORDS, w)) continue;
    clause.insert(std::move(w));
  }
  if (p.outputs.empty()) return std::nullopt;
  std::vector<std::pair<size_t, size_t>> scores;  // (score, position)
  for (size_t k = 0; k < p.outputs.size(); ++k) {
    std::unordered_set<std::string> set = output_word_set(p.outputs[k], false);
    size_t score = 0;
    for (const std::string& w : clause) score += set.contains(w) ? 1 : 0;
    scores.emplace_back(score, k);
  }
  if (scores.size() == 1) {
    if (scores[0].first > 0) return p.outputs[0].symbol;
    return std::nullopt;
  }
  std::stable_sort(scores.begin(), scores.end(), [](auto a, auto b) { return a.first > b.first; });
  if (scores[0].first > 0 && scores[0].first > scores[1].first) return p.outputs[scores[0].second].symbol;
  return std::nullopt;
}

}  // namespace

// The decider is the single asked entry, else the last one longer than one character; a hyphenated
// word also adds its parts, so "heat-capacity" alone gives three entries and decides by the
// normalised "capacity".
std::optional<std::string> dataset_wording(const engine::Procedure& p, const TokenList& tokens) {
  std::vector<std::string> asked;
  for (const std::string& word : asked_words(tokens)) {
    asked.push_back(normalize_word(word));
    if (word.find('-') != std::string::npos)
      for (const std::string& part : split_pieces(word, '-')) asked.push_back(normalize_word(part));
  }
  std::optional<std::string> w;
  if (asked.size() == 1) {
    w = asked[0];
  } else {
    for (const std::string& a : asked)
      if (char_length(a) > 1) w = a;
  }
  // With no decider, the clause words choose.
  if (!w) return by_clause_words(p, tokens);

  // Outputs named by the decider are preferred; when none is, all of them compete.
  std::vector<size_t> taking_part;
  for (size_t k = 0; k < p.outputs.size(); ++k)
    if (named_by(p.outputs[k], *w)) taking_part.push_back(k);
  if (taking_part.empty())
    for (size_t k = 0; k < p.outputs.size(); ++k) taking_part.push_back(k);

  std::optional<size_t> best;
  size_t best_score = 0;
  bool tied = false;
  // Only outputs whose word set holds the decider count, scoring one per asked entry held; an
  // equal best marks a tie, which a later higher score clears.
  for (size_t k : taking_part) {
    std::unordered_set<std::string> set = output_word_set(p.outputs[k], true);
    if (!set.contains(*w)) continue;
    size_t score = 0;
    for (const std::string& a : asked) score += set.contains(a) ? 1 : 0;
    if (!best || score > best_score) {
      best = k;
      best_score = score;
      tied = false;
    } else if (score == best_score) {
      tied = true;
    }
  }
  if (best) {
    if (tied) return std::nullopt;
    return p.outputs[*best].symbol;
  }
  // When no output holds the decider, it must be the last head word of the procedure's name; the
  // answer is then the primary output if listed, else a sole output.
  if (last_head_word(p.name) != w || p.outputs.empty()) return std::nullopt;
  for (const engine::OutputSpec& o : p.outputs)
    if (o.symbol == p.primary) return p.primary;
  if (p.outputs.size() == 1) return p.outputs[0].symbol;
  return std::nullopt;
}

}  // namespace ov::ask
