// Tests of the question reader: its limits, the documented-form path with its agreement rule,
// the ask answer's keys and messages, the asked output, and the decision between readings.
#include "ov/ask/read_question.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ask_fixture.h"
#include "ov/ask/ask_answer.h"
#include "ov/ask/reader_words.h"

namespace ov::ask {
namespace {

// The fixture with a dispatcher that computes the body mass index and refuses heights over 2.8 m
// (any other key computes nothing and answers 1.0).
const engine::Pack& reader_pack() {
  // The pack is built once, on the first call, and shared by every test in this file.
  static const engine::Pack pack = [] {
    engine::Pack p = std::move(*engine::load_pack_text(testing::ASK_DEFINITION));
    p.dispatcher = [](std::string_view key, const engine::ArgMap& args) {
      // Every other key returns X = 1.0, so readings of other capabilities can still solve.
      if (key != "bmed_bmi") return engine::ProcedureOutcome::done({{"X", json::Value::from_f64(1.0)}}, 0.0);
      // std::get throws std::bad_variant_access if m or h arrives as anything other than a Number.
      double m = std::get<engine::InputArg::Number>(args.at("m").value).value;
      double h = std::get<engine::InputArg::Number>(args.at("h").value).value;
      // A height of exactly 2.8 passes. The h = 5 m question below takes this branch.
      if (h > 2.8) return engine::ProcedureOutcome::refused("the height h must be at most 2.8 m");
      // For m = 80 and h = 2 this gives 80 / 4 = 20, the answer value checked below.
      return engine::ProcedureOutcome::done({{"BMI", json::Value::from_f64(m / (h * h))}}, 0.0);
    };
    return p;
  }();
  return pack;
}

std::vector<std::string> keys_of(const json::Value& v) {
  std::vector<std::string> keys;
  // Member order is kept, so the tests can check the order in which answers write their keys.
  for (const auto& member : v.as_object()) keys.push_back(member.first);
  return keys;
}

std::string text_at(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  // Three cases become one string: the text itself, "null" for a JSON null, and "(absent)" for a
  // missing key.
  return m && m->is_string() ? m->as_string() : (m && m->is_null() ? "null" : "(absent)");
}

// Every question in these tests goes through the fixture pack and its dispatcher.
json::Value ask(std::string_view question) { return read_question(reader_pack(), question); }

TEST(ReadQuestion, RefusesTextsPastItsLimitsAndTextsWithoutWords) {
  struct Case {
    std::string question;
    std::string_view outcome;
    std::string_view message;
  };
  // These 400 tokens take only 800 characters, so this case gets a different refusal from the
  // character limit.
  std::string tokens_400;
  for (int i = 0; i < 400; ++i) tokens_400 += "a ";
  // "Body mass index " is 16 characters, and 16 + 1990 = 2006, so trailing spaces count toward the
  // limit. An empty text and a blank text share one message. "What is the value?" and "zebra
  // crossing 12" contain words but match no capability.
  const Case cases[] = {
      {std::string(2001, 'x'), "INVALID_INPUT", "The question is longer than 2000 characters."},
      {"Body mass index " + std::string(1990, ' '), "INVALID_INPUT", "The question is longer than 2000 characters."},
      {tokens_400, "INVALID_INPUT", "The question is too long to read."},
      {"", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
      {" \t\n ", "UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples."},
      {"What is the value?", "UNRECOGNIZED_FORMAT",
       "No capability of this model matches these words. Search the capabilities or use one of the documented "
       "examples."},
      {"zebra crossing 12", "UNRECOGNIZED_FORMAT",
       "No capability of this model matches these words. Search the capabilities or use one of the documented "
       "examples."},
  };
  for (const Case& c : cases) {
    json::Value r = ask(c.question);
    EXPECT_EQ(text_at(r, "outcome"), c.outcome) << c.question.substr(0, 40);
    EXPECT_EQ(text_at(r, "message"), c.message) << c.question.substr(0, 40);
    // Every refusal carries exactly these five keys in this order, whatever its cause.
    EXPECT_EQ(keys_of(r), (std::vector<std::string>{"outcome", "capability", "inputs", "target", "message"}));
  }
  // Exactly 2000 characters are read.
  json::Value at_limit = ask("body mass index" + std::string(1985, ' '));
  EXPECT_NE(text_at(at_limit, "outcome"), "INVALID_INPUT");
}

TEST(ReadQuestion, AnswersDocumentedQuestionsByTheirForms) {
  // This matches a documented form, so the reading is "form" and the dispatcher's 80 / 2² = 20 is
  // the answer value.
  json::Value solved = ask("Please calculate the body mass index: m = 80 kg, h = 2 m?");
  EXPECT_EQ(keys_of(solved), (std::vector<std::string>{"capability", "name", "kind", "inputs", "target", "request",
                                                       "reading", "outcome", "message", "answer"}));
  EXPECT_EQ(text_at(solved, "reading"), "form");
  EXPECT_EQ(text_at(solved, "capability"), "bmed_bmi");
  EXPECT_EQ(text_at(solved, "outcome"), "SOLVED");
  EXPECT_EQ(text_at(solved, "message"), "Body mass index.");
  // On this path the inputs come out with their keys sorted (h before m). The free-question path
  // below keeps the question's order instead.
  EXPECT_EQ(json::write(*solved.find("inputs")), R"({"h":"2 m","m":"80 kg"})");
  EXPECT_EQ(json::write(*solved.find("request")),
            R"({"key":"bmed_bmi","inputs":{"h":"2 m","m":"80 kg"},"target":null})");
  EXPECT_EQ(text_at(*solved.find("answer"), "outcome"), "SOLVED");
  EXPECT_EQ(*solved.find("answer")->find("value")->as_f64(), 20.0);

  // A documented question without an answer keeps its documented outcome.
  json::Value needs = ask("Body mass index: h = 1.75 m");
  EXPECT_EQ(text_at(needs, "outcome"), "NEEDS_INPUT");
  EXPECT_EQ(text_at(needs, "capability"), "null");
  EXPECT_EQ(text_at(needs, "message"),
            "This documented question is not answered by the package: see the capability's guide for what it "
            "computes.");
  EXPECT_EQ(keys_of(needs),
            (std::vector<std::string>{"outcome", "capability", "inputs", "target", "message", "reading"}));
  EXPECT_EQ(text_at(needs, "reading"), "form");
}

TEST(ReadQuestion, LetsTheKeyedFormAnswerWhereAKeylessOneMatchesToo) {
  // Both the SOLVED form of bmed_bmi and the keyless INVALID_INPUT form read this question; the
  // keyed reading is solved and the procedure's refusal is the answer.
  json::Value r = ask("Body mass index: m = 70 kg, h = 5 m");
  EXPECT_EQ(text_at(r, "reading"), "form");
  EXPECT_EQ(text_at(r, "capability"), "bmed_bmi");
  EXPECT_EQ(text_at(r, "outcome"), "INVALID_INPUT");
  // The dispatcher's refusal is prefixed with the capability's name and closed with a period.
  EXPECT_EQ(text_at(r, "message"), "Body mass index: the height h must be at most 2.8 m.");
  EXPECT_EQ(text_at(*r.find("answer"), "outcome"), "INVALID_INPUT");
}

TEST(ReadQuestion, CallsFormsOfDifferentCapabilitiesAmbiguous) {
  // Forms of bmed_bmi and bmed_bmr both read this question, so no capability is picked. Each
  // alternative carries its key and name.
  json::Value r = ask("Mass and height: m = 70 kg, h = 1.75 m");
  EXPECT_EQ(text_at(r, "outcome"), "AMBIGUOUS");
  EXPECT_EQ(text_at(r, "message"),
            "This question matches documented questions of different capabilities, or reads its values "
            "differently: choose one.");
  EXPECT_EQ(
      json::write(*r.find("alternatives")),
      R"([{"capability":"bmed_bmi","name":"Body mass index"},{"capability":"bmed_bmr","name":"Basal metabolic rate"}])");
  EXPECT_EQ(keys_of(r), (std::vector<std::string>{"outcome", "capability", "inputs", "target", "message",
                                                  "alternatives", "reading"}));
}

TEST(ReadQuestion, BindsTheStatedValuesOfAFreeQuestion) {
  // No documented form matches, so the reader binds m and h from the question itself. The values
  // keep their units as typed and their order in the question.
  json::Value r = ask("What is the body mass index with m = 70 kg and h = 1.75 m?");
  EXPECT_EQ(text_at(r, "reading"), "reader");
  EXPECT_EQ(text_at(r, "capability"), "bmed_bmi");
  EXPECT_EQ(text_at(r, "outcome"), "SOLVED") << json::write(r);
  EXPECT_EQ(json::write(*r.find("inputs")), R"({"m":"70 kg","h":"1.75 m"})");
  EXPECT_EQ(text_at(r, "target"), "BMI");

  // The basal metabolic rate shares the words but needs its age and sex.
  json::Value needs = ask("basal metabolic rate with m = 70 kg and h = 175 cm");
  EXPECT_EQ(text_at(needs, "capability"), "bmed_bmr");
  EXPECT_EQ(text_at(needs, "outcome"), "NEEDS_INPUT");
  // Only the inputs still missing are listed; the bound m and h are left out.
  EXPECT_EQ(json::write(*needs.find("needs")), R"(["age","sex"])");
}

TEST(QueryWords, KeepsDistinctNormalisedContentWordsInOrder) {
  // "dose", "doses" and "Dose" collapse to one entry at their first position. The stop words and
  // the number drop out, leaving dose and mg, and the first alternative of each entry is the word
  // itself at weight 1.0.
  auto q = query_words(tokenize_question("What is the dose of doses, given 5 mg? Dose!"));
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0][0].word, "dose");
  EXPECT_EQ(q[1][0].word, "mg");
  EXPECT_EQ(q[0][0].weight, 1.0f);
  std::string many;
  for (int i = 0; i < 80; ++i) many += "word" + std::to_string(i) + " ";
  // Eighty distinct words are cut to MAX_QUERY_WORDS.
  EXPECT_EQ(query_words(tokenize_question(many)).size(), MAX_QUERY_WORDS);
}

// Only bmed_bmi gets bound values, and an incomplete reading always lacks h.
CandidateReading reading(std::string key, float score, bool complete, std::optional<std::string> target = {}) {
  CandidateReading r;
  r.key = std::move(key);
  r.score = score;
  r.target = std::move(target);
  if (r.key == "bmed_bmi")
    r.values = {{"m", engine::InputValue::str("70 kg")}, {"h", engine::InputValue::str("1.75 m")}};
  if (!complete) r.needs = {"h"};
  return r;
}

// The readings are given by hand, but the matches come from the real index for the question, so
// the readings' scores, completeness and targets decide the outcome.
json::Value decide(std::vector<CandidateReading> readings, std::string_view question = "body mass index") {
  auto index = question_index(reader_pack());
  auto matches = score_candidates(*index, query_words(tokenize_question(question)));
  return decide_readings(reader_pack(), *index, tokenize_question(question), matches, std::move(readings));
}

TEST(DecideReadings, CallsCloseCompleteReadingsAmbiguous) {
  // 8.4 × 1.2 = 10.08, which reaches 10, and neither reading names a target, so the two are
  // rivals.
  json::Value close = decide({reading("bmed_bmi", 10.0f, true), reading("bmed_bmr", 8.4f, true)});
  EXPECT_EQ(text_at(close, "outcome"), "AMBIGUOUS");
  EXPECT_EQ(text_at(close, "message"),
            "This question can be read by several capabilities (bmed_bmi, bmed_bmr): choose one.");
  // While the outcome is ambiguous nothing is computed, and message is the last key.
  EXPECT_EQ(close.find("answer"), nullptr);
  EXPECT_EQ(keys_of(close).back(), "message");

  // 8.2 x 1.2 < 10: a rival only when both ask for the same quantity.
  json::Value apart = decide({reading("bmed_bmi", 10.0f, true, "BMI"), reading("bmed_bmr", 8.2f, true, "BMR")});
  EXPECT_EQ(text_at(apart, "outcome"), "SOLVED");
  EXPECT_EQ(text_at(apart, "capability"), "bmed_bmi");
  json::Value same = decide({reading("bmed_bmi", 10.0f, true, "Q"), reading("bmed_bmr", 8.2f, true, "Q")});
  EXPECT_EQ(text_at(same, "outcome"), "AMBIGUOUS");
  // With the same target, 8.2 is a rival but 4.9 is not, so a shared target widens the margin only
  // so far.
  json::Value far = decide({reading("bmed_bmi", 10.0f, true, "Q"), reading("bmed_bmr", 4.9f, true, "Q")});
  EXPECT_EQ(text_at(far, "outcome"), "SOLVED");

  // Equal scores go by key.
  json::Value tie = decide({reading("bmed_bmr", 5.0f, false), reading("bmed_bmi", 5.0f, false)});
  EXPECT_EQ(text_at(tie, "capability"), "bmed_bmi");
}

TEST(DecideReadings, WeighsALeadingIncompleteReadingAgainstTheBestComplete) {
  // An incomplete reading at 15 leads the complete one at 10. The answer keeps the incomplete
  // reading's capability and needs, and offers the complete one as the alternative.
  json::Value lead = decide({reading("bmed_bmr", 15.0f, false), reading("bmed_bmi", 10.0f, true)});
  EXPECT_EQ(text_at(lead, "outcome"), "AMBIGUOUS");
  EXPECT_EQ(text_at(lead, "message"), "This could be Basal metabolic rate or Body mass index: choose one.");
  EXPECT_EQ(text_at(lead, "capability"), "bmed_bmr");
  EXPECT_EQ(json::write(*lead.find("alternatives")), R"([{"capability":"bmed_bmi","name":"Body mass index"}])");
  EXPECT_EQ(json::write(*lead.find("needs")), R"(["h"])");

  // 14.9 against 10 does not lead, so the boundary lies between these two scores and the complete
  // reading is solved.
  json::Value behind = decide({reading("bmed_bmr", 14.9f, false), reading("bmed_bmi", 10.0f, true)});
  EXPECT_EQ(text_at(behind, "outcome"), "SOLVED");
  EXPECT_EQ(text_at(behind, "capability"), "bmed_bmi");
}

TEST(DecideReadings, AnswersIncompleteReadingsWithWhatTheyNeed) {
  CandidateReading r = reading("bmed_bmi", 3.0f, false);
  // unread counts stated values that found no input. It shows up in the message as "2 stated
  // value(s)".
  r.unread = 2;
  json::Value needs = decide({r, reading("bmed_bmr", 2.0f, false), reading("bmed_pk_dose", 1.0f, false)});
  EXPECT_EQ(text_at(needs, "outcome"), "NEEDS_INPUT");
  EXPECT_EQ(text_at(needs, "reading"), "reader");
  EXPECT_EQ(text_at(needs, "message"),
            "This looks like Body mass index, but the question could not be read completely (it needs: h; 2 stated "
            "value(s) could not be placed). Check the inputs and solve it from the form.");
  EXPECT_EQ(keys_of(needs), (std::vector<std::string>{"capability", "name", "kind", "inputs", "target", "request",
                                                      "reading", "alternatives", "outcome", "needs", "message"}));
  // The two lower readings become the alternatives.
  EXPECT_EQ(needs.find("alternatives")->as_array().size(), 2u);

  // A doubt alone keeps a reading from being solved; negation words add one to every reading.
  const std::pair<std::string_view, std::string_view> negations[] = {{"body mass index, not height", "not"},
                                                                     {"don't use the body mass index", "dont"},
                                                                     {"turn it anti-clockwise", "clockwise"}};
  for (const auto& [question, word] : negations) {
    json::Value doubt = decide({reading("bmed_bmi", 3.0f, true)}, question);
    EXPECT_EQ(text_at(doubt, "outcome"), "NEEDS_INPUT") << question;
    EXPECT_EQ(text_at(doubt, "message"),
              "This looks like Body mass index, but the question could not be read completely (the word '" +
                  std::string(word) +
                  "' changes the meaning in a way this reader does not read). Check the inputs and solve it from the "
                  "form.")
        << question;
    EXPECT_EQ(json::write(*doubt.find("needs")), "[]");
  }

  // With no readings at all, the answer is OUT_OF_SCOPE but still offers the index's best matches,
  // with bmed_bmi first for "body mass index".
  json::Value none = decide({});
  EXPECT_EQ(text_at(none, "outcome"), "OUT_OF_SCOPE");
  EXPECT_EQ(text_at(none.find("alternatives")->as_array().at(0), "capability"), "bmed_bmi");
}

TEST(DecideReadings, TracesTheFirstEightReadingsOnlyWhenAsked) {
  std::vector<CandidateReading> ten;
  // The scores run from 1.0 to 10.0, and the target holds a quote so the trace must escape it.
  for (int i = 0; i < 10; ++i) ten.push_back(reading("bmed_k" + std::to_string(i), 1.0f + i, false, "T\"x"));
  for (const char* value : {"1", "true", "1 "}) {
    // Only the exact value "1" turns tracing on: "true" and "1 " print nothing.
    setenv("OV_ASK_DEBUG", value, 1);
    ::testing::internal::CaptureStderr();
    decide(ten);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (std::string_view(value) == "1") {
      // The trace is ordered by score, so bmed_k9 at 10.0 comes first, and it stops after eight of
      // the ten readings. Each key is padded to a fixed width.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 8);
      EXPECT_TRUE(
          err.starts_with("bmed_k9                                  score  10.000 complete false needs "
                          "[\"h\"] unread 0 doubt [] target Some(\"T\\\"x\")\n"))
          << err;
    } else {
      EXPECT_EQ(err, "") << value;
    }
  }
  // The variable is cleared so that later tests do not trace.
  unsetenv("OV_ASK_DEBUG");
}

TEST(BuildAnswer, WritesNonFiniteInputsAsNullAndKeepsTheRequestTargetOfProceduresNull) {
  CandidateReading r;
  r.key = "bmed_dx_wilson";
  // Of the two values given for level, only the finite 0.9 is written.
  r.values = {{"level", engine::InputValue::real(std::nan(""))}, {"level", engine::InputValue::real(0.9)}};
  r.target = "Se";
  r.doubts = {"some doubt"};
  json::Value v = build_answer(reader_pack(), r, "reader", json::Value::from_array({}));
  EXPECT_EQ(json::write(*v.find("inputs")), R"({"level":0.9})");
  EXPECT_EQ(text_at(v, "target"), "Se");
  // The reading's target "Se" is reported, but the request's target stays null for a procedure.
  EXPECT_EQ(json::write(*v.find("request")->find("target")), "null");
  r.values = {{"level", engine::InputValue::real(std::nan(""))}};
  // A lone NaN value is written as JSON null.
  EXPECT_EQ(json::write(*build_answer(reader_pack(), r, "reader", json::Value::from_array({})).find("inputs")),
            R"({"level":null})");
  // An unknown key yields an empty key and an empty name.
  EXPECT_EQ(find_capability(reader_pack(), "bmed_nothing"), (std::pair<std::string, std::string>{}));
}

}  // namespace
}  // namespace ov::ask
