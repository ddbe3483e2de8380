// The Outcome constructors: shared defaults, the INVALID_INPUT and INTERNAL_ERROR forms, output
// units, and the record that ends a procedure run (check passed or not).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ov/engine/outcome.h"

namespace ov::engine {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Two procedures over a few kinds: a wavelength whose primary is not its first output, and a
// plain ratio of kind "number".
Pack test_pack() {
  // The primary wavelength_mm is the second output and is declared of kind mass, then again as
  // length. Input c has kind speed, which the table lacks. Procedure "empty" has no outputs.
  auto r = load_pack_text(R"({
    "kinds": {"length": {"unit": "m"}, "number": {"unit": "1"}, "mass": {"unit": "kg"},
              "frequency": {"unit": "Hz"}},
    "relations": [],
    "procedures": [
      {"key": "bmed_ultrasound_wavelength", "name": "Ultrasound wavelength", "method": "lambda = c / f",
       "primary": "wavelength_mm", "assumptions": ["soft tissue"],
       "inputs": [{"symbol": "f", "kind": "frequency"}, {"symbol": "c", "kind": "speed"},
                  {"symbol": "tissue", "type": "choice"}],
       "outputs": [{"symbol": "wavelength", "kind": "length", "meaning": "wavelength"},
                   {"symbol": "wavelength_mm", "kind": "mass", "meaning": "wavelength in mm"},
                   {"symbol": "wavelength_mm", "kind": "length", "meaning": "shadowed"}]},
      {"key": "ratio", "name": "Ratio", "primary": "r", "outputs": [{"symbol": "r", "kind": "number"}]},
      {"key": "empty", "name": "Nothing", "primary": "z"}
    ]})");
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  // A failed load is recorded and an empty Pack is returned.
  return r ? std::move(*r) : Pack{};
}

// Checks that every field other than outcome, message, solved_for and si is unset or empty.
void expect_bare(const Outcome& o) {
  EXPECT_FALSE(o.value.has_value());
  EXPECT_FALSE(o.unit.has_value());
  EXPECT_FALSE(o.target.has_value());
  EXPECT_TRUE(o.values.empty());
  EXPECT_TRUE(o.phrase.empty());
  EXPECT_TRUE(o.assumptions.empty());
  EXPECT_TRUE(o.name.empty());
  EXPECT_TRUE(o.equation.empty());
  EXPECT_TRUE(o.inputs_used.empty());
}

TEST(OutcomeConstructors, NewOutcomeHoldsOnlyCodeAndMessage) {
  Outcome o = new_outcome(NEEDS_INPUT, "give m");
  EXPECT_EQ(o.outcome, NEEDS_INPUT);
  EXPECT_EQ(o.message, "give m");
  EXPECT_FALSE(o.solved_for.has_value());
  EXPECT_TRUE(o.si.empty());
  expect_bare(o);
}

TEST(OutcomeConstructors, InvalidInputNamesTheProcedureAndKeepsTheSiSoFar) {
  Pack pack = test_pack();
  const Procedure& p = pack.procedures[0];
  SiList si{{"f", 5e6}, {"c", 1540.0}};
  // The message becomes "name: reason." and solved_for is set to the primary.
  Outcome o = invalid_input_outcome(p, si, "c must be positive");
  EXPECT_EQ(o.outcome, INVALID_INPUT);
  EXPECT_EQ(o.message, "Ultrasound wavelength: c must be positive.");
  EXPECT_EQ(o.si, si);
  EXPECT_EQ(o.solved_for, "wavelength_mm");
  expect_bare(o);
}

TEST(OutcomeConstructors, InternalError) {
  Outcome o = internal_error_outcome();
  EXPECT_EQ(o.outcome, INTERNAL_ERROR);
  EXPECT_EQ(o.message,
            "Internal error: this is a defect in the engine, not a property of your question. Please report it "
            "with the question.");
  EXPECT_FALSE(o.solved_for.has_value());
  expect_bare(o);
}

// Names round-trip exactly. Parsing is case-sensitive and does not trim spaces.
TEST(OutcomeCodes, NamesReadBackAndNothingElseReads) {
  const std::pair<OutcomeCode, std::string_view> codes[] = {
      {SOLVED, "SOLVED"},
      {NEEDS_INPUT, "NEEDS_INPUT"},
      {INVALID_INPUT, "INVALID_INPUT"},
      {OUT_OF_SCOPE, "OUT_OF_SCOPE"},
      {AMBIGUOUS, "AMBIGUOUS"},
      {UNRECOGNIZED_FORMAT, "UNRECOGNIZED_FORMAT"},
      {INTERNAL_ERROR, "INTERNAL_ERROR"},
  };
  for (const auto& [code, text] : codes) {
    EXPECT_EQ(outcome_code_name(code), text);
    EXPECT_EQ(parse_outcome_code(text), code) << text;
  }
  for (std::string_view bad : {"", "solved", "SOLVED ", "DONE", "REFUSED"})
    EXPECT_EQ(parse_outcome_code(bad), std::nullopt) << bad;
}

TEST(KindUnit, NumberIsBareAndUnknownKindsAreEmpty) {
  Pack pack = test_pack();
  // Kind "number" yields an empty unit despite its table entry "1". Unknown kinds, the empty name
  // and an empty pack also yield empty units.
  EXPECT_EQ(kind_unit(pack, "number"), "");  // not the table's "1"
  EXPECT_EQ(kind_unit(pack, "mass"), "kg");
  EXPECT_EQ(kind_unit(pack, "speed"), "");
  EXPECT_EQ(kind_unit(pack, ""), "");
  EXPECT_EQ(kind_unit(Pack{}, "mass"), "");
}

TEST(AttachOutputUnits, UnitOfTheFirstDeclaredOutput) {
  Pack pack = test_pack();
  const Procedure& p = pack.procedures[0];
  std::vector<std::pair<std::string, json::Value>> outputs{
      {"wavelength_mm", json::Value::from_f64(0.308)},
      {"wavelength", json::Value::from_number_text("0.000308")},
      {"extra", json::Value::from_string("x")},
  };
  // Rows keep the given order and values, number text included. wavelength_mm takes kg from its
  // first declaration, not the later length. The undeclared "extra" gets an empty unit.
  std::vector<OutputValue> rows = attach_output_units(outputs, p, pack);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (OutputValue{"wavelength_mm", json::Value::from_f64(0.308), "kg"}));
  EXPECT_EQ(rows[1].unit, "m");
  EXPECT_EQ(rows[1].value.number_text(), "0.000308");
  EXPECT_EQ(rows[2].unit, "");
}

// si_order includes "nope", which is no input of the procedure. texts holds the choice input's
// text.
struct RunRecord {
  std::vector<std::string> si_order{"f", "c", "nope"};
  std::unordered_map<std::string, double> si_values{{"f", 5e6}, {"c", 1540.0}, {"nope", 2.0}};
  std::unordered_map<std::string, std::string> texts{{"tissue", "liver"}};
  SiList si{{"f", 5e6}, {"c", 1540.0}, {"nope", 2.0}};
};

TEST(BuildOutcome, SolvedRunCarriesThePrimaryAndEveryRecord) {
  Pack pack = test_pack();
  const Procedure& p = pack.procedures[0];
  RunRecord run;
  std::vector<OutputValue> rows = attach_output_units(
      {{"wavelength", json::Value::from_f64(0.000308)}, {"wavelength_mm", json::Value::from_f64(0.308)}}, p, pack);
  // A residual of exactly 1e-9 still passes. The value and unit come from the primary's row, but
  // the phrase comes from the first output's meaning.
  Outcome o = build_outcome(p, rows, run.si, 1e-9, run.si_order, run.si_values, run.texts, pack);
  EXPECT_EQ(o.outcome, SOLVED);  // a residual of exactly 1e-9 passes
  EXPECT_EQ(o.message, "");
  EXPECT_EQ(o.value, 0.308);
  EXPECT_EQ(o.unit, "kg");  // the primary's first declaration
  EXPECT_EQ(o.solved_for, "wavelength_mm");
  EXPECT_EQ(o.target, "wavelength_mm");
  EXPECT_EQ(o.si, run.si);
  EXPECT_EQ(o.values, rows);
  EXPECT_EQ(o.phrase, "wavelength");  // the first output's meaning, not the primary's
  EXPECT_EQ(o.assumptions, std::vector<std::string>{"soft tissue"});
  EXPECT_EQ(o.name, "Ultrasound wavelength");
  EXPECT_EQ(o.equation, "lambda = c / f");

  // inputs_used takes the three si_order names first, then the text entries. Each unit comes from
  // the input's kind and is empty when the kind or input is unknown. Text entries have a NaN
  // value.
  ASSERT_EQ(o.inputs_used.size(), 4u);
  EXPECT_EQ(o.inputs_used[0].name, "f");
  EXPECT_EQ(o.inputs_used[0].unit, "Hz");
  EXPECT_EQ(o.inputs_used[0].value, 5e6);
  EXPECT_EQ(o.inputs_used[0].text, "");
  EXPECT_EQ(o.inputs_used[1].unit, "");  // kind speed is not in the table
  EXPECT_EQ(o.inputs_used[2].name, "nope");
  EXPECT_EQ(o.inputs_used[2].unit, "");  // no such input
  EXPECT_EQ(o.inputs_used[3].name, "tissue");
  EXPECT_EQ(o.inputs_used[3].unit, "");
  EXPECT_TRUE(std::isnan(o.inputs_used[3].value));
  EXPECT_EQ(o.inputs_used[3].text, "liver");
}

TEST(BuildOutcome, FailedCheckKeepsTheDescriptionButNoValues) {
  Pack pack = test_pack();
  const Procedure& p = pack.procedures[0];
  RunRecord run;
  std::vector<OutputValue> rows = attach_output_units({{"wavelength_mm", json::Value::from_f64(0.308)}}, p, pack);
  // Residuals just above 1e-9, large, NaN or infinite all give INTERNAL_ERROR. The description
  // fields, unit and SI inputs are kept, but the value and values are dropped.
  for (double residual : {1.0000000000000002e-9, 0.5, NaN, std::numeric_limits<double>::infinity()}) {
    Outcome o = build_outcome(p, rows, run.si, residual, run.si_order, run.si_values, run.texts, pack);
    EXPECT_EQ(o.outcome, INTERNAL_ERROR) << residual;
    EXPECT_EQ(o.message, "I computed a value but it did not pass the checks, so I am not showing it.");
    EXPECT_FALSE(o.value.has_value());
    EXPECT_TRUE(o.values.empty());
    EXPECT_EQ(o.unit, "kg");
    EXPECT_EQ(o.solved_for, "wavelength_mm");
    EXPECT_EQ(o.target, "wavelength_mm");
    EXPECT_EQ(o.si, run.si);
    EXPECT_EQ(o.phrase, "wavelength");
    EXPECT_EQ(o.name, "Ultrasound wavelength");
    EXPECT_EQ(o.equation, "lambda = c / f");
    EXPECT_EQ(o.assumptions.size(), 1u);
    EXPECT_EQ(o.inputs_used.size(), 4u);
  }
}

TEST(BuildOutcome, PrimaryValueCountsOnlyAsAFiniteNumber) {
  Pack pack = test_pack();
  const Procedure& ratio = pack.procedures[1];
  struct Case {
    json::Value value;
    std::optional<double> expected;
  };
  // Only a finite number counts as the value. Overflowing 1e400, NaN, the string "3" and an array
  // leave the value empty, yet the outcome stays SOLVED.
  const Case cases[] = {
      {json::Value::from_number_text("3"), 3.0},
      {json::Value::from_number_text("-2.5e-3"), -2.5e-3},
      {json::Value::from_number_text("1e400"), std::nullopt},
      {json::Value::from_f64(NaN), std::nullopt},  // written as null
      {json::Value::from_string("3"), std::nullopt},
      {json::Value::from_array({json::Value::from_i64(1)}), std::nullopt},
  };
  for (const Case& c : cases) {
    // The second "r" row, holding 9, never becomes the value: only the first row with the
    // primary's name is read.
    std::vector<OutputValue> rows{{"r", c.value, ""}, {"r", json::Value::from_i64(9), ""}};
    Outcome o = build_outcome(ratio, rows, {}, 0.0, {}, {}, {}, pack);
    EXPECT_EQ(o.outcome, SOLVED) << json::write(c.value);
    EXPECT_EQ(o.value, c.expected) << json::write(c.value);
    EXPECT_EQ(o.unit, "");  // kind "number"
    EXPECT_EQ(o.values.size(), 2u);
  }
}

TEST(BuildOutcome, ProcedureWithoutOutputs) {
  Pack pack = test_pack();
  // With no outputs the run still solves, and solved_for is the primary "z". There is no value,
  // and the unit and phrase are empty.
  Outcome o = build_outcome(pack.procedures[2], {}, {}, 0.0, {}, {}, {}, pack);
  EXPECT_EQ(o.outcome, SOLVED);
  EXPECT_FALSE(o.value.has_value());
  EXPECT_EQ(o.unit, "");
  EXPECT_EQ(o.solved_for, "z");
  EXPECT_EQ(o.phrase, "");
}

}  // namespace
}  // namespace ov::engine
