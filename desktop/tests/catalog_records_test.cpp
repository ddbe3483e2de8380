// The catalog reader: which entries it keeps, the failures that stop the program with the
// reader's description, the lookups, and the built-in catalog behind the window title.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "desktop/data/app_identity.h"
#include "desktop/data/catalog_records.h"
#include "model_figures.h"
#include "ov/py/error.h"

namespace desktop {
namespace {

// Two models of the family; the reader keeps only the application's own. Keys come in any
// order, undeclared keys are read past, and records may be arrays of their fields.
constexpr std::string_view FAMILY = R"(
  [{"id": "astro_physics", "display": "Astrophysics", "field": "Physics", "summary": "s",
    "version": "2.0", "topics": [{"name": "Stars", "caps": [["astro_lum", "Luminosity", "formula"]]}]},
   {"topics": [{"caps": [["bmed_bmr", "Basal metabolic rate", "procedure"],
                         ["bmed_bmi", "Body mass index", "procedure"]],
                "name": "Biomechanics", "colour": [1, {"x": null}]},
               ["Pharmacokinetic models", [["bmed_pk_oral_peak", "Oral peak", "procedure"],
                                           ["bmed_bmi", "listed again", "procedure"]]]],
    "summary": "models", "version": "1.0.3", "field": "Life Sciences", "id": "biomedical_science",
    "display": "Biomedical Science", "extra": "ignored"},
   ["zoology", "Zoology", "Life Sciences", "z", "0.1", []]]
)";

// All three FAMILY entries parse, but only biomedical_science is kept, and the astro_physics and
// zoology entries are dropped. Extra keys such as "extra" and "colour", even with nested values,
// do not stop the read.
TEST(CatalogReading, KeepsOnlyTheApplicationsModel) {
  const Catalog entries = load_catalog(FAMILY);
  ASSERT_EQ(entries.size(), 1u);
  const IndexModel& m = entries[0];
  EXPECT_EQ(m.id, "biomedical_science");
  EXPECT_EQ(m.display, "Biomedical Science");
  EXPECT_EQ(m.field, "Life Sciences");
  EXPECT_EQ(m.summary, "models");
  EXPECT_EQ(m.version, "1.0.3");
  // The second topic is written as a two-element array [name, caps] and reads the same as the
  // object form.
  ASSERT_EQ(m.topics.size(), 2u);
  EXPECT_EQ(
      m.topics[0],
      (IndexTopic{"Biomechanics",
                  {{"bmed_bmr", "Basal metabolic rate", "procedure"}, {"bmed_bmi", "Body mass index", "procedure"}}}));
  EXPECT_EQ(m.topics[1].name, "Pharmacokinetic models");
  // The second listing of bmed_bmi is kept, so this topic still has two capabilities.
  EXPECT_EQ(m.topics[1].caps.size(), 2u);

  EXPECT_EQ(catalog_model(entries, "astro_physics"), nullptr);  // listed, but dropped
  EXPECT_EQ(catalog_model(entries, "zoology"), nullptr);
  // catalog_model returns a pointer into the vector itself and compares ids exactly, case
  // included.
  EXPECT_EQ(catalog_model(entries, "biomedical_science"), &entries[0]);
  EXPECT_EQ(catalog_model(entries, "Biomedical_Science"), nullptr);
}

// bmed_bmi is listed in both topics, and the lookup answers with the first match in topic order,
// so the name is "Body mass index" and not "listed again". The result points at the capability and
// at its topic's name.
TEST(CatalogReading, CapabilityLookupTakesTheFirstListing) {
  const Catalog entries = load_catalog(FAMILY);
  auto bmi = catalog_capability(entries, "biomedical_science", "bmed_bmi");
  ASSERT_TRUE(bmi.has_value());
  EXPECT_EQ(bmi->cap->name, "Body mass index");
  EXPECT_EQ(*bmi->topic, "Biomechanics");
  auto peak = catalog_capability(entries, "biomedical_science", "bmed_pk_oral_peak");
  ASSERT_TRUE(peak.has_value());
  EXPECT_EQ(*peak->topic, "Pharmacokinetic models");

  // astro_lum exists only in the dropped model, so asking for it under biomedical_science finds
  // nothing.
  for (std::string_view key : {"BMED_BMI", "", "bmed_unknown", "astro_lum"}) {
    EXPECT_FALSE(catalog_capability(entries, "biomedical_science", key).has_value()) << key;
  }
  EXPECT_FALSE(catalog_capability(entries, "astro_physics", "astro_lum").has_value());
}

// Two entries with the same id are neither merged nor rejected.
TEST(CatalogReading, TwoEntriesOfTheModelAreKeptAndTheFirstAnswers) {
  const Catalog entries = load_catalog(R"([
    {"id": "biomedical_science", "display": "First", "field": "", "summary": "", "version": "",
     "topics": [{"name": "A", "caps": [["k", "from first", "procedure"]]}]},
    {"id": "biomedical_science", "display": "Second", "field": "", "summary": "", "version": "",
     "topics": [{"name": "B", "caps": [["k", "from second", "procedure"], ["only2", "x", "formula"]]}]}])");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(catalog_model(entries, "biomedical_science")->display, "First");
  EXPECT_EQ(catalog_capability(entries, "biomedical_science", "k")->cap->name, "from first");
  // Only the first entry is searched.
  EXPECT_FALSE(catalog_capability(entries, "biomedical_science", "only2").has_value());
}

TEST(CatalogReading, ADocumentWithoutTheModelGivesAnEmptyCatalog) {
  // Whitespace around the array is accepted. An array holding only another model's entry is valid
  // but yields an empty catalog.
  for (std::string_view doc : {std::string_view("[]"), std::string_view(" \n[] \t"),
                               std::string_view(R"([["other", "O", "", "", "", []]])")}) {
    const Catalog entries = load_catalog(doc);
    EXPECT_TRUE(entries.empty()) << doc;
    EXPECT_EQ(catalog_model(entries, "biomedical_science"), nullptr);
    EXPECT_FALSE(catalog_capability(entries, "biomedical_science", "bmed_bmi").has_value());
  }
}

// One malformed document and the message the reader is expected to give for it.
struct FailureCase {
  std::string text;
  std::string message;  // after "the bundled index is valid: "
};

// A one-entry document, well-formed apart from what `topics` holds.
std::string with_topics(std::string_view topics) {
  // Builds a complete single-model object around the given topics text, so each case below varies
  // one part only.
  return R"([{"id": "x", "display": "X", "field": "f", "summary": "s", "version": "1", "topics": )" +
         std::string(topics) + "}]";
}

// The same with one topic whose `caps` is given.
std::string with_caps(std::string_view caps) {
  return with_topics(R"([{"name": "T", "caps": )" + std::string(caps) + "}]");
}

// Each case must make load_catalog throw ov::py::InternalFailure whose text is the fixed prefix
// plus the reader's message. The read_catalog call first confirms that the unaltered document
// parses.
TEST(CatalogReading, ARejectedDocumentStopsWithTheReadersDescription) {
  const std::string ok = with_caps(R"([["k", "n", "procedure"]])");
  ASSERT_TRUE(read_catalog(ok).has_value());
  // IndexModel takes 6 elements, IndexTopic 2 and a capability 3, and a capability written as an
  // object is refused. Column numbers are 1-based: if ok has N characters, the stray x sits at
  // column N+2, and dropping the final ']' ends the input at column N.
  const std::vector<FailureCase> cases = {
      {R"({"id": "x"})", "invalid type: map, expected a sequence"},
      {R"(["x"])", "invalid type: string \"x\", expected struct IndexModel"},
      {"[5]", "invalid type: integer `5`, expected struct IndexModel"},
      {"[null]", "invalid type: null, expected struct IndexModel"},
      {R"([["x", "X", "f", "s", "1"]])", "invalid length 5, expected struct IndexModel with 6 elements"},
      {R"([["x", "X", "f", "s", "1", [], 7]])", "invalid length 7, expected struct IndexModel with 6 elements"},
      {R"([{"display": "X", "field": "f", "summary": "s", "version": "1", "topics": []}])", "missing field `id`"},
      {R"([{"id": "x", "display": "X", "field": "f", "summary": "s", "version": "1"}])", "missing field `topics`"},
      {R"([{"id": "x", "id": "x", "display": "X", "field": "f", "summary": "s", "version": "1",
            "topics": []}])",
       "duplicate field `id`"},
      {R"([{"id": "x", "display": 5, "field": "f", "summary": "s", "version": "1", "topics": []}])",
       "invalid type: integer `5`, expected a string for `display`"},
      {R"([{"id": "x", "display": "X", "field": "f", "summary": "s", "version": 1.5, "topics": []}])",
       "invalid type: floating point `1.5`, expected a string for `version`"},
      {with_topics("{}"), "invalid type: map, expected a sequence for `topics`"},
      {with_topics("[true]"), "invalid type: boolean `true`, expected struct IndexTopic"},
      {with_topics(R"([["T"]])"), "invalid length 1, expected struct IndexTopic with 2 elements"},
      {with_topics(R"([{"name": "T"}])"), "missing field `caps`"},
      {with_topics(R"([{"name": "T", "caps": [], "caps": []}])"), "duplicate field `caps`"},
      {with_topics(R"([{"name": null, "caps": []}])"), "invalid type: null, expected a string for `name`"},
      {with_caps(R"([{"key": "k"}])"), "invalid type: map, expected a tuple of size 3"},
      {with_caps(R"([["k", "n"]])"), "invalid length 2, expected a tuple of size 3"},
      {with_caps(R"([["k", "n", "p", "q"]])"), "invalid length 4, expected a tuple of size 3"},
      {with_caps(R"([["k", "n", 3]])"), "invalid type: integer `3`, expected a string"},
      {ok + " x", "trailing characters at line 1 column " + std::to_string(ok.size() + 2)},
      {ok.substr(0, ok.size() - 1), "EOF while parsing a list at line 1 column " + std::to_string(ok.size())},
  };
  for (const FailureCase& c : cases) {
    try {
      load_catalog(c.text);
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << "read without error: " << c.text;
    } catch (const ov::py::InternalFailure& failure) {
      EXPECT_EQ(failure.what(), "the bundled index is valid: " + c.message) << c.text;
    }
  }
}

// Compares the built-in catalog's version, topic count and capability total with the model_figures
// constants, and expects every capability's kind to be "procedure".
TEST(CatalogBuiltin, HoldsTheOneEntryOfTheModel) {
  const Catalog& entries = catalog();
  ASSERT_EQ(entries.size(), 1u);
  const IndexModel* m = catalog_model("biomedical_science");
  ASSERT_EQ(m, &entries[0]);
  EXPECT_EQ(m->display, "Biomedical Science");
  EXPECT_EQ(m->field, "Life Sciences");
  EXPECT_EQ(m->version, model_figures::VERSION);
  ASSERT_EQ(m->topics.size(), model_figures::TOPICS);
  size_t caps = 0;
  for (const IndexTopic& t : m->topics) {
    caps += t.caps.size();
    for (const CatalogCap& c : t.caps) EXPECT_EQ(c.kind, "procedure") << c.key;
  }
  EXPECT_EQ(caps, model_figures::CAPABILITIES);
  EXPECT_EQ(m->topics[0].name, "Biomechanics");
  ASSERT_GE(m->topics[0].caps.size(), 2u);
  EXPECT_EQ(m->topics[0].caps[0].key, "bmed_bmr");
  EXPECT_EQ(m->topics[0].caps[1].key, "bmed_bmi");
}

TEST(CatalogBuiltin, FindsCapabilitiesWithTheirTopics) {
  auto bmi = catalog_capability("biomedical_science", "bmed_bmi");
  ASSERT_TRUE(bmi.has_value());
  // Built-in names carry their full display text, parenthetical included.
  EXPECT_EQ(bmi->cap->name, "Body mass index (a calculation, not medical advice)");
  EXPECT_EQ(*bmi->topic, "Biomechanics");
  auto peak = catalog_capability("biomedical_science", "bmed_pk_oral_peak");
  ASSERT_TRUE(peak.has_value());
  EXPECT_EQ(peak->cap->name,
            "Oral dose: time and height of the peak concentration (tmax, Cmax) (a model calculation, "
            "not medical advice)");
  EXPECT_EQ(*peak->topic, "Pharmacokinetic models");
  EXPECT_FALSE(catalog_capability("biomedical_science", "BMED_BMI").has_value());
  EXPECT_FALSE(catalog_capability("other_model", "bmed_bmi").has_value());
  // The title is a fixed prefix followed by the model's display name.
  EXPECT_EQ(window_title(), "ORVANE Biomedical Science");
}

// Two threads call catalog() at once and must see the same address, and a later call returns it
// too, so the catalog is built a single time and shared.
TEST(CatalogBuiltin, ReadOnceForAllThreads) {
  const Catalog* seen[2] = {};
  std::thread a([&] { seen[0] = &catalog(); });
  std::thread b([&] { seen[1] = &catalog(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(&catalog(), seen[0]);
}

}  // namespace
}  // namespace desktop
