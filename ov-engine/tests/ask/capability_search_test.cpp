// Tests of capability scoring and search: the scores and their bonuses, the order of ties, the
// query limits, and the hits' JSON with their snippets.
#include "ov/ask/search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ask_fixture.h"
#include "ov/ask/question_index.h"
#include "ov/ask/scoring.h"

namespace ov::ask {
namespace {

json::Value hits_of(std::string_view query, size_t limit = 60) {
  auto v = json::read(search_capabilities(testing::ask_pack(), query, limit));
  EXPECT_TRUE(v.has_value());
  return v ? *v : json::Value();
}

std::vector<std::string> keys_of(std::string_view query, size_t limit = 60) {
  std::vector<std::string> keys;
  const json::Value hits = hits_of(query, limit);
  for (const json::Value& hit : hits.as_array()) keys.push_back(hit.find("key")->as_string());
  return keys;
}

std::string first_key(std::string_view query) {
  std::vector<std::string> keys = keys_of(query);
  return keys.empty() ? std::string() : keys.front();
}

double score_of(std::string_view query, std::string_view key) {
  const json::Value hits = hits_of(query);
  for (const json::Value& hit : hits.as_array())
    if (hit.find("key")->as_string() == key) return *hit.find("score")->as_f64();
  return -1;
}

std::vector<std::vector<WordExpansion>> exact(std::vector<std::string> words) {
  std::vector<std::vector<WordExpansion>> q;
  for (std::string& w : words) q.push_back({{std::move(w), 1.0f}});
  return q;
}

TEST(ScoreCandidates, SumsTheBestProductPerWordAndAddsTheNameBonus) {
  auto index = build_question_index(testing::ask_pack());
  const float w_height = index->word_weights.at("height");
  const float w_bmed = index->word_weights.at("bmed");
  std::vector<CapabilityMatch> m = score_candidates(*index, exact({"height"}));
  ASSERT_EQ(m.size(), 2u);
  // Equal scores: by key, so bmed_bmi before bmed_bmr.
  EXPECT_EQ(index->capabilities[m[0].capability_index].key, "bmed_bmi");
  EXPECT_EQ(index->capabilities[m[1].capability_index].key, "bmed_bmr");
  EXPECT_EQ(m[0].score, (1.5f * 1.0f) * w_height);
  EXPECT_EQ(m[0].score, m[1].score);

  // A word in several groups counts through the heaviest; a repeated word counts twice.
  std::vector<CapabilityMatch> twice = score_candidates(*index, exact({"bmed", "bmed"}));
  EXPECT_EQ(twice.size(), 5u);
  EXPECT_EQ(twice[0].score, (3.5f * w_bmed) + (3.5f * w_bmed));

  // Two expansions of one word meeting one capability: only the larger product.
  std::vector<CapabilityMatch> two = score_candidates(*index, {{{"height", 0.65f}, {"body", 1.0f}}});
  const float name_norm = index->name_words[0].weight;
  const float w_body = index->word_weights.at("body");
  EXPECT_EQ(index->capabilities[two[0].capability_index].key, "bmed_bmi");
  EXPECT_EQ(two[0].score, (4.0f * 1.0f) * w_body + (w_body * 4.0f) / name_norm);

  // A near match of a name word earns no name bonus.
  std::vector<CapabilityMatch> near = score_candidates(*index, {{{"body", 0.65f}}});
  EXPECT_EQ(near[0].score, (4.0f * 0.65f) * w_body);

  EXPECT_TRUE(score_candidates(*index, {}).empty());
  EXPECT_TRUE(score_candidates(*index, exact({"zebra"})).empty());
  EXPECT_TRUE(score_candidates(*build_question_index(engine::Pack{}), exact({"height"})).empty());
}

TEST(SearchCapabilities, GivesNoHitsForEmptyQueriesAndZeroLimits) {
  const std::pair<std::string_view, size_t> cases[] = {{"", 60},     {"   ", 60},    {"\t\n", 5},   {"body mass", 0},
                                                       {"the ", 60}, {"12 + 4", 60}, {"zzzzzz", 60}};
  for (const auto& [query, limit] : cases)
    EXPECT_EQ(search_capabilities(testing::ask_pack(), query, limit), "[]") << query << " " << limit;
}

TEST(SearchCapabilities, AddsKeyAndNameBonuses) {
  // The key with blanks for its underscores, in any case, earns 10.
  EXPECT_EQ(first_key("BMED bmi"), "bmed_bmi");
  EXPECT_GT(score_of("bmed bmi", "bmed_bmi"), 10.0);
  // The query inside the lower-cased name earns 3, from three characters on.
  const double full = score_of("body mass index", "bmed_bmi");
  auto index = build_question_index(testing::ask_pack());
  std::vector<CapabilityMatch> base = score_candidates(*index, exact({"body", "mass", "index"}));
  const double expected = std::round(static_cast<double>(base[0].score + 3.0f + 3.0f) * 1000) / 1000;
  EXPECT_EQ(full, expected);
  EXPECT_EQ(first_key("body mass index"), "bmed_bmi");
}

TEST(SearchCapabilities, SearchesTheOpenLastWordAndHyphenPieces) {
  // "the" alone is searched as the open last word; it reaches the words it begins.
  EXPECT_FALSE(keys_of("the").empty());
  EXPECT_EQ(keys_of("the "), std::vector<std::string>{});
  // "steady-state" searches the whole word and its pieces.
  EXPECT_EQ(first_key("steady-state"), "bmed_pk_dose");
  EXPECT_EQ(first_key("state"), "bmed_pk_dose");
  // A one-byte piece is not searched: "x-ray" finds nothing here.
  EXPECT_EQ(keys_of("x-ray "), std::vector<std::string>{});
  // An open prefix reaches longer words, a closed one too at a lower weight.
  EXPECT_EQ(first_key("trapez"), "bmed_pk_auc");
  EXPECT_GT(score_of("trapez", "bmed_pk_auc"), score_of("trapez ", "bmed_pk_auc"));
}

TEST(SearchCapabilities, ReadsOnlyTwelveWordsOfTwoHundredCharacters) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "zzz ";
  EXPECT_EQ(keys_of(twelve + "trapezoid"), std::vector<std::string>{});
  EXPECT_EQ(keys_of(std::string(200, ' ') + "trapezoid"), std::vector<std::string>{});
  EXPECT_EQ(first_key(std::string(190, ' ') + "trapezoid"), "bmed_pk_auc");
}

TEST(SearchCapabilities, WritesCompactHitsWithSnippets) {
  std::string out = search_capabilities(testing::ask_pack(), "trapezoid", 1);
  EXPECT_TRUE(
      out.starts_with("[{\"key\":\"bmed_pk_auc\",\"name\":\"Area under the curve by trapezoids\","
                      "\"kind\":\"procedure\",\"topic\":\"other\",\"score\":"))
      << out;
  json::Value hit = hits_of("trapezoid", 1).as_array().at(0);
  EXPECT_EQ(hit.find("snippet")->as_string(), "AUC by the trapezoid rule: t = [0, 1, 2] h, C = [10, 6, 3] mg/L");
  const std::string score = hit.find("score")->number_text();
  EXPECT_LE(score.size() - score.find('.') - 1, 3u);

  // The first sentence sharing a word with the query; the method text when none does.
  EXPECT_EQ(hits_of("person", 1).as_array().at(0).find("snippet")->as_string(), "What is the BMI of a 70 kg person?");
  EXPECT_EQ(hits_of("height", 5).as_array().at(1).find("snippet")->as_string(), "BMR = 10 m + 6.25 h - 5 a + s");
  EXPECT_EQ(keys_of("height", 1), std::vector<std::string>{"bmed_bmi"});
}

TEST(SearchCapabilities, CutsLongSnippetsAtOneHundredSixtyCharacters) {
  engine::Pack pack;
  engine::Procedure p;
  p.key = "bmed_long";
  p.name = "Long";
  p.method = "x";
  p.templates = {"long " + std::string(195, 'q')};
  pack.procedures.push_back(std::move(p));
  auto v = json::read(search_capabilities(pack, "long", 5));
  ASSERT_TRUE(v.has_value());
  const std::string snippet = v->as_array().at(0).find("snippet")->as_string();
  EXPECT_EQ(snippet, "long " + std::string(155, 'q') + "\u2026");
}

TEST(SearchCapabilities, AnswersAnyText) {
  std::string control;
  for (int c = 0; c < 32; ++c) control.push_back(static_cast<char>(c));
  std::string repeated;
  for (int i = 0; i < 20000; ++i) repeated += "qwertyuiop ";
  const std::string texts[] = {control,
                               repeated,
                               std::string(100000, 'a'),
                               "\xF0\x9F\x98\x80 \xCC\x81\xE2\x80\xAE x",
                               "\xFF\xFE\xC0\x80",
                               std::string(5000, '['),
                               std::string(5000, '(') + "1,2)"};
  for (const std::string& t : texts) {
    auto v = json::read(search_capabilities(testing::ask_pack(), t, 60));
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->is_array());
  }
}

}  // namespace
}  // namespace ov::ask
