// Exact rationals read from text: a ratio of whole numbers ("3/4") or a decimal number with an
// optional fraction part and exponent ("-1.25e-3"), with no binary float anywhere on the way.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string_view>

#include "ov/py/error.h"

namespace ov::pyfrac {

// The decimal exponent left after moving the point must lie within ±this many: 10^100000 has a
// hundred thousand digits, far past any use, while still bounding memory and time.
inline constexpr int64_t MAX_DECIMAL_EXPONENT = 100000;

// The rational number of `text` (surrounding Unicode White_Space ignored), reduced, with a
// positive denominator. Failures: Value "Invalid literal for Fraction: {}" (the repr of the text
// as given), ZeroDivision for a zero denominator, Unsupported "a decimal exponent beyond 100000".
py::Result<mpq_class> fraction_from_text(std::string_view text);

}  // namespace ov::pyfrac
