// The question reader's fixed English: its word lists and the small operations built on them
// (the question verb and its clause, the asked phrase, the words of a phrase or a question).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ov/ask/words.h"
#include "ov/engine/pack.h"

namespace ov::ask {

// Words that name a collection or its members rather than a subject.
inline constexpr std::array<std::string_view, 26> LIST_NOUNS = {
    "set",    "data",   "list",    "item",    "value",     "given",      "score",       "point",      "these",
    "those",  "above",  "below",   "entry",   "group",     "sample",     "number",      "series",     "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement"};

// Words that open the asked part of a question.
inline constexpr std::array<std::string_view, 14> QUESTION_VERBS = {
    "how",     "what",    "find",    "give",     "which",    "state",     "obtain",
    "compute", "express", "predict", "estimate", "evaluate", "calculate", "determine"};

// A question without a question verb that opens with one of these has no asked phrase.
inline constexpr std::array<std::string_view, 50> LEAD_WORDS = {
    "verify",   "check",  "show", "prove", "decide", "test",  "confirm", "is",    "are",     "does",
    "do",       "can",    "will", "would", "should", "could", "if",      "given", "suppose", "assume",
    "consider", "let",    "use",  "using", "with",   "for",   "in",      "a",     "an",      "there",
    "we",       "i",      "you",  "they",  "it",     "here",  "this",    "that",  "these",   "those",
    "imagine",  "assess", "tell", "say",   "on",     "at",    "after",   "when",  "two",     "three"};

// Connecting words at which an asked phrase ends.
inline constexpr std::array<std::string_view, 55> PHRASE_END_WORDS = {
    "given",  "with", "when",   "if",     "where",  "using", "that",   "which", "whose",  "assuming", "for",
    "from",   "of",   "in",     "at",     "to",     "by",    "on",     "after", "before", "under",    "between",
    "while",  "as",   "than",   "and",    "or",     "is",    "are",    "was",   "were",   "be",       "will",
    "does",   "do",   "would",  "should", "can",    "could", "must",   "has",   "have",   "had",      "about",
    "around", "over", "across", "among",  "within", "per",   "versus", "vs",    "into",   "onto",     "through"};

// Words skipped before the first head word of an asked phrase.
inline constexpr std::array<std::string_view, 29> ASKED_FILLERS = {
    "a",        "an",        "is",        "be",          "are",          "was",    "the",    "its",
    "new",      "were",      "this",      "that",        "will",         "much",   "many",   "their",
    "these",    "would",     "value",     "exact",       "total",        "values", "needed", "required",
    "expected", "resulting", "numerical", "approximate", "corresponding"};

inline constexpr std::array<std::string_view, 5> QUALIFIER_OPENERS = {"of", "in", "for", "about", "around"};

inline constexpr std::array<std::string_view, 10> QUALIFIER_FILLERS = {"a",   "an",   "of",   "the",   "its",
                                                                       "for", "this", "each", "these", "their"};

template <size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view word) {
  for (std::string_view w : list)
    if (w == word) return true;
  return false;
}

// (verb position, clause end): the last question verb (0 when there is none) and the first
// ".", "?", "!" or ";" after it (the token count when there is none).
std::pair<size_t, size_t> find_question_verb(const TokenList& tokens);

struct AskedPhrase {
  std::vector<std::string> head;       // at most 8, lower case, not normalised
  std::vector<std::string> qualifier;  // at most 6
};

// The head words from `start` and the qualifier after an opener, up to `end`.
AskedPhrase asked_phrase(const TokenList& tokens, size_t start, size_t end);

// The head words of the question's asked phrase; none without a question verb when the question
// opens with a lead word.
std::vector<std::string> asked_words(const TokenList& tokens);

// The lower-cased words of Word tokens, split at "-", apostrophes removed, empty pieces dropped.
std::vector<std::string> question_words(const TokenList& tokens);

// question_words of a short phrase, "-" and "_" read as blanks.
std::vector<std::string> phrase_words(std::string_view text);

}  // namespace ov::ask
