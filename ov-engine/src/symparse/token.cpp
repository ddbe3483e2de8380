// The expression tokeniser: Python's lexical rules for one logical line, over Unicode
// characters, with the bracket depth tracked so that an unbalanced text fails early.
#include "ov/symparse/token.h"

#include <array>

#include "ov/text/unicode.h"

namespace ov::symparse {
namespace {

// read_operator tries three-character operators first, then two, then one, which gives the longest
// match. Assignment forms are produced as tokens even though the parser accepts none of them.
constexpr std::array<std::u32string_view, 5> OPERATORS_3 = {U"**=", U"//=", U">>=", U"<<=", U"..."};
constexpr std::array<std::u32string_view, 19> OPERATORS_2 = {U"**", U"//", U"<<", U">>", U"<=", U">=", U"==",
                                                             U"!=", U"->", U":=", U"+=", U"-=", U"*=", U"/=",
                                                             U"%=", U"&=", U"|=", U"^=", U"@="};
constexpr std::u32string_view OPERATORS_1 = U"+-*/%@&|^~<>()[]{},:.;=";
constexpr std::u32string_view STRING_PREFIX_LETTERS = U"rRbBuUfF";

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_quote(char32_t c) { return c == '"' || c == '\''; }

// From 0xAA on, a letter is decided by the alphabetic property. A number-category code point from
// 0xB2 on may continue a name but not start one.
bool is_name_start(char32_t c) { return is_ascii_letter(c) || c == '_' || (c >= 0xAA && text::is_alphabetic(c)); }
bool is_name_part(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || (c >= 0xAA && text::is_alphabetic(c)) ||
         (c >= 0xB2 && text::is_number_category(c));
}

bool is_string_prefix(std::u32string_view name) {
  // Any one or two of these letters count as a prefix, in any combination.
  if (name.empty() || name.size() > 2) return false;
  for (char32_t c : name)
    if (STRING_PREFIX_LETTERS.find(c) == std::u32string_view::npos) return false;
  return true;
}

std::string utf8(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) text::append_utf8(out, c);
  return out;
}

class Tokeniser {
 public:
  // Owns the decoded code points. i_ is the next one to read, depth_ the open-bracket count and
  // tokens_ the output. run is called once.
  explicit Tokeniser(std::u32string chars) : s_(std::move(chars)) {}

  std::optional<std::vector<Token>> run() {
    while (i_ < s_.size()) {
      const char32_t c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\f') {
        ++i_;
      } else if (c == '\n' || c == '\r') {
        // Inside brackets a line break is whitespace. At depth 0 it ends the expression, and only
        // blank or comment lines may follow.
        if (depth_ > 0) {
          ++i_;
          continue;
        }
        if (!rest_is_blank_or_comment()) return std::nullopt;
        return finish();
      } else if (c == '#') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '\\') {
        // A backslash is allowed only as a line continuation.
        if (i_ + 1 >= s_.size() || (s_[i_ + 1] != '\n' && s_[i_ + 1] != '\r')) return std::nullopt;
        i_ += 2;
      } else if (is_ascii_digit(c) || (c == '.' && i_ + 1 < s_.size() && is_ascii_digit(s_[i_ + 1]))) {
        read_number();
      } else if (is_name_start(c)) {
        if (!read_name()) return std::nullopt;
      } else if (is_quote(c)) {
        if (!read_string()) return std::nullopt;
        // String tokens carry no text.
        tokens_.push_back(Token{TokenKind::String, {}});
      } else if (!read_operator()) {
        return std::nullopt;
      }
    }
    // An unclosed bracket fails here.
    if (depth_ != 0) return std::nullopt;
    return finish();
  }

 private:
  std::vector<Token> finish() {
    tokens_.push_back(Token{TokenKind::End, {}});
    return std::move(tokens_);
  }

  // From a line break at depth 0 on, every line must hold nothing or only a comment.
  bool rest_is_blank_or_comment() const {
    size_t pos = i_;
    while (pos < s_.size()) {
      size_t end = pos;
      while (end < s_.size() && s_[end] != '\n') ++end;
      size_t first = pos;
      while (first < end && text::is_white_space(s_[first])) ++first;
      if (first < end && s_[first] != '#') return false;
      pos = end + 1;
    }
    return true;
  }

  void read_number() {
    const size_t start = i_;
    const bool hex = i_ + 1 < s_.size() && s_[i_] == '0' && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X');
    while (i_ < s_.size()) {
      const char32_t c = s_[i_];
      // The reading is greedy, so "2x" becomes one Number token that parse_number_literal rejects.
      // The reader inserts "*" before tokenising.
      if (is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '_') {
        ++i_;
      } else if ((c == '+' || c == '-') && !hex && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E')) {
        ++i_;
      } else {
        break;
      }
    }
    tokens_.push_back(Token{TokenKind::Number, utf8(std::u32string_view(s_).substr(start, i_ - start))});
  }

  bool read_name() {
    const size_t start = i_;
    while (i_ < s_.size() && is_name_part(s_[i_])) ++i_;
    const std::u32string_view name = std::u32string_view(s_).substr(start, i_ - start);
    // A prefix run directly followed by a quote, such as rb'...', is read as a string instead of a
    // name.
    if (i_ < s_.size() && is_quote(s_[i_]) && is_string_prefix(name)) {
      if (!read_string()) return false;
      tokens_.push_back(Token{TokenKind::String, {}});
      return true;
    }
    tokens_.push_back(Token{TokenKind::Name, utf8(name)});
    return true;
  }

  // A string literal from its opening quote at i_; false when it is not terminated.
  bool read_string() {
    const char32_t q = s_[i_];
    if (i_ + 2 < s_.size() && s_[i_ + 1] == q && s_[i_ + 2] == q) {
      // An opening and a closing triple quote need at least six characters from i_.
      if (s_.size() - i_ < 6) return false;
      size_t pos = i_ + 3;
      while (pos < s_.size()) {
        if (s_[pos] == '\\') {
          // A backslash skips the character after it, so an escaped quote does not close the
          // string.
          pos += 2;
        } else if (pos + 2 < s_.size() && s_[pos] == q && s_[pos + 1] == q && s_[pos + 2] == q) {
          i_ = pos + 3;
          return true;
        } else {
          ++pos;
        }
      }
      return false;
    }
    size_t pos = i_ + 1;
    while (pos < s_.size()) {
      const char32_t c = s_[pos];
      if (c == '\\') {
        pos += 2;
      } else if (c == '\n') {
        // A single-quoted string may not cross a line break.
        return false;
      } else if (c == q) {
        i_ = pos + 1;
        return true;
      } else {
        ++pos;
      }
    }
    return false;
  }

  bool read_operator() {
    const std::u32string_view rest = std::u32string_view(s_).substr(i_);
    size_t len = 0;
    for (std::u32string_view op : OPERATORS_3)
      if (rest.starts_with(op)) len = 3;
    if (len == 0)
      for (std::u32string_view op : OPERATORS_2)
        if (rest.starts_with(op)) len = 2;
    if (len == 0 && OPERATORS_1.find(rest.front()) != std::u32string_view::npos) len = 1;
    if (len == 0) return false;
    if (len == 1) {
      const char32_t c = rest.front();
      if (c == '(' || c == '[' || c == '{') ++depth_;
      if (c == ')' || c == ']' || c == '}') {
        // A closing bracket with nothing open fails at once, so ")(" is rejected at its first
        // character.
        if (--depth_ < 0) return false;
      }
    }
    tokens_.push_back(Token{TokenKind::Operator, utf8(rest.substr(0, len))});
    i_ += len;
    return true;
  }

  std::u32string s_;
  size_t i_ = 0;
  // This is signed so that the drop below zero can be seen.
  long depth_ = 0;
  std::vector<Token> tokens_;
};

}  // namespace

std::optional<std::vector<Token>> tokenize_expression(std::string_view text) {
  // The text is decoded to code points first, so every index and look-ahead counts characters, not
  // bytes.
  const std::vector<char32_t> cps = text::code_points(text);
  return Tokeniser(std::u32string(cps.begin(), cps.end())).run();
}

}  // namespace ov::symparse
