// The binary64 fast paths of the cheap formulas: when every input is a float and every check
// passes, a compute runs its operations on doubles in the same order as on values, counts their
// work steps at once and writes its outputs straight into a finished dict; in any other case it
// runs its general path from the start, which words every refusal.
#pragma once

#include <cstdint>
#include <string_view>

#include "bms/procedures/framework.h"
#include "ov/py/context.h"

namespace bms {

using ov::py::take_work_steps;

// The float as _round12 rounds it.
double round12_float(double x);

// The value of _finish(output_dict({{k1, v1}, {k2, v2}})) for two float outputs.
PyValue finished_float_pair(std::string_view k1, double v1, std::string_view k2, double v2);

}  // namespace bms
