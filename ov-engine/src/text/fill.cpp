// The one message filler behind fill (text/fill.h).
#include "ov/text/fill.h"

namespace ov::text {

std::string fill_parts(std::string_view pattern, std::initializer_list<std::string_view> parts) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto part = parts.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A "{" is replaced only when a "}" follows it and a part is left; once the parts run out,
    // placeholders are copied as they are, so "{}-{}" with the one part "a" gives "a-{}".
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && part != parts.end()) {
      out.append(*part++);
      // Steps over the "}" as well; the appended part is never scanned, so a "{}" inside it stays
      // literal.
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

}  // namespace ov::text
