// The checks of an SEIR model's initial fractions, shared by its final size and its peak.
#pragma once

#include <string_view>

#include "bms/procedures/framework.h"

namespace bms {

// s0 in (0, 1], e0 and i0 in [0, 1], some exposed or infectious present (else the refusal
// `nobody_infected`, which each procedure words itself), and s0 + e0 + i0 at most 1 + 1e-12.
PyResult seir_start_check(const PyValue& s0, const PyValue& e0, const PyValue& i0, std::string_view nobody_infected);

}  // namespace bms
