// The rewrite of Python's pattern syntax into PCRE2's: the few places where the two read the
// same text differently ($, \Z, braces that are not a repetition, brackets inside a class).
#include <string>
#include <string_view>

#include "ov/pyre/regex.h"

namespace ov::pyre {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// Python reads "{m}", "{m,}", "{m,n}" and "{,n}" as a counted repetition; any other brace
// text is literal.
bool is_repetition(std::string_view inner) {
  size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return all_digits(inner);
  std::string_view lo = inner.substr(0, comma);
  std::string_view hi = inner.substr(comma + 1);
  if (lo.empty()) return all_digits(hi);
  return all_digits(lo) && (hi.empty() || all_digits(hi));
}

}  // namespace

Result<std::string> rewrite_pattern(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 16);
  bool in_class = false;
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 >= p.size()) return re_error("bad escape (end of pattern)");
      // Python's \Z is the very end of the text, which PCRE2 spells \z (its \Z allows a final
      // line feed). Every other escape means the same in both, and copying the pair keeps an
      // escaped ']' from ending a class.
      if (!in_class && p[i + 1] == 'Z') {
        out += "\\z";
      } else {
        out += c;
        out += p[i + 1];
      }
      i += 2;
      continue;
    }
    if (in_class) {
      if (c == '[') {
        out += "\\[";  // PCRE2 would read "[:" as the start of a POSIX class
      } else {
        out += c;
        if (c == ']') in_class = false;
      }
      ++i;
      continue;
    }
    switch (c) {
      case '$':
        // Without MULTILINE, Python's $ is the end or just before a final line feed.
        out += "(?:\\z|(?=\\n\\z))";
        ++i;
        break;
      case '[':
        out += c;
        in_class = true;
        ++i;
        if (i < p.size() && p[i] == '^') {
          out += '^';
          ++i;
        }
        if (i < p.size() && p[i] == ']') {
          out += "\\]";  // a ']' first in a class is a member, not the end
          ++i;
        }
        break;
      case '{': {
        size_t close = p.find('}', i + 1);
        if (close != std::string_view::npos && is_repetition(p.substr(i + 1, close - i - 1))) {
          std::string_view inner = p.substr(i + 1, close - i - 1);
          out += '{';
          if (inner.front() == ',') out += '0';
          out += inner;
          out += '}';
          i = close + 1;
        } else {
          out += "\\{";
          ++i;
        }
        break;
      }
      case '}':
        out += "\\}";
        ++i;
        break;
      default:
        out += c;
        ++i;
        break;
    }
  }
  return out;
}

}  // namespace ov::pyre
