// The reader of typed expression text, and the normalisation that makes everyday notation
// Python syntax, through the runtime's regular expressions.
#include "ov/symparse/read.h"

#include <algorithm>
#include <array>

#include "ov/num/number_text.h"
#include "ov/py/text.h"
#include "ov/pyre/regex.h"
#include "ov/symparse/build.h"
#include "ov/symparse/syntax.h"
#include "ov/text/unicode.h"

namespace ov::symparse {
namespace {

using sym::SymExpr;

constexpr std::string_view MSG_MISSING_OR_TOO_LONG = "the expression is missing or too long";
// The parse failure message continues with the repr of the original, unnormalised text.
constexpr std::string_view MSG_CANNOT_READ = "cannot read the expression ";
constexpr std::string_view MSG_TOO_COMPLEX = "the expression is too complex";
constexpr std::string_view MSG_UNDEFINED = "the expression is undefined";
constexpr std::string_view MSG_FIXED_PATTERN = "a fixed pattern";

struct Replacement {
  std::string_view from, to;
};
// These are applied in this order, each over the whole text. "^" and the superscripts become "**"
// before the function-power rewrite looks for "**". Every bracket becomes a parenthesis, so the
// reader never passes list, dict or subscript syntax to the parser.
constexpr std::array<Replacement, 12> REPLACEMENTS = {{
    {"^", "**"},
    {"\u2212", "-"},
    {"\u00B7", "*"},
    {"\u00D7", "*"},
    {"\u03C0", "pi"},
    {"\u00B2", "**2"},
    {"\u00B3", "**3"},
    {"\u03B8", "theta"},
    {"{", "("},
    {"}", ")"},
    {"[", "("},
    {"]", ")"},
}};

// The order in which the power pattern tries them: longest first.
constexpr std::array<std::string_view, 19> FUNCTION_NAMES = {
    "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "sqrt",
    "sin",    "cos",    "tan",    "sec",  "csc",  "cot",  "exp",  "log",  "ln"};

constexpr int MAX_FUNCTION_POWER_REWRITES = 4;
// Puts "*" between a digit and a following letter or "(". The look-ahead leaves exponents such as
// "2e5" and "1e-3" alone. "2x" becomes "2*x", "3(x+1)" becomes "3*(x+1)" and a bare "2e" becomes
// "2*e".
constexpr std::string_view DIGIT_BEFORE_LETTER = R"((\d)\s*(?![eE][-+]?\d)([A-Za-z(]))";
constexpr std::string_view DIGIT_BEFORE_LETTER_REPL = R"(\1*\2)";
// ")x" becomes ")*x" and ")(" becomes ")*(".
constexpr std::string_view PAREN_BEFORE_OPERAND = R"(\)\s*([A-Za-z0-9(]))";
constexpr std::string_view PAREN_BEFORE_OPERAND_REPL = R"()*\1)";
constexpr std::string_view WORD_RUN = "[A-Za-z_]+";

const pyre::RePattern& fixed_pattern(std::string_view pattern, py::PyValue& holder) {
  py::PyResult compiled = pyre::re_compile(pattern);
  // The compiled value is stored in holder, and the returned reference is valid only while holder
  // lives.
  if (!compiled || !compiled->is(py::Tag::Pattern)) py::internal_failure(MSG_FIXED_PATTERN);
  holder = std::move(*compiled);
  return pyre::as_pattern(holder);
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  // Matches are replaced left to right without overlap, and the inserted text is not searched
  // again.
  for (size_t at; (at = s.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    out.append(s, pos, at - pos);
    out.append(to);
  }
  out.append(s, pos);
  s = std::move(out);
}

std::string function_power_pattern() {
  std::array<std::string_view, FUNCTION_NAMES.size()> names = FUNCTION_NAMES;
  std::ranges::stable_sort(names, [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  std::string p = "\\b(";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) p += "|";
    p += names[i];
  }
  return p + ")\\s*\\*\\*\\s*(\\d+)\\s*\\(";
}

// sin**2(x) becomes (sin(x))**2, at most four times, each search from the start again.
void rewrite_function_powers(std::string& s) {
  // The pattern text is built once. It is still compiled on every call.
  static const std::string pattern_text = function_power_pattern();
  py::PyValue holder;
  const pyre::RePattern& pattern = fixed_pattern(pattern_text, holder);
  for (int round = 0; round < MAX_FUNCTION_POWER_REWRITES; ++round) {
    const py::PyValue subject = py::PyValue::new_str(s);
    py::PyResult m = pyre::re_match(pattern, "search", subject, 0);
    if (!m || !m->is(py::Tag::Match)) return;
    const pyre::Captures& g = pyre::as_match(*m).spans;
    const size_t open = g[0].end - 1;  // the match ends with the argument's "("
    long count = 0;
    size_t close = open;
    // Counts parentheses from the argument's "(" to find its partner. With none, the text is left
    // as it stands and the rewriting stops.
    for (; close < s.size(); ++close) {
      if (s[close] == '(') ++count;
      if (s[close] == ')' && --count == 0) break;
    }
    if (close >= s.size()) return;
    std::string rewritten = "(";
    rewritten.append(s, g[1].start, g[1].end - g[1].start);
    rewritten.append(s, open, close + 1 - open);
    rewritten += ")**";
    rewritten.append(s, g[2].start, g[2].end - g[2].start);
    // For example, "sin**2(x)+1" becomes "(sin(x))**2+1".
    s = s.substr(0, g[0].start) + rewritten + s.substr(close + 1);
  }
}

bool is_symbol_letter(char c) { return c == 'x' || c == 'y' || c == 'z' || c == 't' || c == 'e'; }

// Runs of letters: lone symbols and pi keep their name, runs of symbol letters become products,
// and a "*" goes between a symbol and the parenthesis that follows it.
void split_words(std::string& s) {
  py::PyValue holder;
  const pyre::RePattern& pattern = fixed_pattern(WORD_RUN, holder);
  py::Result<std::vector<pyre::Captures>> runs = pyre::re_collect_matches(pattern, s);
  if (!runs) return;
  std::string out;
  size_t pos = 0;
  for (const pyre::Captures& run : *runs) {
    const size_t start = run[0].start, end = run[0].end;
    out.append(s, pos, start - pos);
    pos = end;
    const std::string_view word = std::string_view(s).substr(start, end - start);
    // The "*" is added only after a symbol that is directly followed by "(", so "x(y)" becomes
    // "x*(y)" and "sin(y)" stays as it is.
    const std::string_view suffix = end < s.size() && s[end] == '(' ? "*" : "";
    if ((word.size() == 1 && is_symbol_letter(word[0])) || word == "pi") {
      out.append(word);
      out.append(suffix);
    } else if (std::ranges::find(FUNCTION_NAMES, word) != FUNCTION_NAMES.end()) {
      out.append(word);
    } else if (std::ranges::all_of(word, is_symbol_letter)) {
      for (size_t i = 0; i < word.size(); ++i) {
        if (i) out += '*';
        out += word[i];
      }
      out.append(suffix);
    } else {
      // A run with any other letter, such as "theta", stays whole.
      out.append(word);
    }
  }
  out.append(s, pos);
  s = std::move(out);
}

bool has_undefined(const SymExpr& e) {
  using Kind = SymExpr::Kind;
  switch (e.kind) {
    case Kind::ComplexInfinity:
    case Kind::NaN: return true;
    case Kind::Add:
    // Undefined values are found through sums, products, powers and function arguments.
    case Kind::Mul: return std::ranges::any_of(*e.terms, has_undefined);
    case Kind::Pow: return has_undefined(*e.base) || has_undefined(*e.exponent);
    case Kind::Func: return has_undefined(*e.arg);
    default: return false;
  }
}

}  // namespace

std::string fixed_regex_sub(std::string_view pattern, std::string_view replacement, std::string_view text) {
  py::PyValue holder;
  const pyre::RePattern& compiled = fixed_pattern(pattern, holder);
  py::PyResult r = pyre::re_sub(compiled, py::PyValue::new_str(replacement), py::PyValue::new_str(text));
  if (!r || !r->is(py::Tag::Str)) return std::string(text);
  return std::string(r->str());
}

std::string normalize_sym_text(std::string_view trimmed) {
  std::string s(trimmed);
  for (const Replacement& r : REPLACEMENTS) replace_all(s, r.from, r.to);
  rewrite_function_powers(s);
  split_words(s);
  // This runs after split_words, so "2xy" first becomes "2x*y" and then "2*x*y".
  s = fixed_regex_sub(DIGIT_BEFORE_LETTER, DIGIT_BEFORE_LETTER_REPL, s);
  return fixed_regex_sub(PAREN_BEFORE_OPERAND, PAREN_BEFORE_OPERAND_REPL, s);
}

std::expected<SymExpr, std::string> parse_sym_text(std::string_view text) {
  const std::string_view trimmed = num::trim_white_space(text);
  // Text that is empty once trimmed gets the same message as text that is too long.
  if (trimmed.empty() || text::char_count(text) > MAX_TEXT_CHARS)
    return std::unexpected(std::string(MSG_MISSING_OR_TOO_LONG));
  const std::string normalized = normalize_sym_text(trimmed);
  std::optional<SyntaxNode> tree;
  if (std::optional<std::vector<Token>> tokens = tokenize_expression(normalized)) {
    TokenCursor cursor{*tokens};
    tree = parse_expression_list(cursor);
  }
  if (!tree) return std::unexpected(std::string(MSG_CANNOT_READ) + py::str_repr(text));
  // The size limit is checked only after a successful parse. A text can be short and still too
  // complex.
  if (syntax_size(*tree) > MAX_SYNTAX_SIZE) return std::unexpected(std::string(MSG_TOO_COMPLEX));
  std::expected<SymExpr, std::string> e = build_sym_expr(*tree, text);
  // A build error passes through unchanged. The undefined check runs only on a built expression.
  if (e && has_undefined(*e)) return std::unexpected(std::string(MSG_UNDEFINED));
  return e;
}

py::PyResult sym_text_value(std::string_view text) {
  std::expected<SymExpr, std::string> e = parse_sym_text(text);
  if (!e) return py::value_error(std::move(e).error());
  return sym::expr_into_value(std::move(*e));
}

}  // namespace ov::symparse
