// The text forms of compiled patterns and matches, as repr shows them.
#include <charconv>
#include <string>

#include "ov/pyre/re_text.h"

#include "ov/num/number_text.h"
#include "ov/py/text.h"
#include "ov/pyre/regex.h"

namespace ov::pyre {

// The pattern shows the text it was compiled from, not the rewritten body given to the engine.
std::string pattern_repr(const PyValue& pattern) {
  return "re.compile(" + py::str_repr(as_pattern(pattern).text) + ")";
}

// The span converts byte offsets to characters while the match text is cut by bytes. In "éa", a
// match of "a" shows span=(1, 2).
std::string match_repr(const PyValue& match) {
  const ReMatch& m = as_match(match);
  std::string_view subject = m.subject_text();
  const GroupSpan& whole = m.spans[0];
  std::string out = "<re.Match object; span=(";
  num::append_decimal(out, char_index(subject, whole.start));
  out += ", ";
  num::append_decimal(out, char_index(subject, whole.end));
  out += "), match=";
  out += py::str_repr(subject.substr(whole.start, whole.end - whole.start));
  out += '>';
  return out;
}

}  // namespace ov::pyre
