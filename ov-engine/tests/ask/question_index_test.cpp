// Tests of the question index: what it holds for a model, its weights and signatures, the
// fingerprint, and the bounded cache of shared indexes.
#include "ov/ask/question_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>

#include "ask_fixture.h"

namespace ov::ask {
namespace {

TEST(SipHash, MatchesThePublishedVectorsOfSipHash24) {
  // The reference vectors use the key 00 01 .. 0f and the messages 00, 00 01, ...
  const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  // The empty message is checked first, and the loop below then grows the same string to the
  // fifteen bytes 00 through 0e for the second vector.
  std::string message;
  // The last two arguments are the round counts: 2 and 4 give the SipHash-2-4 variant these values
  // belong to. The fingerprint test below uses 1 and 3 with a zero key.
  EXPECT_EQ(siphash(message, k0, k1, 2, 4), 0x726fdb47dd0e0e31ULL);
  for (int i = 0; i < 15; ++i) message.push_back(static_cast<char>(i));
  EXPECT_EQ(siphash(message, k0, k1, 2, 4), 0xa129ca6149be45e5ULL);
}

// The positions 0, 2 and 3 assume the order in which build_question_index lays out the fixture's
// five capabilities, so reordering the fixture changes these assertions.
TEST(QuestionIndex, HoldsTheModelsCapabilitiesWordsAndForms) {
  auto index = build_question_index(testing::ask_pack());
  ASSERT_EQ(index->capabilities.size(), 5u);
  const IndexedCapability& bmi = index->capabilities[0];
  EXPECT_EQ(bmi.key, "bmed_bmi");
  EXPECT_EQ(bmi.kind, "procedure");
  EXPECT_EQ(bmi.topic, "biomechanics");
  EXPECT_EQ(index->capabilities[3].topic, "other");
  EXPECT_EQ(index->capabilities[2].topic, "diagnostic tests");
  // Every capability keeps seven word groups by position, even when a group is empty: group 2
  // stays empty for a capability without keywords, and group 0 carries weight 4.
  ASSERT_EQ(bmi.word_groups.size(), 7u);
  EXPECT_TRUE(bmi.word_groups[2].words.empty());  // no keywords
  EXPECT_EQ(bmi.word_groups[0].weight, 4.0f);
  EXPECT_TRUE(bmi.word_groups[1].words.contains("bmed"));
  EXPECT_TRUE(bmi.word_groups[4].words.contains("height"));
  EXPECT_EQ(bmi.sentences.size(), 8u);  // 2 templates, 5 questions, the method
  EXPECT_EQ(bmi.sentences.back(), "BMI = m/h^2");

  // Weights: ln(N / n + 1) in single precision.
  EXPECT_EQ(index->word_weights.at("bmed"), std::log(5.0f / 5.0f + 1.0f));
  // With N = 5, a word found in all five capabilities weighs ln 2 ≈ 0.693, one in two weighs ln
  // 3.5 ≈ 1.253, and one in a single capability weighs ln 6 ≈ 1.792. The comparison is exact, so
  // the index must compute in float with this same expression.
  EXPECT_EQ(index->word_weights.at("height"), std::log(5.0f / 2.0f + 1.0f));
  EXPECT_EQ(index->word_weights.at("trapezoid"), std::log(5.0f / 1.0f + 1.0f));
  // The vocabulary is sorted and has the same size as word_weights, so each weighted word appears
  // in it once.
  EXPECT_TRUE(std::is_sorted(index->vocabulary.begin(), index->vocabulary.end()));
  EXPECT_EQ(index->vocabulary.size(), index->word_weights.size());

  // The name "Body mass index" is held as its content words in byte order here, not in the name's
  // order. Its weight is the sum of their word weights.
  const NameWords& name = index->name_words[0];
  EXPECT_EQ(name.words, (std::vector<std::string>{"body", "index", "mass"}));
  EXPECT_EQ(name.weight,
            index->word_weights.at("body") + index->word_weights.at("index") + index->word_weights.at("mass"));

  // Two of the fixture's forms do not reach the index.
  EXPECT_EQ(index->forms.size(), testing::ask_pack().forms.size() - 2);
  // Input symbols are case-sensitive: "dose" is present while "Dose" is not.
  EXPECT_TRUE(index->input_symbols.contains("tp"));
  EXPECT_TRUE(index->input_symbols.contains("dose"));
  EXPECT_FALSE(index->input_symbols.contains("Dose"));
}

// Each procedure is filed under its required inputs and again under its full signature, which ends
// with the {"*", "all"} entry.
TEST(QuestionIndex, StoresEachProcedureUnderTwoSignatures) {
  auto index = build_question_index(testing::ask_pack());
  InputSignature bmi_required = {{"number", "length"}, {"number", "mass"}};
  InputSignature bmi_full = {{"number", "length"}, {"number", "mass"}, {"*", "all"}};
  EXPECT_EQ(index->input_signatures.at(bmi_required), (std::vector<std::string>{"bmed_bmi"}));
  EXPECT_EQ(index->input_signatures.at(bmi_full), (std::vector<std::string>{"bmed_bmi"}));
  InputSignature dose_required = {{"number", "mass"}, {"number", "time"}};
  EXPECT_EQ(index->input_signatures.at(dose_required), (std::vector<std::string>{"bmed_pk_dose"}));
  // The list sizes are summed rather than the map entries counted, because procedures with equal
  // inputs would share one entry.
  size_t stored = 0;
  for (const auto& [sig, keys] : index->input_signatures) stored += keys.size();
  EXPECT_EQ(stored, 2 * testing::ask_pack().procedures.size());
}

// The fingerprint's bytes are rebuilt by hand: strings are separated by a 0xFF byte, counts are
// written as 8-byte little-endian integers, and the result is hashed with SipHash-1-3 under a zero
// key.
TEST(ModelFingerprint, IsTheSipHashOfTheModelsKeysNamesAndCounts) {
  const engine::Pack& pack = testing::ask_pack();
  // Writes the low byte first, so 5 becomes 05 00 00 00 00 00 00 00.
  auto u64 = [](uint64_t x) {
    std::string b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
    return b;
  };
  // 0xFF never occurs in UTF-8 text, so the separator keeps model "ab" with distribution "c" apart
  // from "a" with "bc".
  std::string bytes = pack.model + "\xFF" + pack.distribution + "\xFF" + u64(pack.forms.size());
  for (const engine::Procedure& p : pack.procedures)
    bytes += p.key + "\xFF" + p.name + "\xFF" + u64(p.templates.size()) + u64(p.inputs.size());
  EXPECT_EQ(model_fingerprint(pack), siphash(bytes, 0, 0, 1, 3));
}

TEST(ModelFingerprint, ChangesWithKeysNamesAndCountsOnly) {
  const engine::Pack& base = testing::ask_pack();
  const uint64_t f = model_fingerprint(base);
  // Each edit works on a fresh copy parsed from the fixture text, so the shared fixture stays
  // unchanged between cases.
  auto changed = [&](auto edit) {
    engine::Pack copy = std::move(*engine::load_pack_text(testing::ASK_DEFINITION));
    edit(copy);
    return model_fingerprint(copy) != f;
  };
  EXPECT_TRUE(changed([](engine::Pack& p) { p.model = "other"; }));
  EXPECT_TRUE(changed([](engine::Pack& p) { p.distribution = "other"; }));
  EXPECT_TRUE(changed([](engine::Pack& p) { p.forms.pop_back(); }));
  EXPECT_TRUE(changed([](engine::Pack& p) { p.procedures[1].name += "s"; }));
  EXPECT_TRUE(changed([](engine::Pack& p) { p.procedures[1].key += "s"; }));
  EXPECT_TRUE(changed([](engine::Pack& p) { p.procedures[0].templates.pop_back(); }));
  EXPECT_TRUE(changed([](engine::Pack& p) { p.procedures[0].inputs.pop_back(); }));
  // Keywords, questions, topics and input meanings are outside the hashed bytes, so edits to them
  // leave the fingerprint as it was.
  EXPECT_FALSE(changed([](engine::Pack& p) { p.procedures[0].keywords.push_back("obesity"); }));
  EXPECT_FALSE(changed([](engine::Pack& p) { p.procedures[0].questions.pop_back(); }));
  EXPECT_FALSE(changed([](engine::Pack& p) { p.procedures[0].topic = "x"; }));
  EXPECT_FALSE(changed([](engine::Pack& p) { p.procedures[0].inputs[0].meaning = "weight"; }));
  // The empty edit shows that a freshly parsed copy hashes the same as the fixture.
  EXPECT_FALSE(changed([](engine::Pack&) {}));
}

TEST(QuestionIndexCache, SharesOneIndexAndEvictsTheOldestOfSixtyFive) {
  const engine::Pack& pack = testing::ask_pack();
  auto first = question_index(pack);
  auto again = question_index(pack);
  EXPECT_EQ(first.get(), again.get());
  // The holder count is read rather than assumed, because it includes every shared_ptr to the
  // index that exists outside this test. A third call must raise it by exactly one.
  const long holders = first.use_count();
  auto third = question_index(pack);
  EXPECT_EQ(first.use_count(), holders + 1);

  // 64 further models fill the cache past its capacity, so the fixture's entry is evicted; the
  // index stays alive for its holders, and the next call builds a new one.
  std::list<engine::Pack> others;
  for (size_t i = 0; i < INDEX_CACHE_CAPACITY; ++i) {
    // A std::list keeps each Pack at a fixed address while more packs are added. Each model is
    // asked for twice, so it is cached as soon as it is built.
    engine::Pack& p = others.emplace_back();
    p.model = "model " + std::to_string(i);
    auto built = question_index(p);
    EXPECT_EQ(built.get(), question_index(p).get());
  }
  auto rebuilt = question_index(pack);
  // The fixture's entry is gone from the cache. The old index still answers through first, while
  // later calls share the rebuilt one.
  EXPECT_NE(rebuilt.get(), first.get());
  EXPECT_EQ(first->capabilities.size(), 5u);
  EXPECT_EQ(rebuilt.get(), question_index(pack).get());
}

TEST(QuestionIndex, BuildsAnEmptyIndexForAModelWithoutCapabilities) {
  // A default Pack yields an index with no capabilities, words or signatures rather than failing.
  engine::Pack empty;
  auto index = build_question_index(empty);
  EXPECT_TRUE(index->capabilities.empty());
  EXPECT_TRUE(index->vocabulary.empty());
  EXPECT_TRUE(index->input_signatures.empty());
}

}  // namespace
}  // namespace ov::ask
