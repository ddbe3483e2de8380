// The expression-syntax parser: the trees and sizes it gives, the constructs it refuses, number
// literals, and its bounds on depth.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ov/num/number_text.h"
#include "ov/symparse/syntax.h"

namespace ov::symparse {
namespace {

using Kind = SyntaxNode::Kind;

// A tree as text: 2, f:0.5, lit, x, (+ a b), (u- a), sin(a,b;k2), ?6 for Unsupported of size 6.
std::string show(const SyntaxNode& n) {
  switch (n.kind) {
    case Kind::Integer: return n.integer.get_str();
    case Kind::Float: return "f:" + num::float_repr(n.value);
    case Kind::OtherLiteral: return "lit";
    case Kind::Name: return n.text;
    case Kind::Binary: return std::string("(") + n.op + " " + show(n.children[0]) + " " + show(n.children[1]) + ")";
    case Kind::Unary: return std::string("(u") + n.op + " " + show(n.children[0]) + ")";
    case Kind::Call: {
      std::string out = n.text + "(";
      for (size_t i = 0; i < n.children.size(); ++i) out += (i ? "," : "") + show(n.children[i]);
      if (n.keyword_size) out += ";k" + std::to_string(n.keyword_size);
      return out + ")";
    }
    case Kind::Unsupported: return "?" + std::to_string(n.size);
  }
  return "";
}

std::optional<SyntaxNode> parse(std::string_view text) {
  std::optional<std::vector<Token>> tokens = tokenize_expression(text);
  if (!tokens) return std::nullopt;
  TokenCursor cursor{*tokens};
  return parse_expression_list(cursor);
}

TEST(Parse, TreesAndSizes) {
  struct Case {
    const char* text;
    const char* tree;
    uint64_t size;
  };
  const Case cases[] = {
      {"x", "x", 2},
      {"2", "2", 1},
      {"x + 1", "(+ x 1)", 5},
      {"-x**2", "(u- (^ x 2))", 7},
      {"2**-1", "(^ 2 (u- 1))", 6},
      {"x**y**z", "(^ x (^ y z))", 10},
      {"a - b - c", "(- (- a b) c)", 10},
      {"a + b * c / d", "(+ a (/ (* b c) d))", 14},
      {"+x", "(u+ x)", 4},
      {"sin(x)", "sin(x)", 5},
      {"sin()", "sin()", 3},
      {"sin(x, k=1)", "sin(x;k2)", 7},
      {"f(x, y,)", "f(x,y)", 7},
      {"sin(*a)", "?7", 7},
      {"obj.sin(x)", "?7", 7},
      {"f(x)(y)", "?8", 8},
      {"f(x for x in y)", "?11", 11},
      {"(x)", "x", 2},
      {"((x + 1))", "(+ x 1)", 5},
      {"()", "?2", 2},
      {"(x,)", "?4", 4},
      {"(x, y)", "?6", 6},
      {"x, y", "?6", 6},
      {"x,", "?4", 4},
      {"a < b < c", "?9", 9},
      {"a is not b", "?6", 6},
      {"a not in b", "?6", 6},
      {"a if b else c", "?7", 7},
      {"lambda u, v: u", "?8", 8},
      {"lambda *a, **k: 0", "?7", 7},
      {"not a", "?4", 4},
      {"a and b or c", "?10", 10},
      {"x // 2", "?5", 5},
      {"x % 2", "?5", 5},
      {"x @ y", "?6", 6},
      {"x | y", "?6", 6},
      {"x ^ y", "?6", 6},
      {"x & y", "?6", 6},
      {"x << 1", "?5", 5},
      {"~x", "?4", 4},
      {"*x", "?4", 4},
      {"(y := 2)", "?4", 4},
      {"x[1]", "?5", 5},
      {"x[1:2, ::3]", "?9", 9},
      {"[1, 2,]", "?4", 4},
      {"[x for x in y if x]", "?12", 12},
      {"{1: x, **d}", "?6", 6},
      {"{k: v for k in d}", "?11", 11},
      {"True", "lit", 1},
      {"None", "lit", 1},
      {"'a' \"b\"", "lit", 1},
      {"...", "lit", 1},
      {"2j", "lit", 1},
      {"1_000", "1000", 1},
      {"0x_ff", "255", 1},
      {"0o17", "15", 1},
      {"0B101", "5", 1},
      {"00", "0", 1},
      {"1.", "f:1.0", 1},
      {".5", "f:0.5", 1},
      {"1e5", "f:100000.0", 1},
      {"1E-3", "f:0.001", 1},
      {"1e999", "f:inf", 1},
      {"0.1", "f:0.1", 1},
      {"x², θ", "?6", 6},
  };
  for (const Case& c : cases) {
    std::optional<SyntaxNode> n = parse(c.text);
    ASSERT_TRUE(n.has_value()) << c.text;
    EXPECT_EQ(show(*n), c.tree) << c.text;
    EXPECT_EQ(syntax_size(*n), c.size) << c.text;
  }
}

TEST(Parse, RefusesWhatIsNotAnExpression) {
  const char* const cases[] = {
      "",     "x not y", "a if b", "lambda 1: 2", "lambda if: 1", "f(x=1, y)",    "f(**k, y)", "x y",
      "2 3",  "sin x",   "5 + ",   "await x",     "x.if",         "x.1",          "def",       "x[]",
      "f(,)", "(x y)",   "[x y]",  "{x y}",       "x,,",          "x for x in y", "[x for x]", "1__0",
      "1_",   "1_.5",    "01",     "0x",          "0b2",          "1.2.3",        "1e",        "1e+",
      "2x",   "1.5e3.2", "0xfj",   "x = 1",       "x;",
  };
  for (const char* c : cases) EXPECT_FALSE(parse(c).has_value()) << c;
}

TEST(Parse, NumberLiteralsDirectly) {
  EXPECT_EQ(parse_number_literal("1jj")->kind, Kind::OtherLiteral);  // the text before each j is a literal
  EXPECT_EQ(parse_number_literal("0xFF")->integer, 255);
  EXPECT_EQ(parse_number_literal("1_0e1_0")->value, 1e11);
  EXPECT_TRUE(std::isinf(parse_number_literal("1" + std::string(400, '0') + ".0")->value));
  EXPECT_EQ(parse_number_literal("123456789012345678901234567890")->integer,
            mpz_class("123456789012345678901234567890"));
  EXPECT_FALSE(parse_number_literal("").has_value());
  EXPECT_FALSE(parse_number_literal("j").has_value());
  EXPECT_FALSE(parse_number_literal(".").has_value());
}

TEST(Parse, DepthAndHeightAreBounded) {
  // Nesting a few hundred deep still parses; beyond the bounds the parse fails, never the stack.
  const std::string moderate = std::string(200, '(') + "x" + std::string(200, ')');
  EXPECT_TRUE(parse(moderate).has_value());
  EXPECT_TRUE(parse(std::string(300, '-') + "x").has_value());
  const char* const deep[] = {"(", "-", "x**", "not ", "lambda:", "[", "{", "f(", "x[", "a if b else "};
  for (const char* opener : deep) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += opener;
    text += "x";
    for (char c : std::string_view(opener))
      if (c == '(' || c == '[' || c == '{') text.append(50000, c == '(' ? ')' : (c == '[' ? ']' : '}'));
    EXPECT_FALSE(parse(text).has_value()) << opener;
  }
  // A long left-associated chain is built by a loop; its height is bounded all the same.
  std::string chain = "x";
  for (int i = 0; i < 50000; ++i) chain += "+x";
  EXPECT_FALSE(parse(chain).has_value());
  std::string ok_chain = "x";
  for (int i = 0; i < 500; ++i) ok_chain += "+x";
  EXPECT_EQ(syntax_size(*parse(ok_chain)), 2u + 500u * 4u);
}

TEST(Parse, CursorNeedsAnEndToken) {
  const std::vector<Token> no_end = {{TokenKind::String, {}}};
  TokenCursor cursor{no_end};
  EXPECT_FALSE(parse_expression(cursor).has_value());
  TokenCursor empty{};
  EXPECT_FALSE(parse_expression_list(empty).has_value());
}

}  // namespace
}  // namespace ov::symparse
