// Tests of the formula reader over a small definition with kinematic relations, labels and
// terms (tests/data/ask/formulas_definition.json): the notes, the situation tags, the asked
// label, the placing of stated and implied values, and the question reader's use of it.
#include "ov/ask/read_formula.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/ask/read_question.h"
#include "ov/ask/reader_words.h"
#include "ov/engine/coerce.h"

namespace ov::ask {
namespace {

using test_values::read_text;

const engine::Pack& formulas_pack() {
  static const engine::Pack pack = [] {
    auto loaded = engine::load_pack_text(read_text(test_values::test_data_path("ask/formulas_definition.json")));
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? std::move(*loaded) : engine::Pack{};
  }();
  return pack;
}

// Every formula capability of the index as a match of score 1, in index order, so that what is
// tested is the reading and not the scoring.
std::vector<CapabilityMatch> all_formulas(const QuestionIndex& index) {
  std::vector<CapabilityMatch> matches;
  for (size_t i = 0; i < index.capabilities.size(); ++i)
    if (index.capabilities[i].kind == "formula") matches.push_back({i, 1.0f});
  return matches;
}

FormulaReadings read(std::string_view question) {
  auto index = question_index(formulas_pack());
  return apply_terms(formulas_pack(), *index, tokenize_question(question), all_formulas(*index));
}

const CandidateReading* reading_of(const FormulaReadings& f, std::string_view key) {
  for (const CandidateReading& r : f.readings)
    if (r.key == key) return &r;
  return nullptr;
}

std::string values_text(const CandidateReading& r) {
  std::string out;
  for (const auto& [name, value] : r.values)
    out += (out.empty() ? "" : ", ") + name + "=" + engine::value_plain_text(value);
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

std::string text_at(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  return m && m->is_string() ? m->as_string() : "(absent)";
}

TEST(FormulaReader, ReadsAQuestionIntoTheRelationItsAskedLabelNames) {
  struct Case {
    std::string_view question;
    std::string_view key;
    std::string_view target;
    std::string_view values;
    std::string_view needs;
    std::string_view doubts;
  };
  const Case cases[] = {
      // The implied initial speed, stated values placed by their dimension.
      {"A cart speeds up from rest at 2 m/s^2 for 5 s: what is its final speed?", "final_speed", "v",
       "u=0.0 m/s, a=2 m/s^2, t=5 s", "", ""},
      // "how" opens the asked words, so the label "how fast" names the speed.
      {"How fast does a car go if it covers 100 m in 8 s?", "uniform_speed", "v", "d=100 m, t=8 s", "", ""},
      // An applicable default is neither valued nor needed; "dropped" implies the gravity.
      {"A stone falls for 2 s: what is the drop height?", "drop_height", "h", "t=2 s", "", ""},
      {"A stone is dropped and falls for 2 s: what is the drop height?", "drop_height", "h", "g=9.80665 m/s^2, t=2 s",
       "", ""},
      // Stated off the earth, the default gravity does not apply.
      {"On the moon a stone falls for 2 s: what is the drop height?", "drop_height", "h", "t=2 s", "g", ""},
      // A required situation that the question does not state is a doubt, not a refusal.
      {"A car moving at 5 m/s gains 2 m/s^2 for 3 s: what is its final speed?", "final_speed", "v",
       "u=5 m/s, a=2 m/s^2, t=3 s", "", "the situation 'accelerated' is not stated"},
      // Telling words before each speed place two values of one kind.
      {"Starting at an initial speed of 5 m/s, a car reaches a final speed of 20 m/s in 3 s. What is the acceleration?",
       "final_speed", "a", "v=20 m/s, u=5 m/s, t=3 s", "", "the situation 'accelerated' is not stated"},
      // An implied value that is not a number.
      {"A runner at full tilt for 10 s: what is the distance?", "uniform_speed", "d", "v=nan m/s, t=10 s", "", ""},
      // A leftover asked word outside the target's words; a data-set word passes.
      {"A cart speeds up from rest at 2 m/s^2 for 5 s: what is its final cart speed?", "final_speed", "v",
       "u=0.0 m/s, a=2 m/s^2, t=5 s", "", "the asked 'cart' is not part of final speed"},
      {"A cart speeds up from rest at 2 m/s^2 for 5 s: what is its final speed reading?", "final_speed", "v",
       "u=0.0 m/s, a=2 m/s^2, t=5 s", "", ""},
      // A number right after "^" is an exponent, not a stated quantity.
      {"What is the speed over 100 m in 8 s for x^2?", "uniform_speed", "v", "d=100 m, t=8 s", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    FormulaReadings f = read(c.question);
    const CandidateReading* r = reading_of(f, c.key);
    ASSERT_NE(r, nullptr) << f.readings.size() << " readings; notes: " << joined(f.notes);
    EXPECT_EQ(r->target, std::optional<std::string>(c.target));
    EXPECT_EQ(values_text(*r), c.values);
    EXPECT_EQ(joined(r->needs), c.needs);
    EXPECT_EQ(joined(r->doubts), c.doubts);
    EXPECT_EQ(r->score, 1.0f);
    EXPECT_EQ(r->unread, 0u);
  }
}

TEST(FormulaReader, GivesNoReadingWhereTheQuestionCannotBePlacedInARelation) {
  struct Case {
    std::string_view question;
    std::string_view key;
  };
  const Case cases[] = {
      // Two speed inputs and no telling words: the first speed is left open.
      {"A car goes from 5 m/s to 20 m/s in 3 s; what is the acceleration?", "final_speed"},
      // An excluded situation.
      {"A ball is thrown straight up and falls for 2 s: what is the drop height?", "drop_height"},
      // A dimensionless number has no dimensionless input to go to.
      {"What is the speed over 100 m in 8 s with 3 laps?", "uniform_speed"},
      // Two candidates of the asked kind and no desc word to choose between them.
      {"How fast does a car go if it covers 100 m in 8 s?", "final_speed"},
      // A quantity of no input's dimension.
      {"What is the speed over 100 m in 8 s for 2 kg?", "uniform_speed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(reading_of(read(c.question), c.key), nullptr);
  }
}

TEST(FormulaReader, NotesTheWordingsItDoesNotRead) {
  struct Case {
    std::string_view question;
    std::string_view notes;
  };
  const Case cases[] = {
      {"With air resistance, what is the speed over 100 m in 8 s?",
       "the wording 'air resistance' is not read by this reader"},
      // A long one-word sign or refine phrase also stands for the words it begins.
      {"A car decelerates for 3 s: what is its acceleration?", "the wording 'decelerat' is not read by this reader"},
      {"It travels 100 m in 8 s: what is its speed?", "the wording 'travel' is not read by this reader"},
      {"There are [1, 2] and [3, 4]: what is the speed?", "a list of values | a list of values"},
      // A stated force tags the question, and the tag sets the state of a quantity.
      {"What is the acceleration of a 2 kg mass pushed by 10 N?",
       "the wording sets which state a stated quantity belongs to"},
      // A dimensionless kind and a kind the model lacks tag nothing.
      {"What is the speed over 100 m in 8 s with 3 laps?", ""},
      {"Tell me about 100 m in 8 s", "the asked quantity is not named"},
      // Two label phrases of one length and different quantities name nothing.
      {"What is the pull heft?", "the asked quantity is not named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    FormulaReadings f = read(c.question);
    EXPECT_EQ(joined(f.notes), c.notes);
    if (std::string_view(c.notes).ends_with("not named")) {
      EXPECT_TRUE(f.readings.empty());
    }
  }
  // Notes come into every reading's doubts, after its own.
  FormulaReadings forced = read("What is the acceleration of a 2 kg mass pushed by 10 N?");
  const CandidateReading* newton = reading_of(forced, "newton_second");
  ASSERT_NE(newton, nullptr);
  EXPECT_EQ(values_text(*newton), "F=10 N, m=2 kg");
  EXPECT_EQ(joined(newton->doubts), "the wording sets which state a stated quantity belongs to");
}

TEST(FormulaReader, FindsPhrasesAsWholeWordRuns) {
  const std::vector<std::string> words = {"a", "car", "comes", "to", "rest"};
  EXPECT_TRUE(phrase_found({"to", "rest"}, words));
  EXPECT_FALSE(phrase_found({"car", "to"}, words));
  EXPECT_FALSE(phrase_found({"res"}, words));
  EXPECT_FALSE(phrase_found({}, words));
  EXPECT_FALSE(phrase_found({"a", "car", "comes", "to", "rest", "now"}, words));
}

json::Value ask(std::string_view question) { return read_question(formulas_pack(), question); }

TEST(FormulaReader, AnswersThroughTheQuestionReader) {
  json::Value solved = ask("A cart speeds up from rest at 2 m/s^2 for 5 s: what is its final speed?");
  EXPECT_EQ(text_at(solved, "outcome"), "SOLVED");
  EXPECT_EQ(text_at(solved, "capability"), "final_speed");
  EXPECT_EQ(text_at(solved, "kind"), "formula");
  EXPECT_EQ(text_at(solved, "reading"), "reader");
  EXPECT_EQ(json::write(*solved.find("request")),
            R"({"key":"final_speed","inputs":{"u":"0.0 m/s","a":"2 m/s^2","t":"5 s"},"target":"v"})");
  ASSERT_NE(solved.find("answer"), nullptr);
  EXPECT_EQ(json::write(*solved.find("answer")->find("value")), "10.0");

  json::Value dropped = ask("A stone is dropped and falls for 2 s: what is the drop height?");
  EXPECT_EQ(text_at(dropped, "outcome"), "SOLVED");
  EXPECT_EQ(text_at(dropped, "capability"), "drop_height");

  // A doubt keeps the formula reading from being solved.
  json::Value doubted = ask("A car moving at 5 m/s gains 2 m/s^2 for 3 s: what is its final speed?");
  EXPECT_EQ(text_at(doubted, "outcome"), "NEEDS_INPUT");
  EXPECT_NE(text_at(doubted, "message").find("the situation 'accelerated' is not stated"), std::string::npos);

  // A wording the reader does not read is a doubt of the procedure readings too.
  json::Value energy =
      ask("A body of mass 2 kg moves at a speed of 3 m/s with air resistance. What is its kinetic energy?");
  EXPECT_EQ(text_at(energy, "capability"), "kinetic_energy");
  EXPECT_EQ(text_at(energy, "outcome"), "NEEDS_INPUT");
  EXPECT_NE(text_at(energy, "message").find("the wording 'air resistance' is not read by this reader"),
            std::string::npos);
  json::Value plain_energy = ask("A body of mass 2 kg moves at a speed of 3 m/s. What is its kinetic energy?");
  EXPECT_EQ(text_at(plain_energy, "capability"), "kinetic_energy");
  EXPECT_EQ(text_at(plain_energy, "outcome"), "SOLVED");

  // No reading at all: the notes stand in the message.
  json::Value none = ask("A ball is thrown straight up and decelerates: what is the drop height?");
  EXPECT_EQ(text_at(none, "outcome"), "OUT_OF_SCOPE");
  EXPECT_EQ(text_at(none, "message"),
            "No capability of this model reads this question (the wording 'decelerat' is not read by this reader). "
            "Search the capabilities, or use a documented example.");
}

TEST(FormulaReader, PrefersACompleteFormulaReadingToProcedureReadings) {
  auto index = question_index(formulas_pack());
  const std::string question = "what is the speed";
  auto matches = score_candidates(*index, query_words(tokenize_question(question)));
  auto decide = [&](bool formula_complete) {
    CandidateReading procedure;
    procedure.key = "kinetic_energy";
    procedure.values = {{"m", engine::InputValue::str("2 kg")}, {"v", engine::InputValue::str("3 m/s")}};
    procedure.target = "E";
    procedure.score = 9.0f;
    CandidateReading formula;
    formula.key = "uniform_speed";
    formula.values = {{"d", engine::InputValue::str("100 m")}, {"t", engine::InputValue::str("8 s")}};
    formula.target = "v";
    formula.score = 1.0f;
    if (!formula_complete) formula.needs = {"t"};
    std::vector<CandidateReading> readings;
    readings.push_back(std::move(formula));
    readings.push_back(std::move(procedure));
    return decide_readings(formulas_pack(), *index, tokenize_question(question), matches, std::move(readings));
  };
  json::Value formula = decide(true);
  EXPECT_EQ(text_at(formula, "capability"), "uniform_speed");
  EXPECT_EQ(text_at(formula, "outcome"), "SOLVED");
  EXPECT_EQ(json::write(*formula.find("answer")->find("value")), "12.5");
  json::Value procedure = decide(false);
  EXPECT_EQ(text_at(procedure, "capability"), "kinetic_energy");
  EXPECT_EQ(text_at(procedure, "outcome"), "SOLVED");
}

}  // namespace
}  // namespace ov::ask
