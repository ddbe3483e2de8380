// A typed question through the engine's question reader: either a notice with the closest
// capabilities, or the one capability it was read as, with the values it stated.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/search/search_hits.h"

namespace desktop {

struct AskNotice {
  std::string message;
  std::vector<SearchHit> closest;  // at most 6
  friend bool operator==(const AskNotice&, const AskNotice&) = default;
};

// One stated value, ready for an input field.
struct AnswerValue {
  std::string symbol;
  std::string value;
  std::string unit;
  friend bool operator==(const AnswerValue&, const AnswerValue&) = default;
};

struct AskAnswer {
  SearchHit hit;  // the capability read, scored by the capability search (0 when not listed)
  std::vector<AnswerValue> values;
  std::vector<SearchHit> others;  // at most 6, score 0, never the read capability, no repeats
  std::string outcome;
  std::string message;
  std::vector<std::string> needs;
  std::optional<std::string> target;
  bool answered = false;  // the reader computed an answer (never for AMBIGUOUS)
  friend bool operator==(const AskAnswer&, const AskAnswer&) = default;
};

using AskResult = std::variant<AskNotice, AskAnswer>;

AskResult ask(std::string_view question);
AskResult ask_with(const QuestionEngine& engine, std::string_view question);

// A stated text split into its number and its unit: "70 kg" is 70 and kg; a text that is not a
// number, white space and a unit stays whole.
AnswerValue split_value_and_unit(std::string symbol, std::string_view stated);

}  // namespace desktop
