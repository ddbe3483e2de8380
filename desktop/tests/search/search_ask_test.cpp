// Capability search and ask over a stand-in engine: reading hits, their order and names, the
// one-entry cache, and the notice or answer a reader's reply becomes; then both over the
// built-in engine, whose own answers they must carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bms/lib/bundled_model.h"
#include "desktop/data/catalog_records.h"
#include "desktop/search/ask.h"
#include "ov/ask/read_question.h"
#include "ov/ask/search.h"

namespace desktop {
namespace {

using ov::json::Value;

// The stand-in engine answers with whatever the test set, and counts its calls.
struct FakeEngine {
  // The text fake_search returns, unparsed.
  std::string search_result = "[]";
  // Parsed on each fake_read. Text that does not parse gives an empty Value.
  std::string reader_answer = "{}";
  // Every search call as (query, limit), in call order.
  std::vector<std::pair<std::string, size_t>> searches;
  std::vector<std::string> questions;
};
// Shared by the free functions below. WithFakeEngine resets it before each test so the recorded
// calls start empty.
FakeEngine g_fake;

std::string fake_search(std::string_view query, size_t limit) {
  g_fake.searches.emplace_back(query, limit);
  return g_fake.search_result;
}
Value fake_read(std::string_view question) {
  g_fake.questions.emplace_back(question);
  return ov::json::read(g_fake.reader_answer).value_or(Value());
}
// Routes the code under test to the fake functions in place of the built-in engine.
const QuestionEngine FAKE{&fake_search, &fake_read};

class WithFakeEngine : public ::testing::Test {
 protected:
  void SetUp() override { g_fake = FakeEngine{}; }
};

std::vector<std::string> keys(const std::vector<SearchHit>& hits) {
  std::vector<std::string> out;
  for (const SearchHit& h : hits) out.push_back(h.key);
  return out;
}

// Dereferences the lookup's result, so `key` must be in the biomedical_science catalog.
const CatalogCap& catalog_cap(std::string_view key) { return *catalog_capability("biomedical_science", key)->cap; }

TEST_F(WithFakeEngine, HitsAreReadNamedFromTheCatalogOrderedAndCut) {
  // Entries without a string key ("no key", key 7) are dropped. A score that is null or not a
  // number reads as 0.
  std::vector<SearchHit> hits = read_search_hits(
      R"([{"key":"bmed_bmr","name":"x","kind":"procedure","topic":"t","score":2.5,"snippet":""},
          {"key":"bmed_bmi","score":2.5},
          {"name":"no key","score":9},
          {"key":7,"score":9},
          {"key":"bmed_unknown","name":"","topic":"Elsewhere","score":"high"},
          {"key":"bmed_named","name":"Named one","score":null},
          {"key":"bmed_best","score":3.0000001}])",
      60);
  // Sorted by descending score. The ties shown here (2.5 and 0) come out in key order.
  EXPECT_EQ(keys(hits), (std::vector<std::string>{"bmed_best", "bmed_bmi", "bmed_bmr", "bmed_named", "bmed_unknown"}));
  EXPECT_FLOAT_EQ(hits[0].score, 3.0000001f);
  // A catalog name wins over the engine's. Topic and model come from the catalog too.
  EXPECT_EQ(hits[1].name, catalog_cap("bmed_bmi").name);
  EXPECT_EQ(hits[1].topic, "Biomechanics");
  EXPECT_EQ(hits[1].model_display, "Biomedical Science");
  EXPECT_EQ(hits[1].model_id, "biomedical_science");
  EXPECT_EQ(hits[3].name, "Named one");
  EXPECT_EQ(hits[3].score, 0.0f);
  // A key missing from the catalog keeps the engine's topic and still shows Biomedical Science.
  EXPECT_EQ(hits[4].name, "bmed_unknown");  // no catalog name, no engine name: the key
  EXPECT_EQ(hits[4].topic, "Elsewhere");
  EXPECT_EQ(hits[4].model_display, "Biomedical Science");

  // The limit is applied after sorting, so limit 2 keeps the best two: c (3), then a (2).
  EXPECT_EQ(keys(read_search_hits(R"([{"key":"b","score":1},{"key":"a","score":2},{"key":"c","score":3}])", 2)),
            (std::vector<std::string>{"c", "a"}));
  // Anything that is not an array of objects yields no hits.
  for (std::string_view bad : {"", "not json", "{}", R"({"key":"bmed_bmi"})", "[1,2]"})
    EXPECT_TRUE(read_search_hits(bad, 60).empty()) << bad;
}

TEST_F(WithFakeEngine, SearchCacheAnswersRepeatsWithoutTheEngine) {
  g_fake.search_result = R"([{"key":"bmed_bmi","score":1}])";
  // Empty or blank queries, including a no-break space (U+00A0), return nothing without calling
  // the engine.
  EXPECT_TRUE(search_hits_with(FAKE, "", 60).empty());
  EXPECT_TRUE(search_hits_with(FAKE, " \t\u00a0", 60).empty());
  EXPECT_TRUE(g_fake.searches.empty());

  std::vector<SearchHit> first = search_hits_with(FAKE, "  cache probe", 60);
  EXPECT_EQ(keys(first), std::vector<std::string>{"bmed_bmi"});
  ASSERT_EQ(g_fake.searches.size(), 1u);
  EXPECT_EQ(g_fake.searches[0].first, "cache probe");  // leading white space removed

  // The same trimmed query with the same limit comes from the cache: still one engine call.
  EXPECT_EQ(search_hits_with(FAKE, "cache probe", 60), first);
  EXPECT_EQ(g_fake.searches.size(), 1u);
  search_hits_with(FAKE, "cache probe ", 60);  // trailing white space is another query
  search_hits_with(FAKE, "cache probe ", 6);   // and another limit another entry
  search_hits_with(FAKE, "cache probe ", 60);
  // Calls 2 and 3 are new entries. Call 4 repeats call 2, but the cache holds only the limit-6
  // entry by then, so the engine is asked again: four calls in all.
  EXPECT_EQ(g_fake.searches.size(), 4u);
}

TEST_F(WithFakeEngine, QuestionsWithoutAReadingGiveANotice) {
  // A blank question gets the hint notice and never reaches the reader.
  EXPECT_EQ(std::get<AskNotice>(ask_with(FAKE, " \t ")),
            (AskNotice{"Type a question, e.g. one of the worked examples.", {}}));
  EXPECT_TRUE(g_fake.questions.empty());

  // An out-of-scope reply's alternatives become the closest hits.
  g_fake.reader_answer = R"({"outcome":"OUT_OF_SCOPE","message":"m","alternatives":[
      {"capability":"bmed_bmi"},{"name":"no key"},{"capability":"bmed_bmr","name":"x"},{"capability":"bmed_bmi"},
      {"capability":"k3"},{"capability":"k4"},{"capability":"k5"},{"capability":"k6"},{"capability":"k7"}]})";
  AskNotice notice = std::get<AskNotice>(ask_with(FAKE, "  what is the speed of light  "));
  // The question is trimmed at both ends before the reader sees it.
  EXPECT_EQ(g_fake.questions, std::vector<std::string>{"what is the speed of light"});
  // The reader's own message "m" is replaced by the fixed advice.
  EXPECT_EQ(notice.message,
            "No model reads this question. Try other words, use a worked example's wording, or search on the left.");
  // Keyless alternatives are dropped, the repeated bmed_bmi is kept, and the list stops at six,
  // losing k6 and k7.
  EXPECT_EQ(keys(notice.closest), (std::vector<std::string>{"bmed_bmi", "bmed_bmr", "bmed_bmi", "k3", "k4", "k5"}));
  EXPECT_EQ(notice.closest[0].name, catalog_cap("bmed_bmi").name);
  EXPECT_EQ(notice.closest[0].score, 0.0f);

  // An ambiguous reply without alternatives keeps the reader's message. Its closest hits come from
  // a search of the question with limit 6, best score first.
  g_fake.reader_answer = R"({"outcome":"AMBIGUOUS","message":"Which one?"})";
  g_fake.search_result = R"([{"key":"a","score":1},{"key":"b","score":2}])";
  notice = std::get<AskNotice>(ask_with(FAKE, "ambiguous words"));
  EXPECT_EQ(notice.message, "Which one?");
  EXPECT_EQ(keys(notice.closest), (std::vector<std::string>{"b", "a"}));  // the search's best
  ASSERT_FALSE(g_fake.searches.empty());
  EXPECT_EQ(g_fake.searches.back(), (std::pair<std::string, size_t>{"ambiguous words", 6}));

  // A message that is not a string falls back to the fixed text. rfind(..., 0) == 0 tests that
  // prefix.
  g_fake.reader_answer = R"({"outcome":"AMBIGUOUS","message":5})";
  EXPECT_EQ(std::get<AskNotice>(ask_with(FAKE, "ambiguous words")).message.rfind("No model reads", 0), 0u);
}

TEST_F(WithFakeEngine, AReadingBecomesAnAnswerWithItsValuesAndOthers) {
  // The answer's hit takes its score from this search, asked with limit 20: 1.25 for bmed_bmi.
  g_fake.search_result = R"([{"key":"bmed_bmr","score":4},{"key":"bmed_bmi","score":1.25}])";
  // Values come from request.inputs, and the top-level "inputs" is ignored.
  g_fake.reader_answer = R"({"capability":"bmed_bmi","name":"engine name","outcome":"SOLVED","message":"ok",
      "request":{"inputs":{"m":" 70 kg ","h":1.75,"flag":true,"none":null,"v":[1,2,3],"mixed":["a",2.50,null],
                            "nested":[[1]],"obj":{"a":1}},"target":"BMI"},
      "inputs":{"ignored":"1"},
      "alternatives":[{"capability":"bmed_bmi"},{"capability":"bmed_bmr"},{"capability":"bmed_bmr"},{"x":1}],
      "needs":["a",3,"b"],"answer":{"outcome":"SOLVED"}})";
  AskAnswer a = std::get<AskAnswer>(ask_with(FAKE, "Body mass index: m = 70 kg, h = 1.75 m"));
  EXPECT_EQ(a.hit.key, "bmed_bmi");
  EXPECT_EQ(a.hit.name, catalog_cap("bmed_bmi").name);
  EXPECT_FLOAT_EQ(a.hit.score, 1.25f);
  EXPECT_EQ(g_fake.searches.back().second, 20u);
  // Values follow the request's order. A string is trimmed and split into number and unit, scalars
  // become text, and null becomes empty. Arrays of scalars are joined with ", ", a number keeps
  // its written form ("2.50") and null shows as "null". Nested arrays and objects are written as
  // JSON.
  EXPECT_EQ(a.values, (std::vector<AnswerValue>{{"m", "70", "kg"},
                                                {"h", "1.75", ""},
                                                {"flag", "true", ""},
                                                {"none", "", ""},
                                                {"v", "1, 2, 3", ""},
                                                {"mixed", "a, 2.50, null", ""},
                                                {"nested", "[[1]]", ""},
                                                {"obj", R"({"a":1})", ""}}));
  EXPECT_EQ(a.target, "BMI");
  // The answered capability, repeats and keyless entries leave the others.
  EXPECT_EQ(keys(a.others), std::vector<std::string>{"bmed_bmr"});
  EXPECT_EQ(a.outcome, "SOLVED");
  EXPECT_EQ(a.message, "ok");
  // Entries of needs that are not strings are dropped.
  EXPECT_EQ(a.needs, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(a.answered);

  struct Case {
    std::string_view reply;
    bool answered;
  };
  // Answered needs an "answer" that is present and not null, under an outcome other than
  // AMBIGUOUS. Even NEEDS_INPUT with {} counts.
  const Case cases[] = {
      {R"({"capability":"bmed_bmi","outcome":"AMBIGUOUS","answer":{"x":1}})", false},
      {R"({"capability":"bmed_bmi","outcome":"SOLVED","answer":null})", false},
      {R"({"capability":"bmed_bmi","outcome":"SOLVED"})", false},
      {R"({"capability":"bmed_bmi","outcome":"NEEDS_INPUT","answer":{}})", true},
  };
  g_fake.search_result = "[]";
  for (const Case& c : cases) {
    g_fake.reader_answer = std::string(c.reply);
    AskAnswer r = std::get<AskAnswer>(ask_with(FAKE, "q"));
    EXPECT_EQ(r.answered, c.answered) << c.reply;
    // The empty search gives the capability no hit, so its score stays 0.
    EXPECT_EQ(r.hit.score, 0.0f);  // not among the search's hits
  }

  // Without a request, the reader's own inputs are the values.
  g_fake.reader_answer = R"({"capability":"bmed_bmi","inputs":{"m":"-3.5e-2 mol/L"}})";
  AskAnswer bare = std::get<AskAnswer>(ask_with(FAKE, "q"));
  EXPECT_EQ(bare.values, (std::vector<AnswerValue>{{"m", "-3.5e-2", "mol/L"}}));
  EXPECT_FALSE(bare.target.has_value());
  // A reply without an outcome leaves it empty.
  EXPECT_EQ(bare.outcome, "");
}

TEST(AskValues, StatedTextsSplitIntoNumberAndUnit) {
  struct Case {
    std::string_view text, value, unit;
  };
  // A split needs a first word of an optional sign and digits and points with at least one digit,
  // plus any exponent with its digits, then white space (a no-break space counts). Otherwise the
  // whole text is the value. "1.2.3" still splits, and the unit keeps its inner spaces.
  const Case cases[] = {
      {"70 kg", "70", "kg"},
      {"-3.5e-2 mol/L", "-3.5e-2", "mol/L"},
      {"+5 mg", "+5", "mg"},
      {"1.75m", "1.75m", ""},
      {"1e s", "1e s", ""},
      {". kg", ". kg", ""},
      {"1.2.3 kg", "1.2.3", "kg"},
      {"12", "12", ""},
      {"", "", ""},
      {"5\u00a0kg", "5", "kg"},
      {"2e+ m", "2e+ m", ""},
      {"3E4   m / s", "3E4", "m / s"},
      {"male", "male", ""},
      {"- 5 kg", "- 5 kg", ""},
  };
  for (const Case& c : cases) {
    AnswerValue v = split_value_and_unit("x", c.text);
    EXPECT_EQ(v.value, c.value) << c.text;
    EXPECT_EQ(v.unit, c.unit) << c.text;
  }
}

TEST(AskBuiltIn, EmptyQuestionsNeverReachTheEngine) {
  EXPECT_TRUE(std::holds_alternative<AskNotice>(ask("   ")));
  EXPECT_TRUE(search_hits("  ", 60).empty());
}

TEST(AskBuiltIn, SearchHitsCarryTheEnginesHitsAndScores) {
  // Each query is checked at two limits against the built-in engine's own search.
  for (std::string_view query : {"body mass index", "sir epidemic", "oral dose concentration", "kaplan"}) {
    for (size_t limit : {size_t{60}, size_t{3}}) {
      auto engine = ov::json::read(ov::ask::search_capabilities(bms::bundled_model(), query, limit));
      ASSERT_TRUE(engine && engine->is_array()) << query;
      const std::vector<SearchHit> hits = search_hits(query, limit);
      ASSERT_EQ(hits.size(), engine->as_array().size()) << query;
      ASSERT_FALSE(hits.empty()) << query;
      for (const Value& e : engine->as_array()) {
        const std::string key = e.find("key")->as_string();
        auto hit = std::find_if(hits.begin(), hits.end(), [&](const SearchHit& h) { return h.key == key; });
        ASSERT_NE(hit, hits.end()) << query << ": " << key;
        // Scores are the engine's, narrowed to float.
        EXPECT_EQ(hit->score, static_cast<float>(*e.find("score")->as_f64())) << key;
        EXPECT_EQ(hit->name, catalog_cap(key).name) << key;
      }
      // hit_before never ranks a later hit above an earlier one, so the list is in its sort order.
      for (size_t i = 1; i < hits.size(); ++i) EXPECT_FALSE(hit_before(hits[i], hits[i - 1])) << query;
    }
  }
  EXPECT_EQ(search_hits("body mass index", 60).at(0).key, "bmed_bmi");
}

// Each kind of reader answer through the bridge: its capability, values, outcome and message
// are the engine's.
TEST(AskBuiltIn, AskCarriesTheReadersAnswer) {
  // One question for each kind of reply; the comments name the case each stands for.
  const std::string_view questions[] = {
      "Body mass index: m = 70 kg, h = 1.75 m",          // documented form, solved
      "Body mass index: m = 70 kg, h = 5 m",             // documented form, refused by the procedure
      "What is the body mass index of a 70 kg person?",  // free reader, a value missing
      "Body mass index: h = 1.75 m",                     // documented question without an answer
      "zebra crossing",                                  // no capability matches
  };
  for (std::string_view q : questions) {
    const Value r = ov::ask::read_question(bms::bundled_model(), q);
    const Value* capability = r.find("capability");
    const std::string outcome = r.find("outcome")->as_string();
    const AskResult result = ask(q);
    // A reply without a string capability becomes a notice: the reader's message when AMBIGUOUS,
    // otherwise the fixed "No model reads" text.
    if (!capability || !capability->is_string()) {
      const AskNotice* notice = std::get_if<AskNotice>(&result);
      ASSERT_NE(notice, nullptr) << q;
      if (outcome == "AMBIGUOUS") {
        EXPECT_EQ(notice->message, r.find("message")->as_string()) << q;
      } else {
        EXPECT_EQ(notice->message.rfind("No model reads this question.", 0), 0u) << q;
      }
      continue;
    }
    const AskAnswer* answer = std::get_if<AskAnswer>(&result);
    ASSERT_NE(answer, nullptr) << q;
    EXPECT_EQ(answer->hit.key, capability->as_string()) << q;
    EXPECT_EQ(answer->outcome, outcome) << q;
    EXPECT_EQ(answer->message, r.find("message")->as_string()) << q;
    const Value* answer_value = r.find("answer");
    EXPECT_EQ(answer->answered, outcome != "AMBIGUOUS" && answer_value && !answer_value->is_null()) << q;
    std::vector<std::string> symbols;
    for (const AnswerValue& v : answer->values) symbols.push_back(v.symbol);
    std::vector<std::string> read;
    // The answer's symbols match request.inputs member for member, in the same order.
    for (const auto& member : r.find("request")->find("inputs")->as_object()) read.push_back(member.first);
    EXPECT_EQ(symbols, read) << q;
  }

  // The documented question solved, its values split for the form's fields.
  const AskAnswer bmi = std::get<AskAnswer>(ask("Body mass index: m = 70 kg, h = 1.75 m"));
  EXPECT_EQ(bmi.outcome, "SOLVED");
  EXPECT_TRUE(bmi.answered);
  EXPECT_GT(bmi.hit.score, 0.0f);
  // Returns an empty AnswerValue for a missing symbol, so the comparison fails instead of
  // dereferencing end().
  auto value_of = [&](std::string_view symbol) {
    auto v =
        std::find_if(bmi.values.begin(), bmi.values.end(), [&](const AnswerValue& a) { return a.symbol == symbol; });
    return v == bmi.values.end() ? AnswerValue{} : *v;
  };
  EXPECT_EQ(value_of("m"), (AnswerValue{"m", "70", "kg"}));
  EXPECT_EQ(value_of("h"), (AnswerValue{"h", "1.75", "m"}));
}

}  // namespace
}  // namespace desktop
