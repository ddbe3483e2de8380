// Every capability at the edges of the number range: its worked example with one number input at
// a time set to the largest finite double or to the smallest subnormal. An answer either solves
// with a value for every output, or refuses naming what the user can change.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"

namespace bms {
namespace {

using ov::json::Value;

// Outputs whose null is an answer in itself.
const std::set<std::pair<std::string_view, std::string_view>> INTENDED_NULLS = {
    {"bmed_km_survival_median", "median"},  // the median is not reached
};

Value parse(std::string_view text) {
  auto v = ov::json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

// True when every number inside `v` is present and finite (a JSON number always is; a null
// stands for a value the writer could not show).
bool has_every_value(const Value& v) {
  if (v.is_null()) return false;
  if (v.is_array()) {
    for (const Value& item : v.as_array())
      if (!has_every_value(item)) return false;
  }
  return true;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `symbol` appears in `text` as a whole word.
bool names(std::string_view text, std::string_view symbol) {
  for (size_t at = text.find(symbol); at != std::string_view::npos; at = text.find(symbol, at + 1)) {
    bool starts = at == 0 || !is_word_char(text[at - 1]);
    size_t end = at + symbol.size();
    bool ends = end == text.size() || !is_word_char(text[end]);
    if (starts && ends) return true;
  }
  return false;
}

// Words of a meaning that can name it in a sentence ("the mass and the height" for "body mass"
// and "height"); short words such as "of" and "the" name nothing.
std::vector<std::string_view> meaning_words(std::string_view meaning) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t i = 0; i <= meaning.size(); ++i) {
    if (i < meaning.size() && std::isalpha(static_cast<unsigned char>(meaning[i]))) continue;
    if (i - start >= 5) words.push_back(meaning.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

// A refusal names an input or an output by its symbol or by a word of its meaning, as the
// model's refusals do ("the doses must be a positive number").
bool names_a_quantity(const ov::engine::Procedure& procedure, std::string_view message) {
  for (const auto& in : procedure.inputs) {
    if (names(message, in.symbol)) return true;
    for (std::string_view w : meaning_words(in.meaning))
      if (message.find(w) != std::string_view::npos) return true;
  }
  for (const auto& out : procedure.outputs) {
    if (names(message, out.symbol)) return true;
    for (std::string_view w : meaning_words(out.meaning))
      if (message.find(w) != std::string_view::npos) return true;
  }
  return false;
}

struct Checked {
  size_t solved = 0;
  size_t refused = 0;
};

void check_answer(const ov::engine::Procedure& procedure, const std::string& request, Checked& seen) {
  const std::string answer_text = ov::engine::compute_json(bundled_model(), request);
  const Value answer = parse(answer_text);
  const std::string& outcome = answer.find("outcome")->as_string();
  SCOPED_TRACE(request + "\n" + answer_text);
  if (outcome == "SOLVED") {
    ++seen.solved;
    const Value* values = answer.find("values");
    ASSERT_NE(values, nullptr);
    for (const Value& row : values->as_array()) {
      const std::string& symbol = row.as_array().at(0).as_string();
      if (INTENDED_NULLS.contains({procedure.key, symbol}) && row.as_array().at(1).is_null()) continue;
      EXPECT_TRUE(has_every_value(row.as_array().at(1))) << symbol << " has no value";
      if (symbol == procedure.primary && row.as_array().at(1).is_number()) {
        EXPECT_TRUE(answer.find("value")->is_number()) << "the primary value is missing";
      }
    }
    return;
  }
  if (outcome == "INVALID_INPUT") {
    ++seen.refused;
    const std::string& message = answer.find("message")->as_string();
    EXPECT_TRUE(names_a_quantity(procedure, message)) << "the refusal names no input or output";
    return;
  }
  // A failure that the procedure itself reports as internal (an overflow error inside the
  // runtime, a division by zero after an underflow) is no answer, but never a made-up one.
  EXPECT_EQ(outcome, "INTERNAL_ERROR");
}

// The (capability, input) pairs are shared out over a few test cases, each its own process under
// ctest, so the slow ones (the SEIR integrator at extreme rates and starting numbers) run side by
// side, also when sanitized.
constexpr size_t EDGE_SHARDS = 8;

class NumberRangeEdges : public ::testing::TestWithParam<size_t> {};

TEST_P(NumberRangeEdges, EveryWorkedExampleAtTheLargestAndSmallestNumber) {
  const Value index = parse(index_document());
  const Value* caps = index.find("caps");
  ASSERT_NE(caps, nullptr);
  Checked seen;
  const auto& procedures = bundled_model().procedures;
  size_t pair = 0;
  for (const ov::engine::Procedure& procedure : procedures) {
    SCOPED_TRACE(procedure.key);
    const Value* cap = caps->find(procedure.key);
    ASSERT_NE(cap, nullptr);
    const Value::Object& example = cap->find("example")->as_object();
    for (const ov::engine::InputSpec& spec : procedure.inputs) {
      if (spec.type != ov::engine::InputType::Number) continue;
      if (!cap->find("example")->find(spec.symbol)) continue;
      if (pair++ % EDGE_SHARDS != GetParam()) continue;
      for (std::string_view edge : {"1e308", "5e-324", "-1e308"}) {
        Value::Object inputs;
        for (const auto& [symbol, pair] : example) {
          const std::string& value = pair.as_array().at(0).as_string();
          const std::string& unit = pair.as_array().at(1).as_string();
          std::string text = symbol == spec.symbol ? std::string(edge) : value;
          inputs.emplace_back(symbol, Value::from_string(unit.empty() ? text : text + " " + unit));
        }
        Value::Object request;
        request.emplace_back("key", Value::from_string(procedure.key));
        request.emplace_back("inputs", Value::from_object(std::move(inputs)));
        check_answer(procedure, ov::json::write(Value::from_object(std::move(request))), seen);
      }
    }
  }
  // The table reaches both kinds of answer, so neither branch of the checks is idle.
  EXPECT_GT(seen.solved, 0u);
  EXPECT_GT(seen.refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shards, NumberRangeEdges, ::testing::Range<size_t>(0, EDGE_SHARDS));

// An area that overflows is refused with the output's name, not shown as solved without a value.
TEST(NumberRangeEdgesByName, AnOverflowingOutputIsRefusedByName) {
  const std::string answer = ov::engine::compute_json(
      bundled_model(), R"({"key":"bmed_pk_auc_iv_bolus","inputs":{"D":"1e308 kg","CL":"5 L/h","V":"40 L","t":"8 h"}})");
  const Value v = parse(answer);
  EXPECT_EQ(v.find("outcome")->as_string(), "INVALID_INPUT") << answer;
  EXPECT_NE(v.find("message")->as_string().find(
                "with these inputs, AUC_inf comes out larger than the largest number this program can represent "
                "(about 1.8e308)."),
            std::string::npos)
      << answer;
  EXPECT_EQ(v.find("values"), nullptr);
}

}  // namespace
}  // namespace bms
