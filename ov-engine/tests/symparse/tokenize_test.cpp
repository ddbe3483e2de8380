// Splitting expression text into tokens: numbers, names, strings, operators, line structure
// and bracket balance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ov/symparse/token.h"

namespace ov::symparse {
namespace {

// Tokens written compactly: "N:2" Number, "I:x" Name, "S" String, "O:**" Operator; End implied.
std::vector<Token> tokens(std::initializer_list<const char*> written) {
  std::vector<Token> out;
  for (std::string_view s : written) {
    const std::string text(s.size() > 2 ? s.substr(2) : std::string_view());
    switch (s[0]) {
      case 'N': out.push_back({TokenKind::Number, text}); break;
      case 'I': out.push_back({TokenKind::Name, text}); break;
      case 'S': out.push_back({TokenKind::String, {}}); break;
      default: out.push_back({TokenKind::Operator, text}); break;
    }
  }
  out.push_back({TokenKind::End, {}});
  return out;
}

std::string show(const std::optional<std::vector<Token>>& t) {
  if (!t) return "failure";
  std::string out;
  for (const Token& k : *t) {
    static constexpr const char* KIND[] = {"N", "I", "S", "O", "End"};
    out += KIND[static_cast<int>(k.kind)];
    if (!k.text.empty()) out += ":" + k.text;
    out += " ";
  }
  return out;
}

TEST(Tokenize, SplitsTextIntoTokens) {
  struct Case {
    const char* text;
    std::vector<Token> want;
  };
  const Case cases[] = {
      {"2*x**2", tokens({"N:2", "O:*", "I:x", "O:**", "N:2"})},
      {"1e-5", tokens({"N:1e-5"})},
      {"1E+3", tokens({"N:1E+3"})},
      {"1_000", tokens({"N:1_000"})},
      {"0x1F", tokens({"N:0x1F"})},
      {"3.14", tokens({"N:3.14"})},
      {"0x1e+5", tokens({"N:0x1e", "O:+", "N:5"})},
      {"0X1E-5", tokens({"N:0X1E", "O:-", "N:5"})},
      {"2x", tokens({"N:2x"})},
      {".5", tokens({"N:.5"})},
      {".", tokens({"O:."})},
      {"...", tokens({"O:..."})},
      {"x.y", tokens({"I:x", "O:.", "I:y"})},
      {"rb'x'", tokens({"S"})},
      {"f'y'", tokens({"S"})},
      {"Br'x'", tokens({"S"})},
      {"u'z'", tokens({"S"})},
      {"ab'x'", tokens({"I:ab", "S"})},
      {"rbu'x'", tokens({"I:rbu", "S"})},
      {"'a\\'b'", tokens({"S"})},
      {"\"q\" 'r'", tokens({"S", "S"})},
      {"''", tokens({"S"})},
      {"'''a\nb'''", tokens({"S"})},
      {"''''''", tokens({"S"})},
      {"x**=2", tokens({"I:x", "O:**=", "N:2"})},
      {"a//=b>>=c<<=d", tokens({"I:a", "O://=", "I:b", "O:>>=", "I:c", "O:<<=", "I:d"})},
      {"a->b:=c!=d", tokens({"I:a", "O:->", "I:b", "O::=", "I:c", "O:!=", "I:d"})},
      {"x\t+\f1 ", tokens({"I:x", "O:+", "N:1"})},
      {"(x\n+1)", tokens({"O:(", "I:x", "O:+", "N:1", "O:)"})},
      {"[1,\r\n2]", tokens({"O:[", "N:1", "O:,", "N:2", "O:]"})},
      {"x\n# note", tokens({"I:x"})},
      {"x\n\n   \n", tokens({"I:x"})},
      {"x # note", tokens({"I:x"})},
      {"x \\\n+ 1", tokens({"I:x", "O:+", "N:1"})},
      {"θ + x²", tokens({"I:θ", "O:+", "I:x²"})},
      {"ªb", tokens({"I:ªb"})},
      {"_a1", tokens({"I:_a1"})},
      {"", tokens({})},
  };
  for (const Case& c : cases) EXPECT_EQ(show(tokenize_expression(c.text)), show(c.want)) << c.text;
}

TEST(Tokenize, RefusesMalformedText) {
  const char* const cases[] = {
      "'abc\n'",   // a line feed inside a one-line string
      "'abc",      // unterminated
      "'''abc''",  // unterminated triple-quoted string
      "'''",       // too short to close
      "(x))",      // closes more than it opened
      ")(",        // falls below zero before balancing
      "((x)",      // left open at the end
      "x\ny",      // a second line with content
      "x\r\ny",    // the same after a carriage return
      "x \\ y",    // backslash not before a line break
      "x\\",       // backslash at the end
      "$",        "x ? y", "5!", "x\vy", "x\u00A0y", "x\u2212y",
  };
  for (const char* c : cases) EXPECT_FALSE(tokenize_expression(c).has_value()) << c;
}

TEST(Tokenize, LongAndDeepTextStaysBounded) {
  EXPECT_FALSE(tokenize_expression(std::string(100000, '(')).has_value());
  const std::string deep = std::string(50000, '(') + "x" + std::string(50000, ')');
  const auto t = tokenize_expression(deep);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->size(), 100002u);
  // Ill-formed UTF-8 decodes as the replacement character, which starts no token.
  EXPECT_FALSE(tokenize_expression("x\xff").has_value());
}

}  // namespace
}  // namespace ov::symparse
