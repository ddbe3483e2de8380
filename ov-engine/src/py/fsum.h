// The exact sum of floats, Python's math.fsum: Shewchuk's non-overlapping partial sums, rounded
// once at the end.
#pragma once

#include <span>

#include "ov/py/value.h"

namespace ov::py {

// The correctly rounded sum of the items of an iterable, each converted with value_to_float.
// The first failure of the iteration or of a conversion is returned unchanged. An empty iterable
// sums to 0.0, a lone -0.0 to -0.0; infinite and NaN items get no special treatment (the sum is
// then mostly NaN).
PyResult math_fsum(const PyValue& items);

// The same sum of values already at hand, as math_fsum of a list holding them.
PyResult math_fsum_values(std::span<const PyValue> values);

}  // namespace ov::py
