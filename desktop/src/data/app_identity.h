// The application's names and version, shared by the command line, the window and the self-test.
#pragma once

#include <string>
#include <string_view>

namespace desktop {

inline constexpr std::string_view APP_VERSION = ORVANE_VERSION;

// The one built-in model of this application.
inline constexpr std::string_view MODEL_ID = "biomedical_science";

// "ORVANE <display name>": the title bar, the About window, the version line.
std::string window_title();

// "orvane-" with the model id, "_" written as "-": the id the window system groups the window by.
std::string app_id();

}  // namespace desktop
