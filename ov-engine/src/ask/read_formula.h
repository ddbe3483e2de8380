// The formula reader: a typed question read against the model's relations through its labels
// (phrases that name a quantity) and its terms (wordings the reader does not read, situations a
// wording or a stated dimension implies, phrases that state a value without a number).
#pragma once

#include <string>
#include <vector>

#include "ov/ask/question_index.h"
#include "ov/ask/reading.h"
#include "ov/ask/scoring.h"
#include "ov/ask/words.h"
#include "ov/engine/pack.h"

namespace ov::ask {

struct FormulaReadings {
  std::vector<CandidateReading> readings;  // in the order of the capability matches
  std::vector<std::string> notes;          // about the question as a whole, in the order found
};

// One reading per relation among `matches` that the question can be read by, with the notes of
// the whole question. `index` is the index of `pack`; `tokens` the whole question.
FormulaReadings apply_terms(const engine::Pack& pack, const QuestionIndex& index, const TokenList& tokens,
                            const std::vector<CapabilityMatch>& matches);

// A phrase's words occur, at least one, as a contiguous run in `words`.
bool phrase_found(const std::vector<std::string>& phrase, const std::vector<std::string>& words);

}  // namespace ov::ask
