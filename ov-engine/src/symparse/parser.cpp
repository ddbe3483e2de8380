// Recursive descent over Python's expression grammar, one token of look-ahead (two for a
// keyword argument's "=", "is not", "not in" and after "("). A failure has no message: the
// reader words it for the whole input.
#include <algorithm>
#include <array>
#include <string>

#include "ov/num/number_text.h"
#include "ov/symparse/syntax.h"

namespace ov::symparse {
namespace {

using Kind = SyntaxNode::Kind;
using Node = std::optional<SyntaxNode>;

// The reserved words. A Name token that matches one is rejected as an operand, as an attribute
// name or as a lambda parameter. atom handles True, False and None before it checks this list.
constexpr std::array<std::string_view, 35> KEYWORDS = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

bool is_keyword(std::string_view name) { return std::ranges::find(KEYWORDS, name) != KEYWORDS.end(); }

// A node with no children, so its height stays at the default of 1 and no height check is needed.
SyntaxNode leaf(Kind kind, uint64_t size) {
  SyntaxNode n;
  n.kind = kind;
  n.size = size;
  return n;
}

// A construct whose meaning is dropped. Only its size survives, so it still counts toward the
// reader's complexity limit.
SyntaxNode unsupported(uint64_t size) { return leaf(Kind::Unsupported, size); }

// The height is one more than the tallest child; for example, children of height 3 and 5 give 6. A
// node above MAX_TREE_HEIGHT becomes nullopt, and every caller passes that up so the whole parse
// fails.
Node checked_height(SyntaxNode n) {
  for (const SyntaxNode& c : n.children) n.height = std::max(n.height, c.height + 1);
  if (n.height > MAX_TREE_HEIGHT) return std::nullopt;
  return n;
}

Node make_binary(char op, SyntaxNode left, SyntaxNode right) {
  SyntaxNode n;
  n.kind = Kind::Binary;
  n.op = op;
  // The operator counts 2, on top of both operands. For example, 1+x gives Integer 1 + Name 2 + 2
  // = 5.
  n.size = left.size + right.size + 2;
  n.children.reserve(2);
  n.children.push_back(std::move(left));
  n.children.push_back(std::move(right));
  return checked_height(std::move(n));
}

Node make_unary(char op, SyntaxNode operand) {
  SyntaxNode n;
  n.kind = Kind::Unary;
  n.op = op;
  // The sign counts 2, so -x has size 2 + 2 = 4.
  n.size = operand.size + 2;
  n.children.push_back(std::move(operand));
  return checked_height(std::move(n));
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Underscores only between two hexadecimal digit characters; the text without them.
std::optional<std::string> without_underscores(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '_') {
      out.push_back(s[i]);
      continue;
    }
    // Rejects an underscore at either end, a doubled underscore (its neighbour is an underscore)
    // and one beside a dot or sign. "1_000" gives "1000" and "1__0" fails.
    if (i == 0 || i + 1 == s.size() || !is_hex_digit(s[i - 1]) || !is_hex_digit(s[i + 1])) return std::nullopt;
  }
  return out;
}

std::optional<SyntaxNode> radix_integer(std::string_view lower) {
  // The caller has already checked that lower has at least two characters and starts with 0x, 0o
  // or 0b, so only these three bases can occur.
  const int base = lower[1] == 'x' ? 16 : (lower[1] == 'o' ? 8 : 2);
  std::string_view rest = lower.substr(2);
  // A single underscore may follow the prefix directly, as in 0x_ff.
  if (rest.starts_with('_')) rest.remove_prefix(1);
  std::optional<std::string> digits = without_underscores(rest);
  if (!digits || digits->empty()) return std::nullopt;
  for (char c : *digits) {
    // Letters map to 10 and up, and any other character maps to 99, which exceeds every base. For
    // example, '8' in an octal literal gives 8 >= 8 and is rejected, and 'j' gives 19, which is
    // too large even for hexadecimal.
    const int d = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99);
    if (d >= base) return std::nullopt;
  }
  // Every literal counts as size 1, whatever its length.
  SyntaxNode n = leaf(Kind::Integer, 1);
  n.integer.set_str(*digits, base);
  return n;
}

// A literal without radix prefix or imaginary suffix: a decimal integer or a decimal fraction.
std::optional<SyntaxNode> decimal_literal(std::string_view lower) {
  std::optional<std::string> t = without_underscores(lower);
  if (!t) return std::nullopt;
  const std::string& s = *t;
  if (!s.empty() && std::ranges::all_of(s, is_digit)) {
    // A leading zero is only allowed when every digit is zero, so "00" is accepted and "007"
    // fails.
    if (s.size() >= 2 && s[0] == '0' && !std::ranges::all_of(s, [](char c) { return c == '0'; })) return std::nullopt;
    SyntaxNode n = leaf(Kind::Integer, 1);
    n.integer.set_str(s, 10);
    return n;
  }
  const size_t e = s.find('e');
  // With no 'e', substr with npos makes the mantissa the whole string.
  const std::string_view mantissa = std::string_view(s).substr(0, e);
  if (e != std::string::npos) {
    std::string_view exp = std::string_view(s).substr(e + 1);
    // The exponent may carry one sign and must then have at least one digit, so "1e" and "1e+"
    // fail.
    if (exp.starts_with('+') || exp.starts_with('-')) exp.remove_prefix(1);
    if (exp.empty() || !std::ranges::all_of(exp, is_digit)) return std::nullopt;
  }
  // This rejects ".e5", a lone "." and "1.2.3".
  if (mantissa.empty() || mantissa == "." || std::ranges::count(mantissa, '.') > 1) return std::nullopt;
  // Any leftover letter, such as a stray 'x' or 'j', fails here before the float conversion.
  if (!std::ranges::all_of(mantissa, [](char c) { return is_digit(c) || c == '.'; })) return std::nullopt;
  if (e == std::string::npos && mantissa.find('.') == std::string_view::npos) return std::nullopt;
  // The underscore-free text goes to the number library; if the library cannot read it, the
  // literal is rejected.
  std::optional<double> v = num::parse_float_text(s);
  if (!v) return std::nullopt;
  SyntaxNode n = leaf(Kind::Float, 1);
  n.value = *v;
  return n;
}

// Has one method per grammar level, from expression down to atom. A failure anywhere returns
// nullopt and travels straight up, with no recovery or retry. The cursor is shared by reference,
// so after a failure its position is wherever parsing stopped.
class Parser {
 public:
  explicit Parser(TokenCursor& c) : c_(c) {}

  Node expression_list() {
    if (peek().kind == TokenKind::End) return std::nullopt;
    // Only End in the input means there is no expression, and that counts as a failure.
    Node e = expression();
    if (!e) return std::nullopt;
    if (is_op(",")) {
      // A top-level tuple counts 2 plus its elements. A trailing comma before End is allowed, and
      // "x, 1" gives 2 + 2 + 1 = 5.
      uint64_t size = 2 + e->size;
      while (accept_op(",")) {
        if (peek().kind == TokenKind::End) break;
        Node next = expression();
        if (!next) return std::nullopt;
        size += next->size;
      }
      e = unsupported(size);
    }
    // Any leftover token fails the whole input, so "x y" is rejected.
    if (peek().kind != TokenKind::End) return std::nullopt;
    return e;
  }

  Node expression() {
    Guard g(c_);
    if (!g.ok) return std::nullopt;
    // The starred operand is parsed at bit_or level, so "*a or b" does not take in the "or".
    if (accept_op("*")) {
      Node operand = bit_or();
      if (!operand) return std::nullopt;
      return unsupported(operand->size + 2);
    }
    Node t = test();
    if (!t) return std::nullopt;
    if (accept_op(":=")) {
      Node value = test();
      if (!value) return std::nullopt;
      return unsupported(t->size + value->size + 1);
    }
    return t;
  }

 private:
  // Counts one level of nesting for as long as a production runs.
  struct Guard {
    TokenCursor& c;
    bool ok;
    // The depth is raised even when the limit is exceeded, and the destructor always lowers it, so
    // it is balanced after both success and failure. expression, test, not_test and factor are the
    // productions that open a Guard.
    explicit Guard(TokenCursor& cursor) : c(cursor), ok(++cursor.depth <= MAX_PARSE_DEPTH) {}
    ~Guard() { --c.depth; }
  };

  const Token& peek(size_t ahead = 0) const {
    // Clamping to the last token, which well_formed guarantees is End, means that looking past the
    // input always sees End.
    const size_t i = std::min(c_.pos + ahead, c_.tokens.size() - 1);
    return c_.tokens[i];
  }
  void advance() {
    // End is never consumed, so pos never leaves the array.
    if (peek().kind != TokenKind::End) ++c_.pos;
  }
  bool is_op(std::string_view op, size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Operator && t.text == op;
  }
  bool is_name(std::string_view word, size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Name && t.text == word;
  }
  bool accept_op(std::string_view op) {
    if (!is_op(op)) return false;
    advance();
    return true;
  }
  bool accept_name(std::string_view word) {
    if (!is_name(word)) return false;
    advance();
    return true;
  }

  Node test() {
    Guard g(c_);
    if (!g.ok) return std::nullopt;
    // Before the ':' only names and the separators , * / = ** are accepted, in any order. Anything
    // else fails, including a default value such as a number. The size is the body plus 2 per
    // parameter plus 2, so "lambda x: x" gives 2 + 2 + 2 = 6.
    if (accept_name("lambda")) {
      uint64_t params = 0;
      for (;;) {
        const Token& t = peek();
        if (t.kind == TokenKind::Name) {
          if (is_keyword(t.text)) return std::nullopt;
          ++params;
          advance();
        } else if (is_op(",") || is_op("*") || is_op("/") || is_op("=") || is_op("**")) {
          advance();
        } else if (accept_op(":")) {
          break;
        } else {
          return std::nullopt;
        }
      }
      Node body = test();
      if (!body) return std::nullopt;
      return unsupported(body->size + 2 * params + 2);
    }
    Node first = or_test();
    if (!first) return std::nullopt;
    // "a if c else b" needs both the condition and "else". It counts the three parts plus 1.
    if (!accept_name("if")) return first;
    Node cond = or_test();
    if (!cond || !accept_name("else")) return std::nullopt;
    Node other = test();
    if (!other) return std::nullopt;
    return unsupported(first->size + cond->size + other->size + 1);
  }

  Node or_test() { return chain("or", &Parser::and_test); }
  Node and_test() { return chain("and", &Parser::not_test); }

  // A run of one word, such as "a or b or c", becomes a single Unsupported node. It counts its
  // operands plus 2, however many there are, so that example gives 2 + 2 + 2 + 2 = 8. A single
  // operand comes back unchanged.
  Node chain(std::string_view word, Node (Parser::*operand)()) {
    Node first = (this->*operand)();
    if (!first || !is_name(word)) return first;
    uint64_t sum = first->size;
    while (accept_name(word)) {
      Node next = (this->*operand)();
      if (!next) return std::nullopt;
      sum += next->size;
    }
    return unsupported(sum + 2);
  }

  Node not_test() {
    Guard g(c_);
    if (!g.ok) return std::nullopt;
    if (accept_name("not")) {
      Node operand = not_test();
      if (!operand) return std::nullopt;
      return unsupported(operand->size + 2);
    }
    Node first = bit_or();
    if (!first) return std::nullopt;
    uint64_t ops = 0, sum = first->size;
    for (;;) {
      // Comparisons live inside not_test and chain like Python's. Each operator adds 1 and each
      // operand its size, so "x < y" gives 1 + 2 + 2 + 1 = 6.
      if (is_op("<") || is_op(">") || is_op("==") || is_op(">=") || is_op("<=") || is_op("!=") || is_name("in")) {
        advance();
      } else if (is_name("not")) {
        // "not" needs the second token of look-ahead here. It is valid only as "not in", so "x not
        // y" fails.
        if (!is_name("in", 1)) return std::nullopt;
        advance();
        advance();
      } else if (accept_name("is")) {
        // "is" takes an optional "not" after it, which forms a single operator.
        accept_name("not");
      } else {
        break;
      }
      Node next = bit_or();
      if (!next) return std::nullopt;
      ++ops;
      sum += next->size;
    }
    if (ops == 0) return first;
    return unsupported(ops + sum + 1);
  }

  // The four bitwise levels keep no detail, only sizes.
  Node unsupported_level(std::initializer_list<std::string_view> ops, Node (Parser::*operand)()) {
    Node left = (this->*operand)();
    if (!left) return std::nullopt;
    for (;;) {
      bool found = false;
      // Each round may accept more than one of the listed operators before it parses the right
      // operand. A repeated operator is left-associative, and each one adds 2.
      for (std::string_view op : ops)
        if (accept_op(op)) found = true;
      if (!found) return left;
      Node right = (this->*operand)();
      if (!right) return std::nullopt;
      left = unsupported(left->size + right->size + 2);
    }
  }

  Node bit_or() { return unsupported_level({"|"}, &Parser::bit_xor); }
  Node bit_xor() { return unsupported_level({"^"}, &Parser::bit_and); }
  Node bit_and() { return unsupported_level({"&"}, &Parser::shift); }
  Node shift() { return unsupported_level({"<<", ">>"}, &Parser::arith); }

  Node arith() {
    Node left = term();
    if (!left) return std::nullopt;
    while (is_op("+") || is_op("-")) {
      // The operator character is the token's first character, which becomes the node's op.
      const char op = peek().text[0];
      advance();
      Node right = term();
      if (!right) return std::nullopt;
      // + and - keep their detail as left-associative Binary nodes. When the tree grows too high,
      // make_binary returns nullopt and the parse fails.
      left = make_binary(op, std::move(*left), std::move(*right));
      if (!left) return std::nullopt;
    }
    return left;
  }

  Node term() {
    Node left = factor();
    if (!left) return std::nullopt;
    for (;;) {
      if (is_op("*") || is_op("/")) {
        const char op = peek().text[0];
        advance();
        Node right = factor();
        if (!right) return std::nullopt;
        left = make_binary(op, std::move(*left), std::move(*right));
        if (!left) return std::nullopt;
      } else if (is_op("//") || is_op("%") || is_op("@")) {
        advance();
        Node right = factor();
        if (!right) return std::nullopt;
        left = unsupported(left->size + right->size + 2);
      } else {
        return left;
      }
    }
  }

  Node factor() {
    Guard g(c_);
    if (!g.ok) return std::nullopt;
    if (is_op("+") || is_op("-")) {
      const char op = peek().text[0];
      advance();
      Node operand = factor();
      if (!operand) return std::nullopt;
      // Signs recurse, so "- -x" becomes Unary(-, Unary(-, x)). They are handled before primary
      // and **, so "-2**2" is Unary(-, 2^2).
      return make_unary(op, std::move(*operand));
    }
    if (accept_op("~")) {
      Node operand = factor();
      if (!operand) return std::nullopt;
      return unsupported(operand->size + 2);
    }
    // "await" is ruled out here rather than reaching atom as a keyword.
    if (is_name("await")) return std::nullopt;
    Node base = primary();
    if (!base) return std::nullopt;
    if (!accept_op("**")) return base;
    // The exponent is parsed by factor, which makes ** right-associative ("2**3**2" is 2^(3^2))
    // and allows "2**-1".
    Node exponent = factor();
    if (!exponent) return std::nullopt;
    return make_binary('^', std::move(*base), std::move(*exponent));
  }

  Node primary() {
    Node p = atom();
    while (p) {
      if (accept_op(".")) {
        const Token& t = peek();
        // An attribute must be a non-keyword Name. Each attribute adds 2 and discards the detail
        // of what it follows.
        if (t.kind != TokenKind::Name || is_keyword(t.text)) return std::nullopt;
        advance();
        p = unsupported(p->size + 2);
      } else if (accept_op("[")) {
        p = subscript(std::move(*p));
      } else if (accept_op("(")) {
        p = call(std::move(*p));
      } else {
        break;
      }
    }
    return p;
  }

  Node atom() {
    const Token& t = peek();
    switch (t.kind) {
      case TokenKind::Name: {
        if (t.text == "True" || t.text == "False" || t.text == "None") {
          advance();
          return leaf(Kind::OtherLiteral, 1);
        }
        if (is_keyword(t.text)) return std::nullopt;
        SyntaxNode n = leaf(Kind::Name, 2);
        n.text = t.text;
        advance();
        return n;
      }
      case TokenKind::String:
        while (peek().kind == TokenKind::String) advance();
        return leaf(Kind::OtherLiteral, 1);
      case TokenKind::Number: {
        // The cursor advances only when the number text is a valid literal, so a bad literal fails
        // the parse.
        Node n = parse_number_literal(t.text);
        if (n) advance();
        return n;
      }
      case TokenKind::End: return std::nullopt;
      // Operator tokens fall through to the bracket and ellipsis checks below.
      case TokenKind::Operator: break;
    }
    if (accept_op("...")) return leaf(Kind::OtherLiteral, 1);
    if (accept_op("(")) return parenthesised();
    if (accept_op("[")) return list_display();
    if (accept_op("{")) return brace_display();
    return std::nullopt;
  }

  Node parenthesised() {
    // "()" is an empty tuple of size 2.
    if (accept_op(")")) return unsupported(2);
    Node e = expression();
    if (!e) return std::nullopt;
    if (is_name("for")) {
      Node comp = comprehension(std::move(*e));
      if (!comp || !accept_op(")")) return std::nullopt;
      return comp;
    }
    // Parentheses around one expression create no node, so "(x)" has the same tree and size as x.
    if (accept_op(")")) return e;
    // Without a comma, anything other than ")" fails. "(x,)" is a one-element tuple.
    if (!is_op(",")) return std::nullopt;
    uint64_t size = 2 + e->size;
    while (accept_op(",")) {
      if (is_op(")")) break;
      Node next = expression();
      if (!next) return std::nullopt;
      size += next->size;
    }
    if (!accept_op(")")) return std::nullopt;
    return unsupported(size);
  }

  Node list_display() {
    // A list counts 2 plus its elements. Each element must be followed by a comma or the closing
    // "]".
    uint64_t size = 2;
    while (!accept_op("]")) {
      Node e = expression();
      if (!e) return std::nullopt;
      if (is_name("for")) {
        Node comp = comprehension(std::move(*e));
        if (!comp || !accept_op("]")) return std::nullopt;
        return unsupported(size + comp->size);
      }
      size += e->size;
      if (!accept_op(",") && !is_op("]")) return std::nullopt;
    }
    return unsupported(size);
  }

  Node brace_display() {
    // Starts at 1 where a list starts at 2. A leading "**" is accepted and adds nothing.
    uint64_t size = 1;
    while (!accept_op("}")) {
      accept_op("**");
      Node item = expression();
      if (!item) return std::nullopt;
      Node value;
      if (accept_op(":")) {
        value = test();
        if (!value) return std::nullopt;
      }
      if (is_name("for")) {
        // In a dict comprehension the key's size is added here, and the value goes in as the
        // comprehension's element. In a set comprehension the item itself is the element.
        if (value) size += item->size;
        Node comp = comprehension(std::move(value ? *value : *item));
        if (!comp || !accept_op("}")) return std::nullopt;
        return unsupported(size + comp->size);
      }
      size += item->size + (value ? value->size : 0);
      if (!accept_op(",") && !is_op("}")) return std::nullopt;
    }
    return unsupported(size);
  }

  Node subscript(SyntaxNode target) {
    uint64_t collected = 0;
    for (;;) {
      // Each comma-separated item may hold a bound before, between and after colons, and an empty
      // bound is skipped. Any colon adds 1, so "a[1:2]" gives target 2 + (1 + 1 + 1) + 2 = 7.
      bool slice = false;
      if (!is_op(":")) {
        Node t = test();
        if (!t) return std::nullopt;
        collected += t->size;
      }
      while (accept_op(":")) {
        slice = true;
        if (is_op(":") || is_op(",") || is_op("]")) continue;
        Node t = test();
        if (!t) return std::nullopt;
        collected += t->size;
      }
      if (slice) collected += 1;
      if (accept_op(",")) {
        // A trailing comma right before "]" is allowed.
        if (accept_op("]")) break;
        continue;
      }
      if (accept_op("]")) break;
      return std::nullopt;
    }
    return unsupported(target.size + collected + 2);
  }

  Node call(SyntaxNode callee) {
    std::vector<SyntaxNode> positional;
    uint64_t keyword_size = 0, star_size = 0;
    bool keywords_seen = false;
    while (!accept_op(")")) {
      // The two-token look-ahead finds "name=". "==" is a separate operator token, so "f(x==1)" is
      // an ordinary positional argument.
      if (peek().kind == TokenKind::Name && is_op("=", 1)) {
        advance();
        advance();
        Node v = test();
        if (!v) return std::nullopt;
        // The keyword's name is not counted. Only its value plus 1 is.
        keyword_size += v->size + 1;
        keywords_seen = true;
      } else if (accept_op("*")) {
        Node v = test();
        if (!v) return std::nullopt;
        star_size += v->size + 2;
      } else if (accept_op("**")) {
        Node v = test();
        if (!v) return std::nullopt;
        star_size += v->size + 1;
        keywords_seen = true;
      } else {
        Node v = test();
        if (!v) return std::nullopt;
        // A generator argument goes into star_size, which makes the whole call Unsupported.
        if (is_name("for")) {
          Node comp = comprehension(std::move(*v));
          if (!comp) return std::nullopt;
          star_size += comp->size;
        } else {
          // A positional argument after a keyword or ** argument fails.
          if (keywords_seen) return std::nullopt;
          positional.push_back(std::move(*v));
        }
      }
      if (!accept_op(",") && !is_op(")")) return std::nullopt;
    }
    uint64_t positional_size = 0;
    for (const SyntaxNode& a : positional) positional_size += a.size;
    // Only a plain named callee with no star or generator argument keeps its detail. The size is 3
    // plus the arguments, so "f(x, k=1)" gives 3 + 2 + (1 + 1) = 7. Keyword values are kept only
    // as keyword_size.
    if (callee.kind == Kind::Name && star_size == 0) {
      SyntaxNode n;
      n.kind = Kind::Call;
      n.text = std::move(callee.text);
      n.keyword_size = keyword_size;
      n.size = 3 + positional_size + keyword_size;
      n.children = std::move(positional);
      return checked_height(std::move(n));
    }
    return unsupported(callee.size + positional_size + keyword_size + star_size + 1);
  }

  Node comprehension(SyntaxNode element) {
    // Callers reach this only on a "for" token, so at least one clause is parsed.
    uint64_t size = element.size + 1;
    while (accept_name("for")) {
      // The target is parsed at bit_or level, so the following "in" is not taken as a comparison.
      Node target = bit_or();
      if (!target || !accept_name("in")) return std::nullopt;
      Node iterable = or_test();
      if (!iterable) return std::nullopt;
      size += target->size + iterable->size + 1;
      while (accept_name("if")) {
        Node cond = or_test();
        if (!cond) return std::nullopt;
        size += cond->size;
      }
    }
    return unsupported(size);
  }

  TokenCursor& c_;
};

// The productions rely on End closing the array: it is never consumed, so the cursor stays inside.
bool well_formed(const TokenCursor& cursor) {
  // An empty span fails here, so peek's size() - 1 can never wrap around.
  return !cursor.tokens.empty() && cursor.tokens.back().kind == TokenKind::End && cursor.pos < cursor.tokens.size();
}

}  // namespace

std::optional<SyntaxNode> parse_expression_list(TokenCursor& cursor) {
  if (!well_formed(cursor)) return std::nullopt;
  // A fresh Parser works directly on the caller's cursor. Its depth is not reset here.
  return Parser(cursor).expression_list();
}

std::optional<SyntaxNode> parse_expression(TokenCursor& cursor) {
  if (!well_formed(cursor)) return std::nullopt;
  // Unlike the list form, nothing is required after the expression. The caller can read where the
  // cursor stopped.
  return Parser(cursor).expression();
}

std::optional<SyntaxNode> parse_number_literal(std::string_view text) {
  std::string lower(text);
  // An ASCII lowercase copy lets "0X1F", "1E5" and "2J" through.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Imaginary suffixes are peeled one at a time; the text before each must be a literal itself.
  std::string_view t = lower;
  bool imaginary = false;
  for (;;) {
    // The prefix is checked before any 'j' is removed, so "0x1j" goes to radix_integer whole and
    // fails on the 'j'.
    const bool radix = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b');
    if (radix) {
      Node n = radix_integer(t);
      if (!n) return std::nullopt;
      return imaginary ? leaf(Kind::OtherLiteral, 1) : std::move(*n);
    }
    // Several trailing 'j's are all removed, so "1jj" reads as imaginary 1.
    if (!t.ends_with('j')) break;
    t.remove_suffix(1);
    imaginary = true;
  }
  Node n = decimal_literal(t);
  if (!n) return std::nullopt;
  // An imaginary number keeps no value, only size 1.
  return imaginary ? leaf(Kind::OtherLiteral, 1) : std::move(*n);
}

// The size is fixed when each node is made, so this is a lookup, not a walk over the tree.
uint64_t syntax_size(const SyntaxNode& node) { return node.size; }

}  // namespace ov::symparse
