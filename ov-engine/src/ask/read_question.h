// The question reader: a typed question read by the model's documented forms or scored against
// its capabilities, and answered as an ask result (solved, needing input, ambiguous, out of
// scope or unrecognised).
#pragma once

#include <string_view>
#include <vector>

#include "ov/ask/question_index.h"
#include "ov/ask/reading.h"
#include "ov/ask/scoring.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::ask {

inline constexpr size_t MAX_FORM_MATCHES = 17;
inline constexpr size_t MAX_QUERY_WORDS = 60;
inline constexpr size_t MAX_BOUND_CANDIDATES = 12;
inline constexpr float CANDIDATE_CUTOFF = 0.3f;

// Words that change a question's meaning in a way the reader does not read.
inline constexpr std::array<std::string_view, 27> NEGATION_WORDS = {"no",         "not",           "nor",
                                                                    "cant",       "dont",          "isnt",
                                                                    "wont",       "omit",          "never",
                                                                    "arent",      "except",        "ignore",
                                                                    "rather",     "cannot",        "doesnt",
                                                                    "without",    "neither",       "instead",
                                                                    "neglect",    "ignoring",      "shouldnt",
                                                                    "omitting",   "excluding",     "clockwise",
                                                                    "neglecting", "anticlockwise", "counterclockwise"};

// The ask result of a typed question (already trimmed by the caller). Never fails.
json::Value read_question(const engine::Pack& pack, std::string_view text);

// The free reader's query: each distinct normalised word that is not a stop word, at most 60,
// as one expansion of weight 1.0.
std::vector<std::vector<WordExpansion>> query_words(const TokenList& tokens);

// The free reader's decision over the readings of the bound capabilities (formula readings
// first, then procedures in binding order): ranking, the negation doubt, the preference for a
// complete formula reading, the trace, and the answer (solved, NEEDS_INPUT, AMBIGUOUS or
// OUT_OF_SCOPE with the closest of `matches` and the formula reader's `notes`).
json::Value decide_readings(const engine::Pack& pack, const QuestionIndex& index, const TokenList& tokens,
                            const std::vector<CapabilityMatch>& matches, std::vector<CandidateReading> readings,
                            const std::vector<std::string>& notes = {});

// Keeps, in order, the readings of the model's relations.
void keep_formula_readings(std::vector<CandidateReading>& readings, const std::vector<engine::Relation>& relations);

// Sorts readings by score descending, equal scores by key ascending; stable. A score that does
// not compare is a broken invariant.
void sort_readings(std::vector<CandidateReading>& readings);

// The readings after `best` (in order) that compete with it: close in score, or asking for the
// same quantity at no less than half its score.
std::vector<const CandidateReading*> competing_readings(const std::vector<const CandidateReading*>& after,
                                                        const CandidateReading& best, const engine::Pack& pack);

}  // namespace ov::ask
