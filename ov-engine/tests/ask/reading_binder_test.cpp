// Tests of the reading binder: context words and the value assignment, values written as
// symbol = value, list values and number runs, loose numbers, choices, and the doubts.
#include "ov/ask/binder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask_fixture.h"
#include "ov/ask/quantities.h"

namespace ov::ask {
namespace {

// Flattens a CandidateReading into plain strings and counts, so each test can compare a whole
// reading with one expectation.
struct Bound {
  std::string values;  // name=JSON pairs
  std::vector<std::string> needs;
  std::vector<std::string> doubts;
  // Copied from the reading; the tests expect it to count written values left unplaced, so "m =
  // 70, h = 1.75 m" on bmed_bmi gives 1 for the unitless 70.
  uint64_t unread;
};

// Builds the question index from the fixture pack anew on each call, then binds the tokenized
// question against the procedure named by key; the key must name a procedure of that pack, because
// the lookup result is dereferenced directly.
Bound bind(std::string_view key, std::string_view question) {
  const engine::Pack& pack = testing::ask_pack();
  auto index = question_index(pack);
  CandidateReading r =
      bind_reading(pack, *index, *engine::find_procedure(pack.procedures, key), tokenize_question(question));
  Bound b{"", r.needs, r.doubts, r.unread};
  for (const auto& [name, value] : r.values)
    b.values += (b.values.empty() ? "" : " ") + name + "=" + json::write(input_value_to_json(value));
  return b;
}

// Matches the whole doubt text exactly; a doubt that merely contains the given words does not
// count.
bool has_doubt(const Bound& b, std::string_view doubt) {
  return std::find(b.doubts.begin(), b.doubts.end(), doubt) != b.doubts.end();
}

TEST(AssignValues, ChoosesPairsUnlessARivalComesWithinTheFactor) {
  // table[row][column] holds the scores, with rows as values and columns as inputs (the 2x1 case
  // is two values for one input); pairs lists the expected (row, column) matches, and rows_left /
  // columns_left list the indices left unmatched.
  struct Case {
    std::vector<std::vector<float>> table;
    float factor;
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<size_t> rows_left, columns_left;
  };
  // A best score is paired only if no rival times the factor exceeds it. For {0.9, 1.0} at 1.25,
  // 0.9 x 1.25 = 1.125 exceeds 1.0, so nothing is paired; for {0.7, 1.0}, 0.7 x 1.25 = 0.875 does
  // not, so (0, 1) is chosen. All-zero scores pair nothing, and two equal rows in one column leave
  // both unassigned.
  const Case cases[] = {
      {{{0.9f, 1.0f}}, 1.25f, {}, {0}, {0, 1}},
      {{{0.7f, 1.0f}}, 1.25f, {{0, 1}}, {}, {0}},
      {{{0.8f, 1.0f}}, 1.25f, {{0, 1}}, {}, {0}},  // 0.8 x 1.25 = 1.0 does not exceed it
      {{{0.0f, 0.0f}, {0.0f, 0.0f}}, 1.5f, {}, {0, 1}, {0, 1}},
      {{{1.0f, 0.0f}, {0.0f, 1.0f}}, 1.5f, {{0, 0}, {1, 1}}, {}, {}},
      {{{1.0f}, {1.0f}}, 1.5f, {}, {0, 1}, {0}},  // two values compete for one input
      {{}, 1.5f, {}, {}, {}},
      {{{}, {}}, 1.5f, {}, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    Assignment a = assign_values(c.table, c.factor);
    EXPECT_EQ(a.pairs, c.pairs);
    EXPECT_EQ(a.rows_left, c.rows_left);
    EXPECT_EQ(a.columns_left, c.columns_left);
  }
}

TEST(ContextWords, WeighsNearWordsAndStopsAtValuesAndClauseMarks) {
  TokenList t = tokenize_question("the elimination half-life of 5 h and a clearance of 2 L/h, total");
  // The hyphen splits "half-life" into the words "half" and "life"; both come before the farther
  // "elimination", which gets a lower weight.
  std::vector<ContextEntry> first = context_words(t, 4, 1);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].word, "half");
  EXPECT_EQ(first[1].word, "life");
  EXPECT_EQ(first[0].weight, 1.0f);
  EXPECT_EQ(first[2].word, "elimination");
  EXPECT_EQ(first[2].weight, 0.8f);  // "of" and "half-life" are the two nearest word tokens
  std::vector<ContextEntry> second = context_words(t, 10, 3);
  ASSERT_EQ(second.size(), 1u);  // "and" ends the walk back; "," the walk forward
  EXPECT_EQ(second[0].word, "clearance");

  WordSet clearance = {"clearance", "total"};
  std::vector<ContextEntry> twice = {{"clearance", 1.0f}, {"clearance", 1.5f}, {"total", 0.5f}};
  // For these entries the score is 1.5, the highest single weight, not the 3.0 sum of all three,
  // so a word repeated in the context does not add up.
  EXPECT_EQ(context_score(twice, clearance, {}), 1.5f);
  EXPECT_EQ(context_score(twice, clearance, {{"clearance", 0.2f}, {"total", 2.0f}}), 0.5f + 1.0f);
  // With no context entries the score is 0.
  EXPECT_EQ(context_score({}, clearance, {}), 0.0f);
}

TEST(BindReading, ReadsSymbolEqualsValue) {
  Bound ok = bind("bmed_bmi", "m = 70 kg, h = 1.75 m");
  // Values written with a unit stay texts, quoted in the JSON.
  EXPECT_EQ(ok.values, R"(m="70 kg" h="1.75 m")");
  EXPECT_TRUE(ok.needs.empty());
  EXPECT_EQ(ok.unread, 0u);

  Bound no_unit = bind("bmed_bmi", "m = 70, h = 1.75 m");
  EXPECT_TRUE(has_doubt(no_unit, "m needs a unit of its kind"));
  EXPECT_EQ(no_unit.needs, std::vector<std::string>{"m"});
  EXPECT_EQ(no_unit.unread, 1u);  // 70 fits no mass input as a loose number either

  Bound twice = bind("bmed_bmi", "m = 70 kg, m = 80 kg, h = 2 m");
  EXPECT_TRUE(has_doubt(twice, "m is given twice"));
  // The later assignment of m is the one bound, and the doubt is recorded as well.
  EXPECT_EQ(twice.values, R"(m="80 kg" h="2 m")");

  Bound percent = bind("bmed_dx_wilson", "TP = 45, FN = 5, TN = 90, FP = 10, level = 95 %");
  // "95 %" becomes the fraction 0.95, and counts written as whole numbers are bound as floats,
  // shown as 45.0.
  EXPECT_EQ(percent.values, R"(TP=45.0 FN=5.0 TN=90.0 FP=10.0 level=0.95)");
  Bound unit = bind("bmed_dx_wilson", "TP = 45, FN = 5, TN = 90, FP = 10, level: 3 kg");
  EXPECT_TRUE(has_doubt(unit, "level is a pure number, but a unit is written after it"));

  // Another capability's symbol takes its value away as unread.
  Bound other = bind("bmed_bmi", "m = 70 kg, h = 1.75 m, tau = 3");
  EXPECT_EQ(other.unread, 1u);
}

TEST(BindReading, ReadsListsAndRunsOfNumbersByTheirWords) {
  Bound lists = bind("bmed_pk_auc", "sampling times [0, 1, 2] h and concentrations [10, 6, 3] mg/L");
  EXPECT_EQ(lists.values, R"(t=[0,1,2] C=[10,6,3])");
  Bound swapped = bind("bmed_pk_auc", "concentrations [10, 6, 3] mg/L at sampling times [0, 1, 2] h");
  // Swapping the order does not change which list goes where: each list is placed by the words
  // before it, not by its position.
  EXPECT_EQ(swapped.values, R"(t=[0,1,2] C=[10,6,3])");

  Bound run = bind("bmed_pk_auc", "sampling times 0, 1, 2 and 4 h");
  // A run of loose numbers joined by commas and "and" forms one list whose items are floats (0.0),
  // while the bracketed lists above stay integers.
  EXPECT_EQ(run.values, R"(t=[0.0,1.0,2.0,4.0])");
  EXPECT_EQ(run.needs, std::vector<std::string>{"C"});
  // Here "4, 8" follows the "and", so the run ends at 2 and neither 4 nor 8 joins it.
  Bound stop = bind("bmed_pk_auc", "sampling times 0, 1, 2 and 4, 8");
  EXPECT_EQ(stop.values, R"(t=[0.0,1.0,2.0])");
  EXPECT_EQ(stop.unread, 2u);  // 4 and 8 fit no number input

  Bound pairs = bind("bmed_pk_auc", "points (1, 2) and (3, 4)");
  EXPECT_TRUE(has_doubt(pairs, "points written as pairs are read only by a documented form"));
  Bound words = bind("bmed_pk_auc", "times [a, b]");
  EXPECT_TRUE(has_doubt(words, "a list that is not a list of numbers"));
  Bound deep = bind("bmed_pk_auc", "times [[1, 2], [3, 4]] and [1, 2]");
  // The nested list is not taken for t; the flat [1, 2] after it is, and the nested one is the
  // single unread value.
  EXPECT_EQ(deep.values, R"(t=[1,2])");
  EXPECT_EQ(deep.unread, 1u);
}

TEST(BindReading, PlacesLooseNumbersByUnitAndWords) {
  Bound bmi = bind("bmed_bmi", "a patient of body mass 70 kg and height 175 cm");
  // With no symbols written, each number goes to the input that its unit and the words before it
  // fit: 70 kg after "body mass", 175 cm after "height".
  EXPECT_EQ(bmi.values, R"(m="70 kg" h="175 cm")");
  Bound integer = bind("bmed_pk_dose", "a dose of 5 mg with a dosing interval of 12 h for 3.5 doses");
  EXPECT_EQ(integer.values, R"(Dose="5 mg" tau="12 h")");
  // The 3.5 before "doses" is left unbound and counted as unread.
  EXPECT_EQ(integer.unread, 1u);
  // A number written as an exponent is never a value.
  Bound exponent = bind("bmed_bmi", "a mass of 70 kg over h^2");
  EXPECT_EQ(exponent.unread, 0u);
}

TEST(BindReading, ReadsChoicesAndCollectsNeeds) {
  Bound male = bind("bmed_bmr", "basal metabolic rate of a male, body mass 70 kg, height 175 cm, age 30 yr");
  // The word "male" fills the choice input; values come out in the input order m, h, age, sex, not
  // in the order they were written.
  EXPECT_EQ(male.values, R"(m="70 kg" h="175 cm" age="30 yr" sex="male")");
  Bound both = bind("bmed_bmr", "male or female?");
  EXPECT_TRUE(has_doubt(both, "several values of sex are written"));
  // With both choices written, sex stays unbound, and every input appears in needs in that same
  // order.
  EXPECT_EQ(both.needs, (std::vector<std::string>{"m", "h", "age", "sex"}));
}

TEST(BindReading, RecordsDoubtsAboutTheAskedQuantity) {
  // Each question below draws one doubt about which result it asks for, whether or not values are
  // bound.
  EXPECT_TRUE(has_doubt(bind("bmed_bmi", "Find x"), "the asked quantity is written as the symbol 'x'"));
  EXPECT_TRUE(
      has_doubt(bind("bmed_bmi", "Given a mass of 70 kg"), "the question does not say which quantity it asks for"));
  EXPECT_TRUE(
      has_doubt(bind("bmed_bmi", "Given these values."), "the question does not name a result this capability gives"));
  EXPECT_TRUE(has_doubt(bind("bmed_bmi", "What is the AUC?"),
                        "the question asks about 'auc', which this capability does not mention"));
  EXPECT_TRUE(has_doubt(bind("bmed_bmi", "What is m / h?"),
                        "the question asks about '/', which this capability does not mention"));
  EXPECT_TRUE(has_doubt(bind("bmed_bmi", "What is the body mass index of a trapezoid?"),
                        "the question asks about a result of 'trapezoid', which this capability does not name"));
}

TEST(BindReading, DoubtsWhatItCannotPlaceOrTell) {
  struct Case {
    std::string_view key, question, doubt;
  };
  const Case cases[] = {
      {"bmed_bmr", "sex = male person, m = 70 kg, h = 175 cm, age 30 yr",
       "sex is written as an expression this reader does not read"},
      {"bmed_pk_auc", "times [0, 1, 2] and times [3, 4, 5]",
       "which list is which is not clear from the words before them"},
      {"bmed_dx_wilson", "TP = 45, FN = 5, TN = 90, FP = 10 at a high confidence",
       "the question mentions 'confidence' of the optional input level, which is not read"},
      {"bmed_bmi", "What is the zebra for m = 70 kg and h = 1.75 m?",
       "the asked 'zebra' is not a word of this capability"},
      {"bmed_bmi", "the body mass index of 70 kg at a height of 1.75 m",
       "the words before 70 describe a result, not m"},
      {"bmed_bmr", "What is the metabolic rate of a male, m = 70 kg, h = 175 cm, age 30 yr?",
       "the result is the 'basal' one, which the question does not say"},
  };
  for (const Case& c : cases) {
    Bound b = bind(c.key, c.question);
    // On failure, prints the question and every doubt collected, so a changed wording shows next
    // to the expected one.
    EXPECT_TRUE(has_doubt(b, c.doubt)) << c.question << "\n" << ::testing::PrintToString(b.doubts);
  }
}

}  // namespace
}  // namespace ov::ask
