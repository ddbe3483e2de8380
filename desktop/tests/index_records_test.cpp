// The model index reader: its strict rules, the defaults and array forms it allows, the broken
// documents it drops whole, and the once-only loading of the built-in index.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "desktop/data/index_records.h"
#include "model_figures.h"

namespace desktop {
namespace {

using ov::json::Value;

// The reader's failure result: true only when id, dist, display, version, caps and explain are all
// empty, so any partial read fails this check.
bool is_empty(const ModelIndex& index) {
  return index.id.empty() && index.dist.empty() && index.display.empty() && index.version.empty() &&
         index.caps.empty() && index.explain.empty();
}

// Reads a fixture with ov::json::read; a read failure is reported against the running test and a
// default Value comes back, so the comparison that follows still runs and fails.
Value json(std::string_view text) {
  auto v = ov::json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Value());
}

// One capability in full, with undeclared keys at every level that the reader must step over.
constexpr std::string_view FULL = R"({
  "id": "biomedical_science", "dist": "bms-dist", "display": "Biomedical Science",
  "version": "1.0.3", "field": "Life Sciences", "topics": [{"name": "T", "caps": ["bmed_bmi"]}],
  "future": {"deep": [1, [2, {"x": null}]]},
  "caps": {
    "bmed_bmi": {
      "name": "Body mass index", "kind": "procedure", "purpose": "BMI = m/h^2.",
      "eq": [["BMI = m/h", 0], ["2", 1], ["x", 255]],
      "conditions": ["a calculation only", null, 3],
      "outputs": [{"symbol": "BMI", "meaning": "body mass index", "unit": "", "note": 1},
                  ["BMI_prime", "BMI/25"]],
      "question": "Body mass index: m = 70 kg, h = 1.75 m",
      "math": ["g", [["r", "BMI"], ["o", "="], ["f", ["g", [["i", "m"]]], ["g", [["i", "h"]]]]]],
      "cond_math": [null, ["g", [["n", "1"], ["s", 0.17], ["t", " m"]]]],
      "target": "BMI",
      "example": {"m": ["70", ""], "h": ["1.75", "m"]},
      "extra": [[[]]]
    }
  },
  "explain": {"bmed_bmi": {"short": "BMI is {out:BMI}.", "standard": "From {in:m}: {out:BMI}.",
                           "other": {}}}
}
)";

// FULL also carries topics, future and extra keys at several depths, and a note key inside an
// output; the reader must step over all of them without failing.
TEST(ModelIndexReading, ReadsEveryFieldAndSkipsUndeclaredKeys) {
  const ModelIndex index = read_model_index(FULL);
  EXPECT_EQ(index.id, "biomedical_science");
  EXPECT_EQ(index.dist, "bms-dist");
  EXPECT_EQ(index.display, "Biomedical Science");
  EXPECT_EQ(index.version, "1.0.3");
  ASSERT_EQ(index.caps.size(), 1u);

  // find_cap and find_explain return a pointer into the index, or null when the key is absent.
  const CapData* cap = index.find_cap("bmed_bmi");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->name, "Body mass index");
  EXPECT_EQ(cap->kind, "procedure");
  EXPECT_EQ(cap->purpose, "BMI = m/h^2.");
  // Style 255 is the largest accepted; 256 is refused in the error cases below.
  EXPECT_EQ(cap->eq, (std::vector<EqPiece>{{"BMI = m/h", 0}, {"2", 1}, {"x", 255}}));
  // Conditions keep each raw JSON value, so a null and a number survive next to the text.
  EXPECT_EQ(cap->conditions, (std::vector<Value>{Value::from_string("a calculation only"), Value(), json("3")}));
  // The two-element array form of an output takes symbol and meaning in order and leaves the unit
  // empty.
  EXPECT_EQ(cap->outputs, (std::vector<Output>{{"BMI", "body mass index", ""}, {"BMI_prime", "BMI/25", ""}}));
  EXPECT_EQ(cap->question, "Body mass index: m = 70 kg, h = 1.75 m");
  ASSERT_TRUE(cap->math.has_value());
  // The math tree is kept as read, compared against a fresh read of the same JSON.
  EXPECT_EQ(*cap->math, json(R"(["g",[["r","BMI"],["o","="],["f",["g",[["i","m"]]],["g",[["i","h"]]]]]])"));
  ASSERT_EQ(cap->cond_math.size(), 2u);
  EXPECT_FALSE(cap->cond_math[0].has_value());
  ASSERT_TRUE(cap->cond_math[1].has_value());
  // A space node's number reads back as the double it was written as.
  const Value& space = cap->cond_math[1]->as_array()[1].as_array()[1];
  EXPECT_EQ(space.as_array()[1].as_f64(), 0.17);
  EXPECT_EQ(cap->target, "BMI");
  EXPECT_EQ(cap->example.size(), 2u);
  // Each example maps an input name to its value text and its unit text, both strings.
  EXPECT_EQ(cap->example.at("m"), (ExampleValue{"70", ""}));
  EXPECT_EQ(cap->example.at("h"), (ExampleValue{"1.75", "m"}));

  const Explain* explain = index.find_explain("bmed_bmi");
  ASSERT_NE(explain, nullptr);
  EXPECT_EQ(explain->short_, "BMI is {out:BMI}.");
  EXPECT_EQ(explain->standard, "From {in:m}: {out:BMI}.");

  // Keys compare as exact bytes.
  EXPECT_EQ(index.find_cap("BMED_BMI"), nullptr);
  EXPECT_EQ(index.find_cap(""), nullptr);
  EXPECT_EQ(index.find_explain("bmed_bmr"), nullptr);
}

// Optional keys may be absent; math, target, cond_math entries and explanation texts also take
// null as absent, while name, kind, question, dist and version refuse null, as the error cases
// show.
TEST(ModelIndexReading, AbsentAndNullFieldsTakeTheirDefaults) {
  const ModelIndex index = read_model_index(R"({"id": "m", "display": "M", "caps": {
      "only_name": {"name": "N"},
      "nulls": {"name": "N", "math": null, "target": null, "cond_math": [null]}},
    "explain": {"e": {"short": null}, "none": {}}})");
  EXPECT_EQ(index.dist, "");
  EXPECT_EQ(index.version, "");

  const CapData* cap = index.find_cap("only_name");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->name, "N");
  EXPECT_EQ(cap->kind, "");
  EXPECT_EQ(cap->purpose, "");
  EXPECT_TRUE(cap->eq.empty());
  EXPECT_FALSE(cap->math.has_value());
  EXPECT_TRUE(cap->conditions.empty());
  EXPECT_TRUE(cap->cond_math.empty());
  EXPECT_TRUE(cap->outputs.empty());
  EXPECT_EQ(cap->question, "");
  EXPECT_FALSE(cap->target.has_value());
  EXPECT_TRUE(cap->example.empty());

  const CapData* nulls = index.find_cap("nulls");
  ASSERT_NE(nulls, nullptr);
  EXPECT_FALSE(nulls->math.has_value());
  EXPECT_FALSE(nulls->target.has_value());
  ASSERT_EQ(nulls->cond_math.size(), 1u);  // not compared with the (absent) conditions
  EXPECT_FALSE(nulls->cond_math[0].has_value());

  ASSERT_NE(index.find_explain("e"), nullptr);
  // An explanation whose keys are all absent or null equals a default Explain.
  EXPECT_EQ(*index.find_explain("e"), Explain{});
  EXPECT_EQ(*index.find_explain("none"), Explain{});

  // id and display may be empty strings, and explain may be left out entirely.
  const ModelIndex bare = read_model_index(R"({"caps": {}, "display": "", "id": ""})");
  EXPECT_TRUE(bare.caps.empty());
  EXPECT_TRUE(bare.explain.empty());
}

// A capability array lists, by position, name, kind, purpose, eq, math, conditions, cond_math,
// outputs, question, target and example, eleven slots at most, and a shorter array leaves the rest
// at their defaults; an explanation array is standard then short, so ["std", "sh"] gives standard
// std and short sh.
TEST(ModelIndexReading, RecordsMayBeArraysOfTheirFieldsInOrder) {
  const ModelIndex index = read_model_index(R"({"id": "m", "display": "M", "caps": {
      "full": ["N", "procedure", "P", [["a", 2]], ["g", []], ["c"], [null], [["y", "m", "s"], ["z"]],
               "Q?", "y", {"x": ["1", ""]}],
      "short": ["N", "formula"]},
    "explain": {"e": ["std", "sh"], "one": [null]}})");
  const CapData* full = index.find_cap("full");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->name, "N");
  EXPECT_EQ(full->kind, "procedure");
  EXPECT_EQ(full->purpose, "P");
  EXPECT_EQ(full->eq, (std::vector<EqPiece>{{"a", 2}}));
  EXPECT_EQ(full->math, json(R"(["g", []])"));
  EXPECT_EQ(full->conditions.size(), 1u);
  EXPECT_EQ(full->cond_math.size(), 1u);
  // Output arrays are symbol, meaning, unit; the one-entry ["z"] fills only the symbol.
  EXPECT_EQ(full->outputs, (std::vector<Output>{{"y", "m", "s"}, {"z", "", ""}}));
  EXPECT_EQ(full->question, "Q?");
  EXPECT_EQ(full->target, "y");
  EXPECT_EQ(full->example.at("x"), (ExampleValue{"1", ""}));

  const CapData* brief = index.find_cap("short");
  ASSERT_NE(brief, nullptr);
  EXPECT_EQ(brief->kind, "formula");
  EXPECT_TRUE(brief->eq.empty());
  EXPECT_TRUE(brief->example.empty());

  EXPECT_EQ(*index.find_explain("e"), (Explain{"std", "sh"}));
  // A single null entry in an explanation array leaves every text at its default.
  EXPECT_EQ(*index.find_explain("one"), Explain{});
}

// A repeated key inside caps, explain or an example map keeps the later value whole with no
// merging, so c's explanation ends with standard two and no short text; repeats at the top level
// or inside one record are refused instead.
TEST(ModelIndexReading, LaterDuplicateKeysWinInCapsExplainAndExamples) {
  const ModelIndex index = read_model_index(R"({"id": "m", "display": "M",
    "caps": {"c": {"name": "first"}, "d": {"name": "D", "example": {"m": ["1", ""], "m": ["2", "kg"]}},
             "c": {"name": "second"}},
    "explain": {"c": {"short": "one"}, "c": {"standard": "two"}}})");
  ASSERT_EQ(index.caps.size(), 2u);
  EXPECT_EQ(index.find_cap("c")->name, "second");
  ASSERT_EQ(index.find_cap("d")->example.size(), 1u);
  EXPECT_EQ(index.find_cap("d")->example.at("m"), (ExampleValue{"2", "kg"}));
  ASSERT_EQ(index.explain.size(), 1u);
  EXPECT_EQ(*index.find_explain("c"), (Explain{"two", std::nullopt}));
}

// Depth as counted here: the top object, caps and c give 3, each of the ten ["g",[ openings gives
// 2, and ["n","1"] gives 1, so 3 + 20 + 1 = 24.
TEST(ModelIndexReading, NestingOfTheShippedDepthIsAccepted) {
  // The shipped document nests 19 deep; this one nests 24.
  std::string math;
  for (int i = 0; i < 10; ++i) math += R"(["g",[)";
  math += R"(["n","1"])";
  for (int i = 0; i < 10; ++i) math += "]]";
  const ModelIndex index =
      read_model_index(R"({"id":"m","display":"M","caps":{"c":{"name":"N","math":)" + math + "}}}");
  ASSERT_NE(index.find_cap("c"), nullptr);
  // The accepted tree must match the same text read on its own.
  EXPECT_EQ(index.find_cap("c")->math, json(math));
}

// why labels a failing case; text is owned because cap() and explained() build new strings.
struct BadDocument {
  std::string_view why;
  std::string text;
};

// A document whose one capability "c" is written as `body`.
std::string cap(std::string_view body) {
  // The frame supplies id and display, so only the body can make the document invalid.
  return R"({"id": "m", "display": "M", "caps": {"c": )" + std::string(body) + "}}";
}

// A document whose one explanation "c" is written as `body`.
std::string explained(std::string_view body) {
  return R"({"id": "m", "display": "M", "caps": {}, "explain": {"c": )" + std::string(body) + "}}";
}

// Any fault anywhere, even inside one record or inside an undeclared key, makes the reader return
// the empty index rather than keep what it had read.
TEST(ModelIndexReading, AnyReadingErrorGivesTheEmptyIndex) {
  // The frames themselves read, so each case fails for its own fault.
  ASSERT_FALSE(is_empty(read_model_index(cap(R"({"name": "N", "eq": [["x", 255]]})"))));
  ASSERT_FALSE(is_empty(read_model_index(explained(R"({"short": "a", "standard": null})"))));
  // Among the rules: an eq style must be an integer literal from 0 to 255, so 1.0 is refused;
  // example values are pairs of strings; outputs hold at most three fields and explanation arrays
  // at most two; and a key may appear once only within the top object and within any one record.
  const std::vector<BadDocument> cases = {
      {"not JSON", R"({"id": "m", )"},
      {"text after the object", R"({"id": "m", "display": "M", "caps": {}} x)"},
      {"a second value after the object", R"({"id": "m", "display": "M", "caps": {}} {})"},
      {"top level as an array", R"(["m", "", "M", "", {}])"},
      {"top level not an object", R"("m")"},
      {"missing id", R"({"display": "M", "caps": {}})"},
      {"missing display", R"({"id": "m", "caps": {}})"},
      {"missing caps", R"({"id": "m", "display": "M"})"},
      {"id given twice", R"({"id": "m", "id": "n", "display": "M", "caps": {}})"},
      {"null dist", R"({"id": "m", "dist": null, "display": "M", "caps": {}})"},
      {"number version", R"({"id": "m", "version": 1, "display": "M", "caps": {}})"},
      {"caps as an array", R"({"id": "m", "display": "M", "caps": []})"},
      {"explain not an object", R"({"id": "m", "display": "M", "caps": {}, "explain": null})"},
      {"key twice inside a capability", cap(R"({"name": "N", "kind": "a", "kind": "b"})")},
      {"missing name", cap(R"({"kind": "procedure"})")},
      {"null name", cap(R"({"name": null})")},
      {"null kind", cap(R"({"name": "N", "kind": null})")},
      {"null question", cap(R"({"name": "N", "question": null})")},
      {"capability as a string", cap(R"("N")")},
      {"empty capability array", cap(R"([])")},
      {"capability array of 12", cap(R"(["N","","",[],null,[],[],[],"",null,{},0])")},
      {"eq style 256", cap(R"({"name": "N", "eq": [["x", 256]]})")},
      {"eq style -1", cap(R"({"name": "N", "eq": [["x", -1]]})")},
      {"eq style 1.5", cap(R"({"name": "N", "eq": [["x", 1.5]]})")},
      {"eq style 1.0", cap(R"({"name": "N", "eq": [["x", 1.0]]})")},
      {"eq style as text", cap(R"({"name": "N", "eq": [["x", "1"]]})")},
      {"eq piece of three", cap(R"({"name": "N", "eq": [["x", 0, 0]]})")},
      {"eq piece of one", cap(R"({"name": "N", "eq": [["x"]]})")},
      {"eq piece text null", cap(R"({"name": "N", "eq": [[null, 0]]})")},
      {"eq as an object", cap(R"({"name": "N", "eq": {}})")},
      {"example value a number", cap(R"({"name": "N", "example": {"m": [70, ""]}})")},
      {"example pair of three", cap(R"({"name": "N", "example": {"m": ["70", "", ""]}})")},
      {"example value not a pair", cap(R"({"name": "N", "example": {"m": "70"}})")},
      {"example as an array", cap(R"({"name": "N", "example": []})")},
      {"conditions as a text", cap(R"({"name": "N", "conditions": "x"})")},
      {"cond_math as null", cap(R"({"name": "N", "cond_math": null})")},
      {"outputs as an object", cap(R"({"name": "N", "outputs": {}})")},
      {"output unit null", cap(R"({"name": "N", "outputs": [{"unit": null}]})")},
      {"output key twice", cap(R"({"name": "N", "outputs": [{"unit": "", "unit": ""}]})")},
      {"output array of 4", cap(R"({"name": "N", "outputs": [["a", "b", "c", "d"]]})")},
      {"target a number", cap(R"({"name": "N", "target": 1})")},
      {"explain text a number", explained(R"({"short": 1})")},
      {"explain array of 3", explained(R"(["a", "b", "c"])")},
      {"explain key twice", explained(R"({"short": "a", "short": "b"})")},
      {"undeclared key with broken JSON", R"({"id": "m", "display": "M", "caps": {}, "x": [1,})"},
  };
  for (const BadDocument& c : cases) {
    // why names the case that left the index non-empty.
    EXPECT_TRUE(is_empty(read_model_index(c.text))) << c.why;
  }
}

// The built-in list has one entry, and model_number matches its id byte for byte, returning
// position 0; a near spelling and an empty name give nullopt.
TEST(ModelIndexBuiltin, OnlyTheBundledModelHasAnIndex) {
  ASSERT_EQ(builtin_models().size(), 1u);
  EXPECT_EQ(builtin_models()[0].model_id, "biomedical_science");
  ASSERT_NE(builtin_models()[0].accessor, nullptr);
  EXPECT_EQ(builtin_models()[0].accessor().model, "biomedical_science");
  EXPECT_EQ(model_number("biomedical_science"), 0u);
  EXPECT_EQ(model_number("biomedical-science"), std::nullopt);
  EXPECT_EQ(model_number(""), std::nullopt);
}

// Two threads make the first call at the same time; both must get the same address, and a later
// call must return it too, so all callers share one record.
TEST(ModelIndexBuiltin, LoadsOnceAndSharesOneRecordAcrossThreads) {
  const ModelIndex* seen[2] = {};
  std::thread a([&] { seen[0] = &model_index(0); });
  std::thread b([&] { seen[1] = &model_index(0); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(&model_index(0), seen[0]);
}

// The counts come from model_figures, three capabilities have no explanation, and the shipped
// bmed_bmi differs from FULL in its name, its eq pieces and the empty unit of h.
TEST(ModelIndexBuiltin, ShippedDocumentHoldsEveryCapability) {
  const ModelIndex& index = model_index(0);
  EXPECT_EQ(index.id, "biomedical_science");
  EXPECT_EQ(index.dist, "biomedical-science-orvane");
  EXPECT_EQ(index.display, "Biomedical Science");
  EXPECT_EQ(index.version, model_figures::VERSION);
  EXPECT_EQ(index.caps.size(), model_figures::CAPABILITIES);
  EXPECT_EQ(index.explain.size(), model_figures::EXPLAINED);
  EXPECT_EQ(index.find_explain("bmed_ultrasound_wavelength"), nullptr);
  EXPECT_EQ(index.find_explain("bmed_hh_gating_steady_state"), nullptr);
  EXPECT_EQ(index.find_explain("bmed_lif_subthreshold_voltage"), nullptr);

  const CapData* bmi = index.find_cap("bmed_bmi");
  ASSERT_NE(bmi, nullptr);
  EXPECT_EQ(bmi->name, "Body mass index (a calculation, not medical advice)");
  EXPECT_EQ(bmi->eq, (std::vector<EqPiece>{{"BMI = m/h", 0}, {"2", 1}}));
  EXPECT_EQ(bmi->question, "Body mass index: m = 70 kg, h = 1.75 m");
  EXPECT_EQ(bmi->example.at("m"), (ExampleValue{"70", ""}));
  EXPECT_EQ(bmi->example.at("h"), (ExampleValue{"1.75", ""}));
  ASSERT_EQ(bmi->cond_math.size(), 2u);
  EXPECT_FALSE(bmi->cond_math[0].has_value());
  EXPECT_TRUE(bmi->cond_math[1].has_value());
  ASSERT_NE(index.find_explain("bmed_bmi"), nullptr);
  EXPECT_EQ(index.find_explain("bmed_bmi")->short_,
            "The computed body mass index is {out:BMI} and the normalized value is {out:BMI_prime}.");
}

}  // namespace
}  // namespace desktop
