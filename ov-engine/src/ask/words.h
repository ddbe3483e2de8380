// The word layer of the question side: question tokens, normalised words, stop words, content
// words and the expansion of a typed word against an index vocabulary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ov::ask {

// A question is read from at most this many characters and cut into at most this many tokens.
inline constexpr size_t MAX_QUESTION_CHARS = 2000;
inline constexpr size_t MAX_QUESTION_TOKENS = 400;

enum class TokenKind : uint8_t { Word = 0, Number = 1, List = 2, Symbol = 3 };

struct QuestionToken {
  std::string lower_text;
  std::string raw_text;
  double number_value = std::numeric_limits<double>::quiet_NaN();  // unless a Number
  bool space_before = false;
  TokenKind token_kind = TokenKind::Symbol;
};

using TokenList = std::vector<QuestionToken>;

struct WordExpansion {
  std::string word;
  float weight = 0;
};

inline constexpr std::array<std::string_view, 110> STOP_WORDS = {
    "a",     "an",     "the",     "of",        "in",        "on",      "at",       "to",     "for",      "and",
    "or",    "is",     "are",     "was",       "were",      "be",      "been",     "by",     "with",     "from",
    "as",    "that",   "this",    "these",     "those",     "it",      "its",      "what",   "which",    "who",
    "whom",  "find",   "compute", "calculate", "determine", "given",   "give",     "using",  "use",      "how",
    "does",  "do",     "if",      "when",      "where",     "there",   "then",     "than",   "into",     "per",
    "has",   "have",   "had",     "will",      "would",     "can",     "could",    "should", "must",     "we",
    "you",   "your",   "our",     "i",         "me",        "my",      "they",     "their",  "he",       "she",
    "his",   "her",    "them",    "so",        "such",      "each",    "any",      "all",    "some",     "about",
    "after", "before", "over",    "under",     "between",   "through", "during",   "out",    "up",       "down",
    "off",   "not",    "no",      "only",      "also",      "very",    "just",     "please", "evaluate", "obtain",
    "get",   "whats",  "what's",  "let",       "suppose",   "assume",  "consider", "value",  "result",   "answer"};

// Exact byte equality with one of STOP_WORDS.
bool is_stop_word(std::string_view word);

// Cuts a text (any bytes; ill-formed UTF-8 reads as U+FFFD) into tokens: its first 2000
// characters after the character pass, at most 400 tokens.
TokenList tokenize_question(std::string_view text);

// The form under which the index stores a word: a lone Greek letter by its name, English plural
// endings reduced ("frequencies" -> "frequency", "doses" -> "dose"); "times" stays.
std::string normalize_word(std::string_view word);

// The non-empty pieces of s between the separators (symbol parts at "_", hyphenated words at "-").
std::vector<std::string> split_pieces(std::string_view s, char sep);

// The normalised words of a text's Word tokens, stop words left out, a hyphenated word followed
// by its pieces; in text order, duplicates kept.
std::vector<std::string> content_words(std::string_view text);

// The vocabulary words (distinct, ascending by bytes) that a normalised query word may stand for,
// best first, at most 40: exact 1.0, a longer word it begins 0.85 (open_end) or 0.7, one edit away
// 0.65, two edits away 0.5.
std::vector<WordExpansion> expand_word(const std::vector<std::string>& vocabulary, std::string_view word,
                                       bool open_end);

// The same over a vocabulary that also gives each word's first 40 characters and the positions
// of its words by that length (the question index keeps both), so that a query word meets only
// the words it begins and the words of a length within its edit limit.
std::vector<WordExpansion> expand_word(const std::vector<std::string>& vocabulary,
                                       const std::vector<std::u32string>& vocabulary_chars,
                                       const std::vector<std::vector<uint32_t>>& positions_by_length,
                                       std::string_view word, bool open_end);

// The same with each word's folded character set (char_set_of its characters), which the
// question index keeps too, so that most words too far apart are passed over unread.
std::vector<WordExpansion> expand_word(const std::vector<std::string>& vocabulary,
                                       const std::vector<std::u32string>& vocabulary_chars,
                                       const std::vector<std::vector<uint32_t>>& positions_by_length,
                                       const std::vector<uint64_t>& vocabulary_char_sets, std::string_view word,
                                       bool open_end);

// The characters of a word folded to 64: bit (c & 63) for each character c.
uint64_t char_set_of(std::u32string_view chars);

// The number of characters (Unicode scalar values) of a UTF-8 text.
size_t char_length(std::string_view text);

}  // namespace ov::ask
