// The application's names and version, shared by the command line, the window and the self-test.
#pragma once

#include <string_view>

namespace desktop {

inline constexpr std::string_view APP_VERSION = ORVANE_VERSION;

}  // namespace desktop
