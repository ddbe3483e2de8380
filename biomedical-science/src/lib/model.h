// The Biomedical Science model: its identity. The initialiser and dispatcher come with the
// procedure framework.
#pragma once

#include <string_view>

namespace bms {

inline constexpr std::string_view MODEL_ID = "biomedical_science";

}  // namespace bms
