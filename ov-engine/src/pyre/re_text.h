// The reprs of compiled patterns and matches, which the value text of every kind calls upon.
#pragma once

#include <string>

#include "ov/py/value.h"

namespace ov::pyre {

// "re.compile('...')" with the repr of the pattern's text (flags are not shown).
std::string pattern_repr(const py::PyValue& pattern);
// "<re.Match object; span=(s, e), match='...'>", the span counted in characters.
std::string match_repr(const py::PyValue& match);

}  // namespace ov::pyre
