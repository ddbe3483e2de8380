// The question verb, the asked phrase and the word lists of questions and phrases.
#include "ov/ask/reader_words.h"

#include <algorithm>

#include "ov/text/unicode.h"

namespace ov::ask {

namespace {

// Removes every apostrophe byte, so a typed "don't" compares equal to a list entry written "dont".
std::string without_apostrophes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\'') out.push_back(c);
  return out;
}

// Only Symbol tokens end a clause; a point inside a Number token such as "2.5" never does.
bool is_clause_end(const QuestionToken& t) {
  return t.token_kind == TokenKind::Symbol &&
         (t.raw_text == "." || t.raw_text == "?" || t.raw_text == "!" || t.raw_text == ";");
}

}  // namespace

// Every match overwrites `verb`, so the last question verb wins: in "Given m, find v. What is p?"
// the clause is the one after "What". With no verb at all the 0 is returned as it is, so callers
// must check the token themselves.
std::pair<size_t, size_t> find_question_verb(const TokenList& tokens) {
  size_t verb = 0;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].token_kind == TokenKind::Word && in_list(QUESTION_VERBS, tokens[i].lower_text)) verb = i;
  size_t end = tokens.size();
  for (size_t i = verb + 1; i < tokens.size(); ++i)
    if (is_clause_end(tokens[i])) {
      end = i;
      break;
    }
  return {verb, end};
}

AskedPhrase asked_phrase(const TokenList& tokens, size_t start, size_t end) {
  AskedPhrase phrase;
  end = std::min(end, tokens.size());
  size_t i = start;
  // Before the first head word, numbers, apostrophes, percent signs and fillers are skipped, and
  // any other non-word leaves the head empty. After it, the first non-word or end word stops the
  // head: in "the speed of light" the head is [speed] and the loop stops on "of".
  for (; i < end && phrase.head.size() < 8; ++i) {
    const QuestionToken& t = tokens[i];
    if (phrase.head.empty()) {
      if (t.token_kind == TokenKind::Number ||
          (t.token_kind == TokenKind::Symbol && (t.raw_text == "'" || t.raw_text == "%")))
        continue;
      if (t.token_kind != TokenKind::Word) break;
      std::string w = without_apostrophes(t.lower_text);
      if (in_list(ASKED_FILLERS, w)) continue;
      phrase.head.push_back(std::move(w));
      continue;
    }
    if (t.token_kind != TokenKind::Word) break;
    std::string w = without_apostrophes(t.lower_text);
    if (in_list(PHRASE_END_WORDS, w)) break;
    phrase.head.push_back(std::move(w));
  }
  // The qualifier is read only when the head stopped on an opener, so "of light" gives [light].
  if (i < end && tokens[i].token_kind == TokenKind::Word && in_list(QUALIFIER_OPENERS, tokens[i].lower_text)) {
    for (size_t k = i + 1; k < end && phrase.qualifier.size() < 6; ++k) {
      const QuestionToken& t = tokens[k];
      if (t.token_kind != TokenKind::Word) break;
      std::string w = without_apostrophes(t.lower_text);
      // Fillers are tested before end words, so "of" and "for", which are in both lists, are
      // skipped here rather than closing the qualifier.
      if (in_list(QUALIFIER_FILLERS, w)) continue;
      if (in_list(PHRASE_END_WORDS, w)) break;
      phrase.qualifier.push_back(std::move(w));
    }
  }
  return phrase;
}

std::vector<std::string> asked_words(const TokenList& tokens) {
  auto [verb, end] = find_question_verb(tokens);
  size_t start;
  // Rechecked because find_question_verb reports 0 both for a verb at the front and for no verb at
  // all.
  if (verb < tokens.size() && tokens[verb].token_kind == TokenKind::Word &&
      in_list(QUESTION_VERBS, tokens[verb].lower_text)) {
    start = verb + 1;
  } else {
    if (tokens.empty() || tokens[0].token_kind != TokenKind::Word || in_list(LEAD_WORDS, tokens[0].lower_text))
      return {};
    start = 0;
  }
  return asked_phrase(tokens, start, end).head;
}

std::vector<std::string> question_words(const TokenList& tokens) {
  std::vector<std::string> out;
  for (const QuestionToken& t : tokens) {
    if (t.token_kind != TokenKind::Word) continue;
    size_t start = 0;
    const std::string& s = t.lower_text;
    // A trailing or doubled dash yields an empty piece, which is dropped; `start` may reach the
    // size exactly.
    while (start <= s.size()) {
      size_t dash = s.find('-', start);
      std::string piece =
          without_apostrophes(std::string_view(s).substr(start, dash == std::string::npos ? s.npos : dash - start));
      if (!piece.empty()) out.push_back(std::move(piece));
      if (dash == std::string::npos) break;
      start = dash + 1;
    }
  }
  return out;
}

std::vector<std::string> phrase_words(std::string_view text) {
  std::string lowered = text::to_lower(text);
  // Underscores would otherwise join words in the tokenizer, and so would dashes followed by a
  // letter.
  std::replace(lowered.begin(), lowered.end(), '-', ' ');
  std::replace(lowered.begin(), lowered.end(), '_', ' ');
  return question_words(tokenize_question(lowered));
}

}  // namespace ov::ask
