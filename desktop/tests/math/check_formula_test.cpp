// The validity check of glyph trees and the windowless typesetting entry: the first error of
// a malformed tree, trees nested far too deep, and boxes that are empty or not finite.
#include <string>

#include "desktop/math/formula.h"
#include "math_fixture.h"

namespace desktop::math_test {
namespace {

// check_formula returns nullopt for a well-formed tree, otherwise one message: an unknown name or
// arity, the node name and the argument of the wrong type, or not a node followed by the offending
// value written without spaces, its numbers as they were written.
TEST(CheckFormula, NamesTheFirstErrorOfAMalformedTree) {
  struct Case {
    const char* tree;
    const char* error;  // null: well formed
  };
  // A name given an arity it does not take reports unknown node, so m takes three or four
  // arguments and L exactly three; arguments beyond those checked, such as f's third, are not
  // examined.
  const Case cases[] = {
      {R"j(["q"])j", "unknown node q with 0 arguments"},
      {R"j(["s", "x"])j", "s: em"},
      {R"j(["s"])j", "s: em"},
      {R"j(["s", 1e999])j", "s: em"},
      {R"j(["g", "x"])j", "g: row"},
      {R"j(["g"])j", "g: row"},
      {R"j(["m", "x", "(", ")"])j", "m: rows"},
      {R"j(["m", ["x"], "(", ")"])j", "m: row"},
      {R"j(["m", [[]], 1, ")"])j", "m: text"},
      {R"j(["m", [[]], "("])j", "unknown node m with 2 arguments"},
      {R"j(["i"])j", "i: text"},
      {R"j(["t", 3])j", "t: text"},
      {R"j(["o", null])j", "o: text"},
      {R"j(5)j", "not a node: 5"},
      {R"j([])j", "not a node: []"},
      {R"j([["i", "x"]])j", R"j(not a node: [["i","x"]])j"},
      {R"j(["g", [["i", "a"], {"k": [1.50, "x\"y"]}]])j", R"j(not a node: {"k":[1.50,"x\"y"]})j"},
      {R"j(["a", 1, ["i", "x"]])j", "a: text"},
      {R"j(["a", "hat"])j", "unknown node a with 1 arguments"},
      {R"j(["d", "(", 2, ["i", "x"]])j", "d: text"},
      {R"j(["d", "(", ")"])j", "unknown node d with 2 arguments"},
      {R"j(["L", null, null, null])j", "L: text"},
      {R"j(["L", "∑", null])j", "unknown node L with 2 arguments"},
      {R"j(["L", "∑", 7, null])j", "not a node: 7"},
      {R"j(["^", ["i", "x"]])j", "unknown node ^ with 1 arguments"},
      {R"j(["_", ["i", "x"], ["i", "y"], ["i", "z"]])j", "unknown node _ with 3 arguments"},
      {R"j(["^_", ["i", "x"], ["i", "y"]])j", "unknown node ^_ with 2 arguments"},
      {R"j(["f", ["i", "x"]])j", "unknown node f with 1 arguments"},
      {R"j(["q", ["i", "x"], 5])j", "not a node: 5"},
      {R"j(["zz", 1])j", "unknown node zz with 1 arguments"},
      {R"j(["close"])j", "unknown node close with 0 arguments"},
      // Depth first, arguments left to right: the first error wins.
      {R"j(["g", [["i"], ["q"]]])j", "i: text"},
      {R"j(["f", ["q"], ["i"]])j", "unknown node q with 0 arguments"},
      {R"j(["d", 1, ")", ["q"]])j", "d: text"},
      {R"j(["m", [[["q"]]], 1, 2])j", "unknown node q with 0 arguments"},
      {R"j(["m", [[["i", "a"]], 3], "(", ")"])j", "m: row"},
      // Well formed, including the arguments that are not checked.
      {R"j(["g", []])j", nullptr},
      {R"j(["s", 0.17])j", nullptr},
      {R"j(["s", -2])j", nullptr},
      {R"j(["i", ""])j", nullptr},
      {R"j(["f", ["i", "a"], ["i", "b"], "anything"])j", nullptr},
      {R"j(["q", ["i", "x"]])j", nullptr},
      {R"j(["L", "∑", null, null])j", nullptr},
      {R"j(["L", "", ["i", "i"], ["i", "n"]])j", nullptr},
      {R"j(["m", [[["i", "a"], ["i", "b"]], []], "(", ")", 7])j", nullptr},
      {R"j(["a", "tilde", ["g", []]])j", nullptr},
      {R"j(["i", "x", "extra"])j", nullptr},
  };
  // An expected null means the tree must pass; otherwise the whole message must match.
  for (const Case& c : cases) {
    // node() turns the case's JSON text into a MathNode.
    const std::optional<std::string> error = check_formula(node(c.tree));
    if (c.error == nullptr) {
      EXPECT_EQ(error, std::nullopt) << c.tree;
    } else {
      EXPECT_EQ(error, std::optional<std::string>(c.error)) << c.tree;
    }
  }
}

// [value], moved in: a braced list would copy the whole subtree, recursively.
MathNode::Array holding(MathNode value) {
  MathNode::Array a;
  a.push_back(std::move(value));
  return a;
}

// A tree built in memory, so no reader's depth limit stands in the way: each level wraps the
// one below in ["g", [level]].
MathNode nested_rows(size_t levels, MathNode innermost) {
  MathNode tree = std::move(innermost);
  // Each pass adds one row level around the tree built so far.
  for (size_t i = 0; i < levels; ++i) tree = group_node(holding(std::move(tree)));
  return tree;
}

// The limit is exact: MAX_FORMULA_DEPTH − 1 rows around the leaf pass and one more row fails;
// 200000 rows must give the same message without the stack running out.
TEST(CheckFormula, RefusesTreesNestedTooDeepWithoutExhaustingTheStack) {
  const MathNode leaf = node(R"j(["i", "x"])j");
  EXPECT_EQ(check_formula(nested_rows(MAX_FORMULA_DEPTH - 1, leaf)), std::nullopt);
  const std::string too_deep = "nested deeper than " + std::to_string(MAX_FORMULA_DEPTH) + " levels";
  EXPECT_EQ(check_formula(nested_rows(MAX_FORMULA_DEPTH, leaf)), too_deep);
  EXPECT_EQ(check_formula(nested_rows(200000, leaf)), too_deep);

  // Scripts nested thousands deep, as x^(x^(x^...)).
  MathNode scripts = leaf;
  // Each pass puts the previous tree as the exponent of ["^", leaf, tree]; 5000 levels exceed the
  // limit.
  for (int i = 0; i < 5000; ++i) {
    MathNode::Array a;
    a.push_back(MathNode::from_string("^"));
    a.push_back(leaf);
    a.push_back(std::move(scripts));
    scripts = MathNode::from_array(std::move(a));
  }
  EXPECT_EQ(check_formula(scripts), too_deep);

  // A value that is no node and nests 200000 arrays deep is written out in the message whole.
  MathNode deep_array = MathNode::from_array({});
  // The innermost empty array plus 200000 wrappers make 200001 arrays.
  for (int i = 0; i < 200000; ++i) deep_array = MathNode::from_array(holding(std::move(deep_array)));
  MathNode::Array row;
  row.push_back(leaf);
  row.push_back(std::move(deep_array));
  // The deep array is the second entry of a row, after a valid leaf, so the check meets it as a
  // row entry rather than as the root.
  const std::optional<std::string> error = check_formula(group_node(std::move(row)));
  ASSERT_TRUE(error.has_value());
  // Each of the 200001 arrays writes one [ and one ], so the message is the prefix plus 400002
  // characters.
  EXPECT_EQ(error->size(), std::string("not a node: ").size() + 2 * 200001);
  EXPECT_EQ(error->substr(0, 16), "not a node: [[[[");
  EXPECT_EQ(error->substr(error->size() - 3), "]]]");
}

class Typeset : public MathTest {};

// At size 21 the row is x in the italic face, a 0.28 em space each side of = (5.88 each), then =
// and 1 in the upright face; ascent is 0.74 × 21 = 15.54 and descent 0.02 × 21 = 0.42.
TEST_F(Typeset, GivesTheExtentsOfAWellFormedTree) {
  const auto result = typeset_formula(fonts(), node(R"j(["g", [["i", "x"], ["o", "="], ["n", "1"]]])j"), 21);
  ASSERT_TRUE(result.has_value()) << result.error();
  const float expected =
      run_width("x", "math-it", 21) + 2 * 0.28f * 21 + run_width("=", "math", 21) + run_width("1", "math", 21);
  EXPECT_NEAR(result->width, expected, 1e-3f);
  EXPECT_FLOAT_EQ(result->ascent, 0.74f * 21);
  EXPECT_FLOAT_EQ(result->descent, 0.02f * 21);
}

// The message gives width x ascent+descent: a space of -1 em at 19.5 is -19.5 wide, 1e300 and 1e39
// exceed the float range and give inf, and inf plus -inf in one row gives NaN.
TEST_F(Typeset, ReportsMalformedEmptyAndNonFiniteBoxes) {
  const char* cases[][2] = {
      {R"j(["q"])j", "unknown node q with 0 arguments"},
      {R"j(["g", []])j", "empty or not finite: 0 x 0+0"},
      {R"j(["i", ""])j", "empty or not finite: 0 x 10.530001+0.39"},  // 0.54 and 0.02 of 19.5
      {R"j(["s", -1])j", "empty or not finite: -19.5 x 0+0"},
      {R"j(["s", 1e300])j", "empty or not finite: inf x 0+0"},
      {R"j(["g", [["s", 1e300], ["s", -1e300]]])j", "empty or not finite: NaN x 0+0"},
      {R"j(["^", ["i", "x"], ["s", 1e39]])j", "empty or not finite: inf x 10.530001+0.39"},
  };
  for (const auto& [tree, error] : cases) {
    const auto result = typeset_formula(fonts(), node(tree), 19.5f);
    ASSERT_FALSE(result.has_value()) << tree;
    EXPECT_EQ(result.error(), error) << tree;
  }
  // A huge but finite script still sets.
  EXPECT_TRUE(typeset_formula(fonts(), node(R"j(["^", ["i", "x"], ["s", 1e30]])j"), 19.5f).has_value());
}

// 20000 fractions nested through their numerators exceed the limit; typesetting must return the
// depth error instead of recursing until the stack is exhausted.
TEST_F(Typeset, DeepTreesGiveTheErrorInsteadOfOverflowingTheStack) {
  MathNode fractions = node(R"j(["i", "x"])j");
  for (int i = 0; i < 20000; ++i) {
    MathNode::Array a;
    a.push_back(MathNode::from_string("f"));
    a.push_back(std::move(fractions));
    a.push_back(node(R"j(["n", "2"])j"));
    fractions = MathNode::from_array(std::move(a));
  }
  const auto result = typeset_formula(fonts(), fractions, 21);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "nested deeper than " + std::to_string(MAX_FORMULA_DEPTH) + " levels");
}

}  // namespace
}  // namespace desktop::math_test
