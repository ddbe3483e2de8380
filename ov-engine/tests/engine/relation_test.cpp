// Relations, conditions and expression outputs through solve and the JSON compute entry, over a
// small definition that declares them (tests/data/engine/relations_definition.json).
#include "ov/engine/relation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../test_values.h"
#include "ov/engine/compute.h"
#include "ov/f64/f64.h"
#include "ov/num/number_text.h"

namespace ov::engine {
namespace {

using test_values::read_text;

// A function-local static built by a lambda loads the definition file once per test binary. A load
// failure is recorded in whichever test first calls this, and an empty Pack is used from then on.
const Pack& test_pack() {
  static const Pack pack = [] {
    std::string text = read_text(test_values::test_data_path("engine/relations_definition.json"));
    auto loaded = load_pack_text(text);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? std::move(*loaded) : Pack{};
  }();
  return pack;
}

// Leaving target empty lets solve choose which symbol to compute.
Outcome run(std::string_view key, const InputList& inputs, std::optional<std::string> target = {}) {
  return solve(test_pack(), key, inputs, target);
}

// Wraps a text such as "100 m" that solve reads as a number followed by a unit.
InputValue s(std::string text) { return InputValue::str(std::move(text)); }

// Each case gives two of speed's three symbols and expects the third: 100 m over 8 s is 12.5 m/s,
// and 45 km/h is 12.5 m/s, so 100 m takes 8 s. The tolerance is relative, 1e-15 of the expected
// value. A relation answer leaves values empty; that list is filled by expression procedures, as
// the circle test shows.
TEST(RelationPath, SolvesEachSymbolFromTheOthers) {
  struct Case {
    InputList inputs;
    std::string target;
    double value;
    std::string unit;
  };
  const Case cases[] = {
      {{{"d", s("100 m")}, {"t", s("8 s")}}, "v", 12.5, "m/s"},
      {{{"v", s("12.5 m/s")}, {"t", s("8 s")}}, "d", 100.0, "m"},
      {{{"d", s("100 m")}, {"v", s("45 km/h")}}, "t", 8.0, "s"},
  };
  for (const Case& c : cases) {
    Outcome o = run("speed", c.inputs);
    ASSERT_EQ(o.outcome, SOLVED) << c.target << ": " << o.message;
    EXPECT_EQ(o.solved_for, c.target);
    EXPECT_EQ(o.target, c.target);
    ASSERT_TRUE(o.value.has_value());
    EXPECT_NEAR(*o.value, c.value, c.value * 1e-15);
    EXPECT_EQ(o.unit, c.unit);
    EXPECT_EQ(o.name, "Average speed");
    EXPECT_EQ(o.equation, "v = d / t");
    EXPECT_EQ(o.assumptions, (std::vector<std::string>{"constant speed", "the situation is: level ground"}));
    EXPECT_TRUE(o.values.empty());
    EXPECT_EQ(o.inputs_used.size(), 2u);
  }
  // si lists the inputs in the order given, converted to SI, so 0.1 km becomes 100. inputs_used
  // keeps the original text.
  Outcome o = run("speed", {{"t", s("8 s")}, {"d", s("0.1 km")}});
  ASSERT_EQ(o.si.size(), 2u);
  EXPECT_EQ(o.si[0], (std::pair<std::string, double>{"t", 8.0}));
  EXPECT_EQ(o.si[1], (std::pair<std::string, double>{"d", 100.0}));
  EXPECT_EQ(o.phrase, "average speed");
  EXPECT_EQ(o.inputs_used[1].text, "0.1 km");
}

// relations.front() is taken to be the speed relation from the definition file.
TEST(RelationPath, NamesQuantitiesByKindLabelAndDescription) {
  const Pack& pack = test_pack();
  const Relation& speed = pack.relations.front();
  struct Case {
    std::string_view text;
    std::optional<std::string> symbol;
  };
  const Case cases[] = {
      {"d", "d"},
      {"distance travelled", "d"},  // a label
      {"  Travel Time ", "t"},      // a description, any letter case
      {"TIME", "t"},                // a kind
      {"time/plain", "t"},
      {"length/", "d"},
      {"speed/absolute", std::nullopt},
      {"time/", "t"},
      {"distance travelled/", std::nullopt},  // a text with "/" is only a kind and role
      {"D", std::nullopt},
  };
  // A plain symbol matches case-sensitively, so "D" fails, while descriptions match ignoring
  // letter case and surrounding spaces. A text containing "/" is read as kind/role, where an empty
  // role after the slash still matches and a pair naming no symbol gives nullopt.
  for (const Case& c : cases) EXPECT_EQ(resolve_quantity(speed.symbols, pack, c.text), c.symbol) << c.text;
}

// Messages are compared in full. The NEEDS_INPUT cases show which symbol gets asked for: with only
// d given, the open lhs v becomes the target and t is requested. With target d and only t given, v
// is requested.
TEST(RelationPath, RefusesAndAsksWithItsMessages) {
  struct Case {
    std::string key;
    InputList inputs;
    std::optional<std::string> target;
    OutcomeCode code;
    std::string message;
  };
  const Case cases[] = {
      {"speed",
       {{"speed of light", s("1 m/s")}},
       {},
       INVALID_INPUT,
       "'speed of light' is not an input of speed. It takes: v (speed, m/s), d (length, m), t (time, s)."},
      {"speed", {{"d", s("10 kg")}}, {}, INVALID_INPUT, "d is a length: its unit must be like m, not 'kg'."},
      {"speed",
       {{"d", s("ten m")}},
       {},
       INVALID_INPUT,
       "cannot read d='ten m': give a number and a unit of length (e.g. '3 m')."},
      {"speed",
       {{"d", s("10 m")}},
       "mass",
       INVALID_INPUT,
       "target 'mass' is not a quantity of speed. It has: v (speed, m/s), d (length, m), t (time, s)."},
      {"speed", {{"d", s("10 m")}}, "d", INVALID_INPUT, "d is given as an input and asked for as the target."},
      {"speed",
       {{"d", s("10 m")}, {"t", s("1 s")}, {"v", s("10 m/s")}},
       {},
       INVALID_INPUT,
       "every quantity of speed is given; leave out the one to compute (or pass target=)."},
      // The lhs is the target when it is open; the other open symbol is asked for.
      {"speed",
       {{"d", s("10 m")}},
       {},
       NEEDS_INPUT,
       "speed needs t (travel time, s). Example: solve('speed', d='... m', t='... s')."},
      {"speed_unchecked",
       {{"t", s("1 s")}},
       "d",
       NEEDS_INPUT,
       "speed_unchecked needs v (speed, m/s). Example: solve('speed_unchecked', v='... m/s', t='... s')."},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.key, c.inputs, c.target);
    EXPECT_EQ(o.outcome, c.code) << c.message;
    EXPECT_EQ(o.message, c.message);
  }
}

// One missing quantity is filled from its default, and the default's assumption text appears both
// in assumptions and as the second entry of inputs_used.
TEST(RelationPath, AppliesDefaultsExceptToTheTarget) {
  Outcome o = run("walk", {{"t", s("10 s")}});
  ASSERT_EQ(o.outcome, SOLVED) << o.message;
  EXPECT_DOUBLE_EQ(*o.value, 14.0);
  EXPECT_EQ(o.assumptions, std::vector<std::string>{"walking pace"});
  EXPECT_EQ(o.inputs_used[1].text, "default: walking pace");
  // A default without a unit does not read, so t counts as missing.
  Outcome needs = run("walk", {});
  EXPECT_EQ(needs.outcome, NEEDS_INPUT);
  EXPECT_EQ(needs.message, "walk needs t (time, s). Example: solve('walk', v='... m/s', t='... s').");
  // The default is not applied to the asked quantity.
  Outcome pace = run("walk", {{"d", s("14 m")}, {"t", s("10 s")}}, "v");
  // Even with a target given, the default is not applied to the target itself. v has no forms, so
  // this surfaces as the no-real-value text.
  EXPECT_EQ(pace.outcome, INVALID_INPUT);  // v has no forms
  EXPECT_EQ(pace.message,
            "Walking distance: with these inputs, no real value of speed (v) satisfies the formula (it would need, for "
            "example, the square root or logarithm of a negative number, or a division by zero). These inputs cannot "
            "all hold at once: check each value and its unit.");
}

// Each solve issue maps to a code and a fixed text. extra is appended only where the inputs
// contradict the relation, not to the check on a single input. In the quadratic cases s equals the
// sum and p the product of the listed roots: 3 and -2 give 1 and -6, the double root 2 gives 4 and
// 4. Overflow and underflow report a decimal exponent: 1e300/1e-300 is 1e600, and 3e-290/1e20 is
// 3e-310, shown as about 1e-310.
TEST(RelationPath, EverySolveIssueWithItsText) {
  const std::string extra = " These inputs cannot all hold at once: check each value and its unit.";
  struct Case {
    std::string key;
    InputList inputs;
    OutcomeCode code;
    std::string message;
  };
  const Case cases[] = {
      {"speed",
       {{"d", s("100 m")}, {"t", s("-8 s")}},
       INVALID_INPUT,
       "Average speed: travel time (t) must be greater than zero, but it was given as -8 s. Check this input."},
      {"quad_pos",
       {{"s", s("-5")}, {"p", s("6")}},
       INVALID_INPUT,
       "Positive root: with these inputs, root (x) would come out as -2, which is impossible: it must be greater "
       "than zero." +
           extra},
      {"quad_any",
       {{"s", s("1")}, {"p", s("-6")}},
       AMBIGUOUS,
       "Any root: these inputs allow 2 values of root (x): 3, -2. The formula alone cannot choose between them; use "
       "a capability or a condition that tells them apart."},
      {"quad_any",
       {{"s", s("1")}, {"p", s("1")}},
       INVALID_INPUT,
       "Any root: with these inputs, no real value of root (x) satisfies the formula (it would need, for example, "
       "the square root or logarithm of a negative number, or a division by zero)." +
           extra},
      {"speed",
       {{"d", s("1e300 m")}, {"t", s("1e-300 s")}},
       OUT_OF_SCOPE,
       "Average speed: with these inputs, average speed (v) comes out at about 1e600 m/s, larger than the largest "
       "number this program can represent (about 1e308)."},
      {"speed",
       {{"d", s("3e-290 m")}, {"t", s("1e20 s")}},
       OUT_OF_SCOPE,
       "Average speed: with these inputs, average speed (v) comes out at about 1e-310 m/s, smaller than the "
       "smallest number this program can represent (about 1e-308): it is effectively zero."},
      {"neg_square",
       {{"x", s("1e200")}},
       INVALID_INPUT,
       "Negative square: with these inputs, number (y) would come out at about -1e400, which is impossible: it "
       "must be greater than zero." +
           extra},
      {"log_growth",
       {{"x", s("-1")}},
       OUT_OF_SCOPE,
       "Log growth: with these inputs growth (y) cannot be computed reliably: nearly equal quantities cancel in the "
       "formula and no digit of the result survives in double precision. Check each value and its unit."},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.key, c.inputs);
    EXPECT_EQ(o.outcome, c.code) << c.message;
    EXPECT_EQ(o.message, c.message);
    // No issue case may carry a value, whatever its code.
    EXPECT_FALSE(o.value.has_value());
  }
  // A positive root next to a negative one is the answer.
  Outcome positive = run("quad_pos", {{"s", s("1")}, {"p", s("-6")}});
  ASSERT_EQ(positive.outcome, SOLVED) << positive.message;
  EXPECT_EQ(*positive.value, 3.0);
  // Two forms meeting at a double root are one value.
  Outcome twice = run("quad_any", {{"s", s("4")}, {"p", s("4")}});
  ASSERT_EQ(twice.outcome, SOLVED) << twice.message;
  EXPECT_EQ(*twice.value, 2.0);
}

// A nearly cancelling difference is OUT_OF_SCOPE. When a few digits survive, the message shows the
// approximate result; when none survive, a different text without a value is used.
TEST(RelationPath, FewCertainDigitsAndUncheckedDimensions) {
  Outcome few = run("difference", {{"a", s("1.00000000001 m")}, {"b", s("1 m")}});
  EXPECT_EQ(few.outcome, OUT_OF_SCOPE);
  EXPECT_EQ(few.message,
            "Length difference: with these inputs only about 3 significant digits of difference (z) are certain "
            "(nearly equal quantities cancel in the formula): difference \u2248 1e-11 m. Give the inputs with more "
            "significant digits, or check that they are not almost equal by mistake.");
  Outcome none = run("difference", {{"a", s("1.00000000000001 m")}, {"b", s("1 m")}});
  EXPECT_EQ(none.outcome, OUT_OF_SCOPE);
  EXPECT_EQ(none.message,
            "Length difference: with these inputs difference (z) cannot be computed reliably: nearly equal quantities "
            "cancel in the formula. Give the inputs with more significant digits, or check that they are not almost "
            "equal by mistake.");
  // A relation whose dimensions are not marked consistent is refused as INTERNAL_ERROR with an
  // empty message, though its name is still filled in.
  Outcome unchecked = run("speed_unchecked", {{"d", s("100 m")}, {"t", s("8 s")}});
  EXPECT_EQ(unchecked.outcome, INTERNAL_ERROR);
  EXPECT_EQ(unchecked.message, "");
  EXPECT_FALSE(unchecked.value.has_value());
  EXPECT_EQ(unchecked.name, "Average speed, units unchecked");
}

// describe_issue returns "" for a symbol outside the given list. The printed exponent is rounded,
// so 309.2 gives 1e309 and -310.5 gives 1e-311.
TEST(RelationPath, DescribesIssuesOfItsOwnSymbolsOnly) {
  const Pack& pack = test_pack();
  SolveResult foreign;
  foreign.kind = SolveResult::Kind::NoRealValue;
  foreign.symbol = "q";
  EXPECT_EQ(describe_issue(pack.relations.front().symbols, pack, foreign, {}), "");
  SolveResult big;
  big.kind = SolveResult::Kind::OutOfRange;
  big.symbol = "d";
  big.exponent = 309.2;
  EXPECT_EQ(describe_issue(pack.relations.front().symbols, pack, big, {}),
            "with these inputs, distance (d) comes out at about 1e309 m, larger than the largest number this program "
            "can represent (about 1e308).");
  big.exponent = -310.5;
  EXPECT_NE(describe_issue(pack.relations.front().symbols, pack, big, {}).find("about 1e-311 m, smaller"),
            std::string::npos);
}

// Results must match bit for bit, so the expected values use the same operations in the same
// order: pi times f64_pow(r, 2.0), and (2·pi)·r. The first output, the area, is also the primary
// value.
TEST(ExpressionProcedures, ComputeOutputsAsTheNativeArithmeticDoes) {
  for (double r : {1.0, 0.1, 3.7, 1e-7, 12345.678}) {
    Outcome o = run("circle", {{"r", InputValue::real(r)}});
    ASSERT_EQ(o.outcome, SOLVED) << o.message;
    ASSERT_EQ(o.values.size(), 2u);
    const double area = 3.141592653589793 * f64::f64_pow(r, 2.0);
    const double circumference = 2.0 * 3.141592653589793 * r;
    EXPECT_EQ(o.values[0].value.as_f64(), area);
    EXPECT_EQ(o.values[1].value.as_f64(), circumference);
    EXPECT_EQ(*o.value, area);
    EXPECT_EQ(o.unit, "m^2");
    EXPECT_EQ(o.values[1].unit, "m");
  }
  // compute_json takes inputs as a JSON object. "2 cm" becomes 0.02 m, and rfind(..., 0) == 0
  // checks that the answer starts with the expected prefix, value printed by float_repr.
  const std::string answer = compute_json(test_pack(), R"({"key":"circle","inputs":{"r":"2 cm"}})");
  EXPECT_EQ(answer.rfind(R"({"outcome":"SOLVED","message":"","value":)" +
                             num::float_repr(3.141592653589793 * f64::f64_pow(0.02, 2.0)) + R"(,"unit":"m^2")",
                         0),
            0u)
      << answer;
}

// Condition failures quote the condition as written. With a = 1.0000000000001 and b = 1, a != b
// still fails.
TEST(ExpressionProcedures, ConditionsAndOutputsThatCannotBeShown) {
  struct Case {
    std::string key;
    InputList inputs;
    OutcomeCode code;
    std::string message;
  };
  const Case cases[] = {
      {"circle", {{"r", s("-1 m")}}, INVALID_INPUT, "Circle: the condition r > 0 does not hold for these inputs."},
      {"unequal",
       {{"a", s("1")}, {"b", s("1")}},
       INVALID_INPUT,
       "Unequal: the condition a != b does not hold for these inputs."},
      {"unequal",
       {{"a", s("1.0000000000001")}, {"b", s("1")}},
       INVALID_INPUT,
       "Unequal: the condition a != b does not hold for these inputs."},
      // "==" never holds for computed values.
      {"unequal",
       {{"a", s("2")}, {"b", s("1")}},
       INVALID_INPUT,
       "Unequal: the condition a == b does not hold for these inputs."},
      {"scaled",
       {{"x", s("1e-20")}},
       INVALID_INPUT,
       "Scaled: with these inputs, y comes out at about 1e-320, smaller than the smallest number this program can "
       "represent (about 1e-308): it is effectively zero."},
      {"scaled", {{"x", s("-4")}}, INVALID_INPUT, "Scaled: r has no real value for these inputs."},
      {"scaled",
       {{"x", s("1")}},
       INTERNAL_ERROR,
       "I computed a value but it did not pass the checks, so I am not showing it."},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.key, c.inputs);
    EXPECT_EQ(o.outcome, c.code) << c.message;
    EXPECT_EQ(o.message, c.message);
  }
  // An output that overflows is an internal failure of the expression, never a value.
  Outcome inf = run("circle", {{"r", s("1e200 m")}});
  // Squaring 1e200 exceeds the double range, so circle gives no value at all.
  EXPECT_EQ(inf.outcome, INTERNAL_ERROR);
  EXPECT_FALSE(inf.value.has_value());
}

TEST(RelationPath, DeepAndBrokenExpressionsAnswerWithoutCrashing) {
  // A relation whose forms nest as deep as a definition may, and divide by zero.
  std::string deep = R"({"s": "x"})";
  // Wraps the symbol in 200 levels of 1 + (...), the depth the loader accepts.
  for (int i = 0; i < 200; ++i) deep = R"({"+": [{"n": 1}, )" + deep + "]}";
  const std::string definition = R"({"kinds": {"number": {"dim": ["0","0","0","0","0","0","0","0"], "unit": "1"}},
    "relations": [{"key": "deep", "name": "Deep", "lhs": "y", "order": ["y", "x"],
                   "symbols": {"y": {"kind": "number"}, "x": {"kind": "number"}},
                   "forms": {"y": [{"terms": [], "bounded_terms": [], "form": )" +
                                 deep +
                                 R"(}, {"terms": [], "bounded_terms": [], "form": {"^": [{"s": "x"}, {"n": -1}]}}]},
                   "residual_terms": [{"s": "y"}], "residual_bounded": [], "dimensions_consistent": true}],
    "procedures": []})";
  auto pack = load_pack_text(definition);
  ASSERT_TRUE(pack.has_value()) << pack.error();
  // Inputs include division by zero at 0, the edges of the double range, the smallest subnormal
  // 5e-324 and an ordinary 1, and none of them may give SOLVED or a value.
  for (const char* x : {"0", "1e308", "-1e308", "5e-324", "1"}) {
    Outcome o = solve(*pack, "deep", {{"x", s(x)}}, {});
    EXPECT_NE(o.outcome, SOLVED) << x;  // the residual term y alone never vanishes at y != 0
    EXPECT_FALSE(o.value.has_value());
  }
  // A symbol whose kind the model lacks is a defect of the data, answered as an internal error.
  auto broken =
      load_pack_text(R"({"kinds": {}, "relations": [{"key": "k", "order": ["a"], "symbols": {"a": {"kind": "mass"}},
    "forms": {}, "residual_terms": [], "residual_bounded": []}], "procedures": []})");
  // The loader does not check that a symbol's kind exists, so the load succeeds even though
  // "kinds" is empty and only solve reports the missing kind.
  ASSERT_TRUE(broken.has_value()) << broken.error();
  EXPECT_EQ(solve(*broken, "k", {{"a", s("1 kg")}}, {}).outcome, INTERNAL_ERROR);
}

}  // namespace
}  // namespace ov::engine
