// solve and the procedure run over a small definition and a dispatcher computed in C++: input
// matching, unit conversion, plain numbers, missing inputs, whole numbers, dispatcher results.
#include "ov/engine/solve.h"

#include <gtest/gtest.h>

#include "ov/py/error.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov::engine {
namespace {

// Every SolveProcedure test loads this pack. Dimension vectors have eight entries. Only
// temperature_difference is marked as a difference kind. The second bmed_bmi entry reuses the
// first key, and the first test shows that the first entry is the one used. "by_expression" is the
// only procedure that is not native and the only one whose output has an expr. "guarded" is the
// only one with a condition.
constexpr std::string_view DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"},
    "temperature": {"dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K"},
    "temperature_difference": {"difference": true, "dim": ["0", "0", "0", "0", "1", "0", "0", "0"], "unit": "K"}
  },
  "relations": [],
  "procedures": [
    {"key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass"},
                {"symbol": "h", "kind": "length", "meaning": "height"}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"},
                 {"symbol": "BMI_prime", "kind": "number", "meaning": "BMI prime"}],
     "assumptions": ["adult", "not pregnant"],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"},
    {"key": "mixed", "name": "Mixed inputs", "method": "y = 2x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "plain number"},
                {"symbol": "n", "kind": "integer", "meaning": "count", "required": false},
                {"symbol": "T", "kind": "temperature", "meaning": "temperature", "required": false},
                {"symbol": "dT", "kind": "temperature_difference", "meaning": "warming", "required": false},
                {"symbol": "sex", "kind": "number", "type": "choice", "choices": ["female", "male"],
                 "meaning": "sex", "required": false},
                {"symbol": "r", "kind": "number", "meaning": "residual to report", "required": false}],
     "outputs": [{"symbol": "y", "kind": "mass", "meaning": "twice x"}],
     "structured_example": "solve('mixed', x='1')"},
    {"key": "by_expression", "name": "By expression", "primary": "z", "native": false,
     "inputs": [{"symbol": "xs", "type": "vector", "meaning": "values", "required": false},
                {"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "z", "kind": "number", "expr": {"s": "a"}}]},
    {"key": "guarded", "name": "Guarded", "primary": "y", "native": true,
     "inputs": [{"symbol": "a", "kind": "number", "meaning": "a"}],
     "outputs": [{"symbol": "y", "kind": "number"}],
     "conditions": [{"text": "a must be positive", "diff": {"s": "a"}, "op": ">"}]},
    {"key": "bmed_bmi", "name": "Shadowed", "primary": "q", "native": true, "inputs": [], "outputs": []}
  ]
})json";

// Returns fallback when the name is absent. A present argument must hold the InputArg::Number
// alternative, since std::get throws std::bad_variant_access for any other alternative.
double number_arg(const ArgMap& args, const std::string& name, double fallback) {
  auto it = args.find(name);
  if (it == args.end()) return fallback;
  return std::get<InputArg::Number>(it->second.value).value;
}

// The model stand-in: BMI from m and h; "mixed" doubles x, refuses a negative x, fails at 13 and
// reports the residual it is given.
ProcedureOutcome test_dispatcher(std::string_view key, const ArgMap& args) {
  // With m=70 and h=1.75 this gives 70/3.0625 ≈ 22.857, and BMI_prime is that value over 25. The
  // trailing 0.0 is the residual handed back with the values.
  if (key == "bmed_bmi") {
    double m = number_arg(args, "m", 0), h = number_arg(args, "h", 0);
    double bmi = m / (h * h);
    return ProcedureOutcome::done({{"BMI", json::Value::from_f64(bmi)}, {"BMI_prime", json::Value::from_f64(bmi / 25)}},
                                  0.0);
  }
  // The negative check comes before the 13 check, so "-1" is refused and "13" fails. The residual
  // is whatever the test passed as r (default 0), which lets the tolerance test choose what the
  // engine has to check.
  if (key == "mixed") {
    double x = number_arg(args, "x", 0);
    if (x < 0) return ProcedureOutcome::refused("give one value per time");
    if (x == 13) return ProcedureOutcome::failed();
    return ProcedureOutcome::done({{"y", json::Value::from_f64(2 * x)}}, number_arg(args, "r", 0.0));
  }
  // "by_expression" and "guarded" land here if they ever reach the dispatcher, so a failure
  // outcome would show they were dispatched.
  return ProcedureOutcome::failed();
}

// Loads the pack once per test and counts every dispatcher call in calls_. Tests use that count to
// prove whether solve stopped before the dispatcher.
class SolveProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = load_pack_text(DEFINITION);
    // ASSERT_TRUE aborts SetUp and prints the load error, so no test runs against an empty pack_.
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    pack_ = std::move(*loaded);
    // The wrapper replaces whatever dispatcher the loaded pack held. Tests that assign
    // pack_.dispatcher again bypass the counter from then on.
    pack_.dispatcher = [this](std::string_view key, const ArgMap& args) {
      ++calls_;
      return test_dispatcher(key, args);
    };
  }
  // Leaving target empty lets solve choose the output, which is the procedure's primary one in
  // every test here.
  Outcome run(std::string_view key, const InputList& inputs, std::optional<std::string> target = {}) {
    return solve(pack_, key, inputs, target);
  }
  Pack pack_;
  int calls_ = 0;
};

InputValue s(std::string text) { return InputValue::str(std::move(text)); }
// The text must be valid JSON, because the result of json::read is dereferenced directly.
InputValue js(std::string_view text) { return InputValue{InputValue::Json{*json::read(text)}}; }

// Asking for BMI_prime still reports target and solved_for as BMI, the primary output, and value
// is BMI's value. si keeps the inputs in the order given. values holds both declared outputs.
TEST_F(SolveProcedure, SolvesThroughTheDispatcherWhateverTheTarget) {
  Outcome o = run("bmed_bmi", {{"m", s("70 kg")}, {"h", s("1.75 m")}}, "BMI_prime");
  EXPECT_EQ(o.outcome, SOLVED);
  EXPECT_EQ(o.message, "");
  ASSERT_TRUE(o.value.has_value());
  // Exact equality holds because "70 kg" and "1.75 m" are already SI, so the dispatcher computes
  // exactly this expression.
  EXPECT_EQ(*o.value, 70.0 / (1.75 * 1.75));
  EXPECT_EQ(o.target, "BMI");
  EXPECT_EQ(o.solved_for, "BMI");
  EXPECT_EQ(o.si, (SiList{{"m", 70.0}, {"h", 1.75}}));
  ASSERT_EQ(o.values.size(), 2u);
  EXPECT_EQ(o.values[1].symbol, "BMI_prime");
  EXPECT_EQ(o.name, "Body mass index");  // the first procedure of a repeated key
  EXPECT_EQ(calls_, 1);
}

// Every case must fail before the dispatcher, and the final calls_ check shows that. Key and
// input-name matching is exact: case, a leading space and the empty key all count as unknown.
// Inputs are checked in the order given, so m's bad unit or wrong dimension is reported ahead of
// h's problem.
TEST_F(SolveProcedure, RefusesUnknownKeysAndNamesExactly) {
  struct Case {
    std::string key;
    InputList inputs;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no_such_key", {{"zz", s("bad")}}, "unknown capability 'no_such_key'"},
      {"BMED_BMI", {}, "unknown capability 'BMED_BMI'"},
      {" bmed_bmi", {}, "unknown capability ' bmed_bmi'"},
      {"", {}, "unknown capability ''"},
      {"bmed_bmi", {{"M", s("70 kg")}}, "'M' is not an input of bmed_bmi. It takes: m (body mass), h (height)."},
      // the first bad input decides, even though h is missing
      {"bmed_bmi", {{"m", s("70 kgg")}}, "cannot read m='70 kgg': give a number and a unit of mass (e.g. '3 kg')."},
      {"bmed_bmi", {{"m", s("70 m")}, {"h", s("x")}}, "m is a mass: its unit must be like kg, not 'm'."},
      {"by_expression", {{"xs", s("1 2 3")}}, "xs: a vector input is not supported by this build."},
  };
  // The key is streamed with each expectation so a failing case can be identified.
  for (const Case& c : cases) {
    Outcome o = run(c.key, c.inputs);
    EXPECT_EQ(o.outcome, INVALID_INPUT) << c.key;
    EXPECT_EQ(o.message, c.message) << c.key;
    EXPECT_FALSE(o.solved_for.has_value()) << c.key;
  }
  EXPECT_EQ(calls_, 0);
}

// Missing names are joined with commas and their meanings with semicolons, both in declared order.
// The message ends with the procedure's structured_example and the outcome is NEEDS_INPUT.
TEST_F(SolveProcedure, ListsMissingRequiredInputsInDeclaredOrder) {
  EXPECT_EQ(run("bmed_bmi", {}).message,
            "bmed_bmi needs m, h (body mass; height). Example: solve('bmed_bmi', m='70 kg', h='1.75 m').");
  Outcome o = run("bmed_bmi", {{"m", s("70 kg")}});
  EXPECT_EQ(o.outcome, NEEDS_INPUT);
  EXPECT_EQ(o.message, "bmed_bmi needs h (height). Example: solve('bmed_bmi', m='70 kg', h='1.75 m').");
  // optional inputs are never asked for
  EXPECT_EQ(run("mixed", {}).message, "mixed needs x (plain number). Example: solve('mixed', x='1').");
}

// Each case adds "1" for the other required input (h for bmed_bmi, x for mixed) so the run solves,
// and si[0] is then the input under test. "10 °C" becomes 283.15 for the temperature kind but 10
// for the difference kind. Bare numbers for m are taken as already in kg.
TEST_F(SolveProcedure, ConvertsQuantitiesToSi) {
  struct Case {
    std::string name;
    InputValue value;
    double si;
  };
  const std::vector<Case> cases = {
      {"m", s("70 kg"), 70.0},           {"m", s("70000 g"), 70.0}, {"m", InputValue::integer(70), 70.0},
      {"m", InputValue::real(0.5), 0.5}, {"T", s("10 °C"), 283.15}, {"dT", s("10 °C"), 10.0},
  };
  for (const Case& c : cases) {
    InputList inputs = {{c.name, c.value}};
    // Only m belongs to bmed_bmi; T and dT are optional inputs of mixed.
    const char* key = c.name == "m" ? "bmed_bmi" : "mixed";
    inputs.emplace_back(c.name == "m" ? "h" : "x", s("1"));
    Outcome o = run(key, inputs);
    ASSERT_EQ(o.outcome, SOLVED) << c.name << ": " << o.message;
    ASSERT_FALSE(o.si.empty());
    EXPECT_DOUBLE_EQ(o.si[0].second, c.si) << c.name;
  }
}

// Plain-number inputs accept a fraction, a space as a thousands separator, an exponent,
// surrounding spaces with a plus sign, and JSON booleans as 1 and 0. The rejected cases show how
// the message quotes a value: strings in quotes, JSON null as None, arrays as written.
TEST_F(SolveProcedure, ReadsPlainNumbers) {
  struct Case {
    InputValue value;
    double expected;
  };
  const std::vector<Case> good = {
      {s("1/4"), 0.25},  {s("1 000"), 1000.0}, {s("2.5e3"), 2500.0},          {s(" +1.5 "), 1.5},
      {js("true"), 1.0}, {js("false"), 0.0},   {InputValue::integer(7), 7.0},
  };
  for (const Case& c : good) {
    Outcome o = run("mixed", {{"x", c.value}});
    ASSERT_EQ(o.outcome, SOLVED) << value_repr_text(c.value) << ": " << o.message;
    EXPECT_EQ(o.si, (SiList{{"x", c.expected}}));
  }
  struct Bad {
    InputValue value;
    std::string message;
  };
  const std::vector<Bad> bad = {
      {s("1/0"), "x='1/0' is not a number."}, {s("12a"), "x='12a' is not a number."},
      {s("inf"), "x='inf' is not a number."}, {js("null"), "x=None is not a number."},
      {js("[1]"), "x=[1] is not a number."},
  };
  for (const Bad& c : bad) {
    Outcome o = run("mixed", {{"x", c.value}});
    EXPECT_EQ(o.outcome, INVALID_INPUT);
    EXPECT_EQ(o.message, c.message);
  }
}

// The repeated h keeps the first position in si but takes its last value, 2 m, so BMI is 1/(2·2) =
// 0.25.
TEST_F(SolveProcedure, ARepeatedInputKeepsItsFirstPlaceAndLastValue) {
  Outcome o = run("bmed_bmi", {{"h", s("1 m")}, {"m", s("1 kg")}, {"h", s("2 m")}});
  ASSERT_EQ(o.outcome, SOLVED) << o.message;
  EXPECT_EQ(o.si, (SiList{{"h", 2.0}, {"m", 1.0}}));
  EXPECT_EQ(o.value, 0.25);
}

// The whole-number check runs only after the SI list is built. A failure therefore still reports
// si, with n=2.5, and solved_for. NaN is not whole, a negative whole number passes, and only that
// last run reaches the dispatcher.
TEST_F(SolveProcedure, ChecksWholeNumbersAfterTheSiList) {
  Outcome o = run("mixed", {{"x", s("1")}, {"n", s("2.5")}});
  EXPECT_EQ(o.outcome, INVALID_INPUT);
  EXPECT_EQ(o.message, "Mixed inputs: n must be a whole number.");
  EXPECT_EQ(o.solved_for, "y");
  EXPECT_EQ(o.si, (SiList{{"x", 1.0}, {"n", 2.5}}));
  EXPECT_EQ(run("mixed", {{"x", s("1")}, {"n", InputValue::real(std::nan(""))}}).message,
            "Mixed inputs: n must be a whole number.");
  EXPECT_EQ(run("mixed", {{"x", s("1")}, {"n", s("-4")}}).outcome, SOLVED);
  EXPECT_EQ(calls_, 1);
}

// The choice text is kept in inputs_used. An unlisted choice gives a message that starts with the
// symbol and ends with exactly one period.
TEST_F(SolveProcedure, CoercesChoicesAndKeepsTheirText) {
  Outcome o = run("mixed", {{"x", s("1")}, {"sex", s("male")}});
  ASSERT_EQ(o.outcome, SOLVED) << o.message;
  bool found = false;
  for (const UsedInput& u : o.inputs_used) found = found || (u.name == "sex" && u.text == "male");
  EXPECT_TRUE(found);

  Outcome bad = run("mixed", {{"x", s("1")}, {"sex", s("other")}});
  EXPECT_EQ(bad.outcome, INVALID_INPUT);
  EXPECT_TRUE(bad.message.starts_with("sex")) << bad.message;
  EXPECT_TRUE(bad.message.ends_with(".")) << bad.message;
  EXPECT_FALSE(bad.message.ends_with("..")) << bad.message;
}

// A refusal's text is prefixed with the procedure name and given a final period, and it becomes
// INVALID_INPUT with si kept and no values. A failure becomes INTERNAL_ERROR.
TEST_F(SolveProcedure, TurnsDispatcherResultsIntoOutcomes) {
  Outcome refused = run("mixed", {{"x", s("-1")}});
  EXPECT_EQ(refused.outcome, INVALID_INPUT);
  EXPECT_EQ(refused.message, "Mixed inputs: give one value per time.");
  EXPECT_EQ(refused.solved_for, "y");
  EXPECT_EQ(refused.si, (SiList{{"x", -1.0}}));
  EXPECT_TRUE(refused.values.empty());

  EXPECT_EQ(run("mixed", {{"x", s("13")}}).outcome, INTERNAL_ERROR);

  Outcome solved = run("mixed", {{"x", s("3")}});
  ASSERT_EQ(solved.outcome, SOLVED);
  ASSERT_EQ(solved.values.size(), 1u);
  // y is declared with the mass kind, so its unit is kg.
  EXPECT_EQ(solved.values[0].unit, "kg");  // the declared output's kind unit
}

// The residual the dispatcher returns must be at most 1e-9, so the bound itself passes. A slightly
// larger residual and NaN both give INTERNAL_ERROR, and no values are reported for them.
TEST_F(SolveProcedure, PassesTheCheckOnlyWithinTheTolerance) {
  struct Case {
    double residual;
    OutcomeCode code;
  };
  const std::vector<Case> cases = {{0.0, SOLVED},
                                   {1e-9, SOLVED},
                                   {1.0000001e-9, INTERNAL_ERROR},
                                   {std::numeric_limits<double>::quiet_NaN(), INTERNAL_ERROR}};
  for (const Case& c : cases) {
    Outcome o = run("mixed", {{"x", s("1")}, {"r", InputValue::real(c.residual)}});
    EXPECT_EQ(o.outcome, c.code) << c.residual;
    if (c.code != SOLVED) {
      EXPECT_TRUE(o.values.empty());
    }
  }
}

TEST_F(SolveProcedure, NeverMakesUpAValueItCannotCompute) {
  // an expression output is computed by the engine, and a failing condition stops the run
  // before the dispatcher
  EXPECT_EQ(run("by_expression", {{"a", s("2")}}).value, 2.0);
  EXPECT_EQ(run("guarded", {{"a", s("-2")}}).message,
            "Guarded: the condition a must be positive does not hold for these inputs.");
  // This throwing dispatcher, and the null one after it, both end in INTERNAL_ERROR rather than an
  // escaped exception. calls_ stays 0 because the counting wrapper is gone and the two earlier
  // runs never reached it.
  pack_.dispatcher = [](std::string_view, const ArgMap&) -> ProcedureOutcome {
    throw py::InternalFailure("broken invariant");
  };
  EXPECT_EQ(run("bmed_bmi", {{"m", s("70 kg")}, {"h", s("1.75 m")}}).outcome, INTERNAL_ERROR);
  pack_.dispatcher = nullptr;
  EXPECT_EQ(run("bmed_bmi", {{"m", s("70 kg")}, {"h", s("1.75 m")}}).outcome, INTERNAL_ERROR);
  EXPECT_EQ(calls_, 0);
}

TEST(SolveCannotRead, WordsTheKindAndItsUnit) {
  Kind kind{"temperature_difference", "K", {}, true};
  Outcome o = cannot_read_outcome("dT", InputValue::str("ten"), kind);
  EXPECT_EQ(o.outcome, INVALID_INPUT);
  // The kind name is shown with its underscore as a space, and the example uses the kind's own
  // unit.
  EXPECT_EQ(o.message, "cannot read dT='ten': give a number and a unit of temperature difference (e.g. '3 K').");
}

}  // namespace
}  // namespace ov::engine
