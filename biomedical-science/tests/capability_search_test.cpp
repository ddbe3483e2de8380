// Capability search over the built-in model: every capability is found first by its own name,
// and the question index is built from the loaded definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bms/lib/bundled_model.h"
#include "ov/ask/question_index.h"
#include "ov/ask/search.h"
#include "ov/ask/words.h"
#include "ov/json/json.h"

namespace bms {
namespace {

// Searches the bundled model with each procedure's name, parses the reply as JSON and expects that
// procedure's key in the first hit; an empty array fails the test for that name.
TEST(BuiltInSearch, FindsEveryCapabilityFirstByItsName) {
  const ov::engine::Pack& pack = bundled_model();
  for (const ov::engine::Procedure& p : pack.procedures) {
    auto hits = ov::json::read(ov::ask::search_capabilities(pack, p.name, 6));
    ASSERT_TRUE(hits.has_value());
    ASSERT_FALSE(hits->as_array().empty()) << p.name;
    EXPECT_EQ(hits->as_array()[0].find("key")->as_string(), p.key) << p.name;
  }
}

// One indexed capability per procedure, in the model's order and each with seven word groups; the
// form count must equal the model's.
TEST(BuiltInSearch, IndexesEveryProcedureInModelOrder) {
  const ov::engine::Pack& pack = bundled_model();
  auto index = ov::ask::question_index(pack);
  ASSERT_EQ(index->capabilities.size(), pack.procedures.size());
  for (size_t i = 0; i < pack.procedures.size(); ++i) {
    EXPECT_EQ(index->capabilities[i].key, pack.procedures[i].key);
    EXPECT_EQ(index->capabilities[i].word_groups.size(), 7u);
  }
  auto bmi = std::find_if(index->capabilities.begin(), index->capabilities.end(),
                          [](const ov::ask::IndexedCapability& c) { return c.key == "bmed_bmi"; });
  ASSERT_NE(bmi, index->capabilities.end());
  EXPECT_EQ(bmi->topic, "biomechanics");
  EXPECT_EQ(bmi->sentences.size(), 8u);  // 2 templates, 5 questions, the method
  EXPECT_EQ(bmi->sentences.back(), "BMI = m/h^2");
  // "bmed" is in every key: ln(N / N + 1) = ln(2) in single precision.
  EXPECT_EQ(index->word_weights.at("bmed"), std::log(2.0f));
  EXPECT_EQ(index->forms.size(), pack.forms.size());
}

// The expansion that also uses the index's character and by-length tables must give the same words
// with the same weights, in the same order, as the plain vocabulary scan, for misspelt, one-letter
// and other words and with open_end both off and on.
TEST(BuiltInSearch, ExpandsWordsTheSameThroughTheIndexAsOverThePlainVocabulary) {
  auto index = ov::ask::question_index(bundled_model());
  const char* words[] = {
      "conc", "concentration", "concentratoin", "dose", "doze",     "halflife", "clerance", "t", "ka", "auc", "ra",
      "mu",   "steady-state",  "hounsfeld",     "x",    "survival", "kaplan",   "zzzz"};
  for (const char* w : words)
    for (bool open_end : {false, true}) {
      auto plain = ov::ask::expand_word(index->vocabulary, w, open_end);
      auto fast =
          ov::ask::expand_word(index->vocabulary, index->vocabulary_chars, index->vocabulary_by_length, w, open_end);
      ASSERT_EQ(plain.size(), fast.size()) << w;
      for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].word, fast[i].word) << w;
        EXPECT_EQ(plain[i].weight, fast[i].weight) << w;
      }
    }
}

}  // namespace
}  // namespace bms
